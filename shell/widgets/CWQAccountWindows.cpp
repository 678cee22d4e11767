/*
 * Keeps one process-wide list of guarded window pointers, which add() fills and retireAll()
 * empties in one sweep.
 */
#include "shell/widgets/CWQAccountWindows.h"

#include "shell/widgets/CWQRetire.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace {
QList<QPointer<QWidget>>& listed()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}
}

namespace CWQAccountWindows {

void add(QWidget* window)
{
    QList<QPointer<QWidget>>& windows = listed();
    // Destroyed windows leave null QPointers behind; they are dropped here, before the duplicate
    // check.
    windows.removeAll(QPointer<QWidget>());
    if (window && !windows.contains(window))
        windows.append(window);
}

void retireAll()
{
    // Taken first: a window's going may open or list another.
    const QList<QPointer<QWidget>> windows = std::exchange(listed(), {});
    // A window destroyed earlier in this loop gives null from data().
    for (const QPointer<QWidget>& window : windows)
        CWQRetire::later(window.data());
}

}
