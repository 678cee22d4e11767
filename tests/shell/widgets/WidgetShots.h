#pragma once

#include "shell/widgets/CWQWidgetStyle.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

// Screenshots of the widgets under test, for a person to look at, in the test's
// working folder; and the common widgets' style sheet, as the client applies it.
namespace WidgetShots {

inline void applyStyle()
{
    qApp->setStyleSheet(CWQWidgetStyle::styleSheet());
}

inline bool save(QWidget* widget, const QString& name)
{
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("screens"));
    QDir().mkpath(folder);
    return widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace WidgetShots
