/*
 * Finds windows of other programs by reading properties over its own X connection, and asks for
 * one to be brought forward. The constructor opens the connection and picks the root window; the
 * searches read the client list from that root and test each window's process id or title in list
 * order. Every lookup is a fresh round trip with nothing cached, so results reflect the display at
 * the time of the call. A null m_connection makes the public calls return 0 or false.
 */
#include "platform/desktop/X11WindowLookup.h"

#include <QLoggingCategory>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

Q_LOGGING_CATEGORY(lcWindows, "vokara.platform.windows")

// One property of a window as 32-bit values or bytes; empty when absent.
QByteArray property(
    xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type, quint32 length)
{
    // atom() returns 0 for a name the server does not know, so no window can carry that property
    // and the request is spared.
    if (!name)
        return QByteArray();
    // The length counts 32-bit units, so 1024 allows up to 4096 bytes; anything longer is cut off.
    // A property of another type comes back with no bytes.
    xcb_get_property_reply_t* reply
        = xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, length), nullptr);
    if (!reply)
        return QByteArray();
    // The bytes are copied because the value points into the reply, which is freed next.
    const QByteArray value(
        static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

} // namespace

X11WindowLookup::X11WindowLookup()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qCDebug(lcWindows) << "no X display: windows of other programs are not looked up";
        return;
    }
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    // xcb reports failure through the connection object, which must be released even then.
    if (xcb_connection_has_error(c)) {
        qCDebug(lcWindows) << "no X display: windows of other programs are not looked up";
        xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the screen that DISPLAY names; rem reaches 0 if the server has fewer screens.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return;
    }
    // The members are set only after every check has passed, so a non-null connection implies a
    // valid root.
    m_connection = c;
    m_root = it.data->root;
}

X11WindowLookup::~X11WindowLookup()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

// The argument 1 asks only for an existing atom, so an unknown name gives 0 instead of being
// created on the server. The connection must be open; the public methods check that before they
// get here.
quint32 X11WindowLookup::atom(const char* name) const
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 1, quint16(std::strlen(name)), name), nullptr);
    if (!reply)
        return 0;
    const quint32 value = reply->atom;
    std::free(reply);
    return value;
}

QList<X11WindowLookup::WindowId> X11WindowLookup::clientList() const
{
    QList<WindowId> windows;
    if (!m_connection)
        return windows;
    const QByteArray raw = property(m_connection, m_root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 4096);
    const auto* ids = reinterpret_cast<const quint32*>(raw.constData());
    // Each id takes four bytes, so a 12-byte value holds three windows.
    for (int i = 0; i < raw.size() / 4; ++i)
        windows.append(ids[i]);
    return windows;
}

QString X11WindowLookup::title(WindowId window) const
{
    const QByteArray utf8 = property(m_connection, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 1024);
    if (!utf8.isEmpty())
        return QString::fromUtf8(utf8);
    return QString::fromLatin1(property(m_connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 1024));
}

X11WindowLookup::WindowId X11WindowLookup::windowOfProcess(qint64 pid) const
{
    if (!m_connection || pid <= 0)
        return 0;
    const quint32 pidAtom = atom("_NET_WM_PID");
    for (WindowId window : clientList()) {
        const QByteArray value = property(m_connection, window, pidAtom, XCB_ATOM_CARDINAL, 1);
        // The size is checked before the value is read, which also skips windows that do not state
        // their process.
        if (value.size() == 4 && *reinterpret_cast<const quint32*>(value.constData()) == quint32(pid))
            return window;
    }
    return 0;
}

X11WindowLookup::WindowId X11WindowLookup::windowByTitle(const QString& wanted) const
{
    if (!m_connection || wanted.isEmpty())
        return 0;
    for (WindowId window : clientList()) {
        if (title(window) == wanted)
            return window;
    }
    return 0;
}

bool X11WindowLookup::isMinimized(WindowId window) const
{
    if (!m_connection || !window)
        return false;
    const quint32 hidden = atom("_NET_WM_STATE_HIDDEN");
    // The property is a list of state atoms, and the window counts as minimised if the hidden one
    // is among them.
    const QByteArray raw = property(m_connection, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 64);
    const auto* states = reinterpret_cast<const quint32*>(raw.constData());
    for (int i = 0; i < raw.size() / 4; ++i) {
        if (states[i] == hidden)
            return true;
    }
    return false;
}

bool X11WindowLookup::activate(WindowId window) const
{
    if (!m_connection || !window)
        return false;
    // Mapping restores an iconified window; the client message asks the window manager to
    // raise and focus it (source 2: a pager acting for the user, which managers honour).
    xcb_map_window(m_connection, window);
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof(event));
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2;
    event.data.data32[1] = XCB_CURRENT_TIME;
    // The message goes to the root window with the substructure masks because that is where the
    // window manager listens for such requests.
    xcb_send_event(m_connection, 0, m_root,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&event));
    const quint32 above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // True means that the requests were written to the connection, not that the window has come to
    // the front.
    return xcb_flush(m_connection) > 0;
}
