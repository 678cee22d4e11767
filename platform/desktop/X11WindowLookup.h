#pragma once

#include <QList>
#include <QString>

// Top-level windows of other programs on the X display, through the window manager's client
// list (_NET_CLIENT_LIST) with each window's process (_NET_WM_PID) and title (_NET_WM_NAME,
// else WM_NAME). Without an X display every call is a logged no-op that finds nothing.
class X11WindowLookup {
public:
    using WindowId = quint32;

    X11WindowLookup();
    ~X11WindowLookup();
    X11WindowLookup(const X11WindowLookup&) = delete;
    X11WindowLookup& operator=(const X11WindowLookup&) = delete;

    bool hasDisplay() const { return m_connection != nullptr; }
    // The first managed window of that process, or 0.
    WindowId windowOfProcess(qint64 pid) const;
    // The first managed window with exactly that title, or 0.
    WindowId windowByTitle(const QString& title) const;
    // Asks the window manager to raise and focus the window, restoring it when minimised.
    bool activate(WindowId window) const;
    bool isMinimized(WindowId window) const;

private:
    QList<WindowId> clientList() const;
    quint32 atom(const char* name) const;
    QString title(WindowId window) const;

    struct xcb_connection_t* m_connection = nullptr;
    WindowId m_root = 0;
};
