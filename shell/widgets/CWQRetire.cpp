#include "shell/widgets/CWQRetire.h"

#include <QDrag>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace {

const char kRetired[] = "vkRetired";

bool hasDrag(const QWidget* window)
{
    return !window->findChildren<QDrag*>().isEmpty();
}

// A drag that runs holds its button down; a finished drop may leave its drag object behind
// a while (X11 keeps it until the target has answered), with no loop under it.
bool dragRunsFrom(const QWidget* window)
{
    return QGuiApplication::mouseButtons() != Qt::NoButton && hasDrag(window);
}

// Deletes the window from a loop below `level`, the one the drag ran in, checked from the
// loops that run meanwhile: a deleteLater queued inside the drag's loop would run there.
// Cancelled, the drag object may go before its loop has returned; the button stays down.
void deleteBelow(QWidget* window, int level)
{
    const bool released = QGuiApplication::mouseButtons() == Qt::NoButton && !hasDrag(window);
    if (QThread::currentThread()->loopLevel() < level || released) {
        window->deleteLater();
        return;
    }
    QTimer::singleShot(0, window, [window, level] { deleteBelow(window, level); });
}

}

namespace CWQRetire {

void later(QWidget* window)
{
    if (!window)
        return;
    window->setProperty(kRetired, true);
    window->hide();
    if (!dragRunsFrom(window)) {
        window->deleteLater();
        return;
    }
    QDrag::cancel();
    const int level = QThread::currentThread()->loopLevel();
    QTimer::singleShot(0, window, [window, level] { deleteBelow(window, level); });
}

bool retired(const QWidget* window)
{
    return window && window->property(kRetired).toBool();
}

void close(QWidget* window)
{
    if (!window)
        return;
    const bool deletes = window->testAttribute(Qt::WA_DeleteOnClose);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    const bool closed = window->close();
    if (!deletes)
        return;
    if (closed)
        later(window);
    else
        window->setAttribute(Qt::WA_DeleteOnClose);
}
}
