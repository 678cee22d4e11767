#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

struct xcb_connection_t;

// Tells that the application's connection to its X server has broken (the server went away)
// while the application's loop still runs: Qt's X platform ends the process with exit() as
// soon as it next handles its events and finds the connection broken. lost() comes right
// before that, at the same place, so whoever takes it does all it must inside the slot and
// ends the process itself, without running a loop or returning to one, and without touching
// a window: Xlib, which Qt uses for window titles, writes through a null pointer once the
// connection is broken (lost() may come from inside such a call). Watches nothing on another
// platform (offscreen, Wayland) or outside glib's loop, the one Qt runs on X. One per process.
class DisplayLossWatch : public QObject, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit DisplayLossWatch(QObject* parent = nullptr);
    ~DisplayLossWatch() override;

    bool isWatching() const { return m_connection != nullptr; }
    // Emits lost() unless it was (from the places that find the connection broken).
    void tell();

signals:
    // Once, on the application's thread.
    void lost();

private:
    // Finds the loop's source of X events from inside its first event.
    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;
    static int dispatchUnlessLost(struct _GSource* source, int (*callback)(void*), void* data);

    xcb_connection_t* m_connection = nullptr;
    struct _GSource* m_source = nullptr;
    bool m_told = false;
};
