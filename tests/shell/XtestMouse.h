#pragma once

#include "XcbTest.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

// Another X client moving the pointer and pressing its button through XTEST, as the user's mouse.
class XtestMouse {
public:
    explicit XtestMouse(const QString& display)
        : m_connection(xcb_connect(display.toLatin1().constData(), nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root)
    {
    }
    ~XtestMouse() { xcb_disconnect(m_connection); }
    XtestMouse(const XtestMouse&) = delete;
    XtestMouse& operator=(const XtestMouse&) = delete;

    // `times` presses in a row: two make a double click.
    void click(const QPoint& global, int times = 1)
    {
        moveTo(global);
        for (int i = 0; i < times; ++i) {
            press();
            release();
        }
    }
    void moveTo(const QPoint& global) { fake(XCB_MOTION_NOTIFY, 0, global); }
    // The left button unless another is given (3 is the right one).
    void press(uint8_t button = 1) { fake(XCB_BUTTON_PRESS, button); }
    void release(uint8_t button = 1) { fake(XCB_BUTTON_RELEASE, button); }
    // The place of a widget's point on the screen as the X server has it, in its device pixels:
    // a window manager may have placed the window without Qt knowing yet.
    QPoint onScreen(const QWidget* widget, const QPoint& local)
    {
        const QWidget* window = widget->window();
        const QPoint inWindow
            = (QPointF(widget->mapTo(window, local)) * window->devicePixelRatioF()).toPoint();
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(m_connection,
            xcb_translate_coordinates(m_connection, static_cast<xcb_window_t>(window->winId()), m_root,
                static_cast<int16_t>(inWindow.x()), static_cast<int16_t>(inWindow.y())),
            nullptr);
        const QPoint global = reply ? QPoint(reply->dst_x, reply->dst_y) : widget->mapToGlobal(local);
        std::free(reply);
        return global;
    }
    void click(const QWidget* widget) { click(onScreen(widget, widget->rect().center())); }

private:
    // Sent and answered before it returns, so that the X server has it when the caller goes on.
    void fake(uint8_t type, uint8_t detail, const QPoint& at = QPoint())
    {
        xcb_test_fake_input(m_connection, type, detail, XCB_CURRENT_TIME, m_root,
            static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y()), 0);
        XcbTest::sync(m_connection);
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
};
