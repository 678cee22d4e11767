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

// A drag as the user's hand makes it, through XTEST: the button goes down at `from()` on the
// screen (asked anew at each try: a window may still be placed after it is shown) and the pointer
// moves a step at a time until a drag from `window` (a QDrag among its children) runs its loop;
// `during` then runs once from inside that loop. The button comes up once `released` holds, from
// whatever loop runs then (the drag's own, if it still runs, which then ends with a drop), or at
// the end of the wait. Returns whether `during` ran.
inline bool dragAndRun(XtestMouse& mouse, QWidget* window, const std::function<QPoint()>& from,
    const std::function<void()>& during, const std::function<bool()>& released)
{
    QPointer<QWidget> source = window;
    QObject context;
    bool ran = false;
    bool up = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &context, [&] {
        if (ran && !up && released()) {
            up = true;
            mouse.release();
        }
        if (ran || !source || !source->findChild<QDrag*>())
            return;
        ran = true;
        during();
    });
    poll.start();
    for (int attempt = 0; attempt < 3 && !ran && source; ++attempt) {
        const QPoint at = from();
        mouse.moveTo(at);
        mouse.press();
        for (int step = 1; step <= 8 && !ran; ++step) {
            mouse.moveTo(at + QPoint(6 * step, 2 * step));
            VkTest::waitUntil([&] { return ran; }, 300);
        }
        if (!ran)
            mouse.release();
    }
    if (ran && !VkTest::waitUntil([&] { return up; }))
        mouse.release();
    return ran;
}
