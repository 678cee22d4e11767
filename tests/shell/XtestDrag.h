#pragma once

#include "XtestMouse.h"
#include "support/VkTest.h"

#include <QApplication>
#include <QDrag>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// A drag as the user's hand makes it, through XTEST: the button goes down at `from` on the
// screen and the pointer moves a step at a time until a drag from `window` (a QDrag among its
// children) runs its loop; `during` then runs once from inside that loop. The button stays down
// until `released` holds (or the wait ends), so the drag is not ended by its release. Returns
// whether `during` ran.
inline bool dragAndRun(XtestMouse& mouse, QWidget* window, const QPoint& from, const std::function<void()>& during,
    const std::function<bool()>& released)
{
    QPointer<QWidget> source = window;
    QObject context;
    bool ran = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &context, [&] {
        if (ran || !source || !source->findChild<QDrag*>())
            return;
        ran = true;
        during();
    });
    poll.start();
    mouse.moveTo(from);
    mouse.press();
    for (int step = 1; step <= 8 && !ran; ++step) {
        mouse.moveTo(from + QPoint(6 * step, 2 * step));
        VkTest::waitUntil([&] { return ran; }, 300);
    }
    VkTest::waitUntil(released);
    mouse.release();
    return ran;
}
