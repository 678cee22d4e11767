#pragma once

#include "core/CWQSettingsGlobal.h"
#include "shell/CWQStartup.h"
#include "shell/widgets/CWQWidgetStyle.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

// What the viewer tests share: the settings loaded, screenshots for a person to look at,
// generated pictures and mouse input delivered straight to a widget.
namespace DocTest {

inline void loadSettings()
{
    CWQStartup::initResources();
    CWQSettingsGlobal::instance()->load();
    g_uiScale = 1.0; // sizes compared as designed
    qApp->setStyleSheet(CWQWidgetStyle::styleSheet());
}

inline bool shot(QWidget* widget, const QString& name)
{
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("screens"));
    QDir().mkpath(folder);
    return widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A picture with a gradient and a grid, so scaled and turned copies can be told apart.
inline QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(220, 60, 40));
    gradient.setColorAt(1, QColor(40, 80, 220));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    for (int x = 0; x < width; x += qMax(1, width / 10))
        painter.drawLine(x, 0, x, height);
    // The top-left corner is marked green, to see where a turn put it.
    painter.fillRect(0, 0, qMax(1, width / 8), qMax(1, height / 8), Qt::green);
    return image;
}

inline QString writePattern(const QString& path, int width, int height, const char* format = "PNG")
{
    pattern(width, height).save(path, format);
    return path;
}

inline void mouse(QWidget* widget, QEvent::Type type, const QPoint& pos,
    Qt::MouseButton button = Qt::LeftButton, Qt::MouseButtons buttons = Qt::LeftButton)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void drag(QWidget* widget, const QPoint& from, const QPoint& to)
{
    mouse(widget, QEvent::MouseButtonPress, from);
    mouse(widget, QEvent::MouseMove, to, Qt::NoButton);
    widget->repaint();
    mouse(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    widget->repaint();
}

} // namespace DocTest
