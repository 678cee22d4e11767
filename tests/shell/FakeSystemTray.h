/*
 * Plays the tray's side of the X system tray protocol over its own connection. The constructor's
 * order matters: the window must exist before it can own the selection, and must own it before the
 * announcement sends clients looking for the owner. Later, dockRequests() drains the queued events
 * into a running total. Disconnecting lets the server destroy the window and release the
 * selection.
 */
#pragma once

#include "XcbTest.h"

#include <QString>

#include <cstdlib>

// A system tray that appears on an X screen when made, as a panel started after the client:
// it takes the tray selection, tells the clients, and counts the icons that ask to dock.
class FakeSystemTray {
public:
    explicit FakeSystemTray(const QString& display)
        : m_connection(xcb_connect(display.toLatin1().constData(), nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_opcode = XcbTest::atom(m_connection, "_NET_SYSTEM_TRAY_OPCODE");
        const xcb_atom_t selection = XcbTest::atom(m_connection, "_NET_SYSTEM_TRAY_S0");
        m_window = xcb_generate_id(m_connection);
        // Never mapped: it only owns the selection and receives messages.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_set_selection_owner(m_connection, m_window, selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t manager {};
        manager.response_type = XCB_CLIENT_MESSAGE;
        manager.format = 32;
        manager.window = screen->root;
        manager.type = XcbTest::atom(m_connection, "MANAGER");
        manager.data.data32[0] = XCB_CURRENT_TIME;
        manager.data.data32[1] = selection;
        manager.data.data32[2] = m_window;
        // Reaches the clients that selected structure events on the root window, which is how they
        // learn of a new tray.
        xcb_send_event(m_connection, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&manager));
        // xcb buffers requests, so without this the announcement could wait unsent.
        xcb_flush(m_connection);
    }
    ~FakeSystemTray() { xcb_disconnect(m_connection); }
    FakeSystemTray(const FakeSystemTray&) = delete;
    FakeSystemTray& operator=(const FakeSystemTray&) = delete;

    // The dock requests received so far.
    int dockRequests()
    {
        XcbTest::sync(m_connection);
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            // Events sent by another client have the top bit 0x80 set; unmasked, they would not
            // match the plain type.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && message->type == m_opcode
                && message->data.data32[1] == 0) // SYSTEM_TRAY_REQUEST_DOCK
                ++m_docks;
            std::free(event);
        }
        return m_docks;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_window = 0;
    xcb_atom_t m_opcode = XCB_ATOM_NONE;
    int m_docks = 0;
};
