#pragma once

#include "XcbTest.h"

#include <QString>

#include <cstdlib>

// Stands in for a window manager that moves and resizes windows for their clients: it announces
// _NET_WM_MOVERESIZE on the root window and counts the requests that reach it. Made before the
// application, so that Qt sees the announcement from its start.
class MoveResizeWatch {
public:
    explicit MoveResizeWatch(const QString& display)
        : m_connection(xcb_connect(display.toLatin1().constData(), nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root)
        , m_moveResize(XcbTest::atom(m_connection, "_NET_WM_MOVERESIZE"))
    {
        const xcb_atom_t supported = XcbTest::atom(m_connection, "_NET_SUPPORTED");
        xcb_change_property(
            m_connection, XCB_PROP_MODE_REPLACE, m_root, supported, XCB_ATOM_ATOM, 32, 1, &m_moveResize);
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~MoveResizeWatch() { xcb_disconnect(m_connection); }
    MoveResizeWatch(const MoveResizeWatch&) = delete;
    MoveResizeWatch& operator=(const MoveResizeWatch&) = delete;

    // The actions of _NET_WM_MOVERESIZE that the tests meet.
    static constexpr uint32_t kMove = 8;
    static constexpr uint32_t kCancel = 11;

    // The requests received so far (a round trip first, so that those sent before are in).
    int requests()
    {
        XcbTest::sync(m_connection);
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && message->type == m_moveResize) {
                ++m_requests;
                m_lastAction = message->data.data32[2];
            }
            std::free(event);
        }
        return m_requests;
    }
    // The action of the last request received.
    uint32_t lastAction()
    {
        requests();
        return m_lastAction;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    xcb_atom_t m_moveResize;
    int m_requests = 0;
    uint32_t m_lastAction = 0;
};
