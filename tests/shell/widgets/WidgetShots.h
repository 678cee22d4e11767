#pragma once

#include "shell/widgets/CWQWidgetStyle.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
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
    const QPixmap shot = widget->grab();
    const QString base = folder + QLatin1Char('/') + name;
    // Small widgets also get an enlarged copy, pixels kept sharp, to be judged by eye.
    if (shot.width() < 200)
        shot.scaled(shot.size() * 4).save(base + QStringLiteral("@4x.png"));
    return shot.save(base + QStringLiteral(".png"));
}

} // namespace WidgetShots
