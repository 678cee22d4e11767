/*
 * Sets the class hint on top-level windows from an event filter on the application object, which
 * sees the events of the widgets before they do. It only watches: events are passed on unchanged.
 */
#include "shell/CWQWindowClassHint.h"

#include "platform/desktop/NativeWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

void CWQWindowClassHint::install()
{
    // Without an application nothing is installed, and a filter found among its direct children
    // makes a repeated call harmless.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->findChild<CWQWindowClassHint*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new CWQWindowClassHint(app));
}

bool CWQWindowClassHint::eventFilter(QObject* watched, QEvent* event)
{
    // Shown before it is mapped: the window manager reads the hint as it takes the window.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->windowHandle())
            NativeWindow::setClassHint(
                widget->windowHandle(), QByteArrayLiteral("vokara"), QByteArrayLiteral("vokara"));
    }
    return QObject::eventFilter(watched, event);
}
