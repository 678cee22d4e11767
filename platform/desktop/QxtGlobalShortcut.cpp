/*
 * Turns a key sequence into a keysym and modifier mask, grabs that key on the X root window and
 * maps incoming key presses back to activated() on the object that asked. Registration runs from
 * setShortcut() through X11KeyMap to the one shared XcbHotKeys, which opens its connection at the
 * first grab that needs it and records each successful grab in a table keyed by keycode and
 * modifiers. readEvents() looks presses up in that same table. The table holds plain pointers, so
 * a shortcut has to leave it before it dies, which the destructor does through unsetShortcut().
 */
#include "platform/desktop/QxtGlobalShortcut.h"

#include "platform/desktop/X11KeyMap.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QHash>
#include <QSocketNotifier>
#include <QtDebug>

#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {
constexpr uint32_t kNumLockKeysym = 0xff7f;
// A press made with Caps Lock or Num Lock on carries their bits in its state. Masking with these
// four drops them, so the press still finds its table entry. X11KeyMap::modifierMask() yields no
// bits outside this set.
constexpr uint16_t kComparedModifiers
    = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// The modifiers fill the low 16 bits and the keycode sits above them, so no two combinations
// collide. Keycode 38 with Shift (1) and Control (4) gives 38 * 65536 + 5 = 2490373.
quint64 grabKey(uint32_t keycode, uint16_t modifiers)
{
    return (quint64(keycode) << 16) | modifiers;
}
} // namespace

// The one X connection of the hot keys, separate from the toolkit's so it works under
// any Qt platform plugin. Key presses arrive on it because it holds the grabs.
class XcbHotKeys : public QObject {
public:
    static XcbHotKeys* instance()
    {
        static XcbHotKeys* engine = new XcbHotKeys;
        return engine;
    }

    bool grab(QxtGlobalShortcut* shortcut, uint32_t keysym, uint16_t modifiers);
    void ungrab(QxtGlobalShortcut* shortcut);

private:
    XcbHotKeys() = default;
    bool connectDisplay(QString* error);
    uint16_t numLockMask();
    QList<uint16_t> lockVariants(uint16_t modifiers);
    void readEvents();

    xcb_connection_t* m_connection = nullptr;
    xcb_key_symbols_t* m_symbols = nullptr;
    xcb_window_t m_root = 0;
    QSocketNotifier* m_notifier = nullptr;
    QHash<quint64, QxtGlobalShortcut*> m_grabs;
};

bool XcbHotKeys::connectDisplay(QString* error)
{
    // Later grabs reuse the open connection. A failed attempt leaves m_connection null, so the
    // next grab tries again.
    if (m_connection)
        return true;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        *error = QStringLiteral("no X display (DISPLAY is not set)");
        return false;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        *error = QStringLiteral("cannot connect to the X display %1").arg(qEnvironmentVariable("DISPLAY"));
        return false;
    }
    m_connection = connection;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    m_symbols = xcb_key_symbols_alloc(connection);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
    // Replies read while checking a request leave their events in xcb's queue, where
    // the socket notifier cannot see them.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { readEvents(); });
    return true;
}

// Num Lock has no fixed modifier bit, so it is looked up in the server's modifier table: eight
// rows of perModifier keycodes each. The row holding one of Num Lock's keycodes gives the bit, for
// example row 4 gives 1 << 4 = 16. The result is 0 when no key or row matches or the reply fails.
uint16_t XcbHotKeys::numLockMask()
{
    xcb_keycode_t* numLock = xcb_key_symbols_get_keycode(m_symbols, kNumLockKeysym);
    if (!numLock)
        return 0;
    uint16_t mask = 0;
    xcb_get_modifier_mapping_reply_t* reply
        = xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
    if (reply) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8 && !mask; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t code = codes[modifier * perModifier + i];
                // A code of 0 is an unused slot in the row. The Num Lock list itself ends with
                // XCB_NO_SYMBOL.
                for (const xcb_keycode_t* n = numLock; code && *n != XCB_NO_SYMBOL; ++n) {
                    if (*n == code)
                        mask = uint16_t(1u << modifier);
                }
            }
        }
        std::free(reply);
    }
    std::free(numLock);
    return mask;
}

// Control (4) with Num Lock on bit 16 gives 4, 6, 20 and 22: plain, Caps Lock, Num Lock and both.
// Without a Num Lock bit only the first two remain.
QList<uint16_t> XcbHotKeys::lockVariants(uint16_t modifiers)
{
    // A grab matches the exact modifier state, so Caps Lock and Num Lock each need theirs.
    const uint16_t numLock = numLockMask();
    QList<uint16_t> variants { modifiers, uint16_t(modifiers | XCB_MOD_MASK_LOCK) };
    if (numLock)
        variants << uint16_t(modifiers | numLock) << uint16_t(modifiers | numLock | XCB_MOD_MASK_LOCK);
    return variants;
}

bool XcbHotKeys::grab(QxtGlobalShortcut* shortcut, uint32_t keysym, uint16_t modifiers)
{
    if (!connectDisplay(&shortcut->m_error))
        return false;
    xcb_keycode_t* keycodes = xcb_key_symbols_get_keycode(m_symbols, keysym);
    // A keysym may sit on several keys; only the first keycode is grabbed.
    const xcb_keycode_t keycode = keycodes ? keycodes[0] : 0;
    std::free(keycodes);
    if (keycode == 0 || keycode == XCB_NO_SYMBOL) {
        shortcut->m_error = QStringLiteral("the keyboard has no key for this hot key");
        return false;
    }
    // The server refuses a grab only when another client holds the key, so a duplicate within this
    // process has to be caught here. Otherwise the insert below would replace the first owner's
    // entry.
    if (m_grabs.contains(grabKey(keycode, modifiers))) {
        shortcut->m_error = QStringLiteral("the key is already registered");
        return false;
    }
    const QList<uint16_t> variants = lockVariants(modifiers);
    QList<xcb_void_cookie_t> cookies;
    for (uint16_t variant : variants) {
        // The requests for all variants are queued before the first one is checked, so they need
        // not each wait for their own round trip.
        cookies << xcb_grab_key_checked(
            m_connection, 1, m_root, variant, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    bool ok = true;
    for (const xcb_void_cookie_t& cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            ok = false;
            std::free(error);
        }
    }
    if (!ok) {
        // One refused variant fails the whole hot key. Releasing every variant, including those
        // that were refused, leaves no partial grab behind; releasing a key that is not held does
        // nothing.
        for (uint16_t variant : variants)
            xcb_ungrab_key(m_connection, keycode, m_root, variant);
        xcb_flush(m_connection);
        shortcut->m_error = QStringLiteral("the key is held by another program");
        return false;
    }
    // The keycode is kept rather than the keysym, so the release names the key that was grabbed
    // even if the layout has changed since.
    shortcut->m_keycode = keycode;
    shortcut->m_modifiers = modifiers;
    m_grabs.insert(grabKey(keycode, modifiers), shortcut);
    return true;
}

void XcbHotKeys::ungrab(QxtGlobalShortcut* shortcut)
{
    // With the entry gone, presses still waiting in the queue find no shortcut and are dropped.
    m_grabs.remove(grabKey(shortcut->m_keycode, shortcut->m_modifiers));
    if (!m_connection)
        return;
    for (uint16_t variant : lockVariants(shortcut->m_modifiers))
        xcb_ungrab_key(m_connection, xcb_keycode_t(shortcut->m_keycode), m_root, variant);
    xcb_flush(m_connection);
}

// Drains the queue until xcb has no more events, since several may arrive for one wake-up of the
// notifier. Each event is heap memory handed over by xcb and is freed here.
void XcbHotKeys::readEvents()
{
    if (!m_connection)
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        // The top bit of response_type marks events sent by another client, so it is masked off
        // before the comparison.
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
            QxtGlobalShortcut* shortcut
                = m_grabs.value(grabKey(press->detail, uint16_t(press->state & kComparedModifiers)));
            if (shortcut)
                emit shortcut->activated();
        } else if ((event->response_type & 0x7f) == XCB_MAPPING_NOTIFY) {
            // Updates the cached symbol table so that later grabs resolve keysyms with the new
            // layout. Existing grabs stay on their keycodes.
            xcb_refresh_keyboard_mapping(m_symbols, reinterpret_cast<xcb_mapping_notify_event_t*>(event));
        }
        std::free(event);
    }
}

QxtGlobalShortcut::QxtGlobalShortcut(QObject* parent)
    : QObject(parent)
{
}

QxtGlobalShortcut::QxtGlobalShortcut(const QKeySequence& shortcut, QObject* parent)
    : QObject(parent)
{
    setShortcut(shortcut);
}

QxtGlobalShortcut::~QxtGlobalShortcut()
{
    unsetShortcut();
}

bool QxtGlobalShortcut::setShortcut(const QKeySequence& shortcut)
{
    unsetShortcut();
    m_shortcut = shortcut;
    m_error.clear();
    const X11KeyMap::Key key = X11KeyMap::fromSequence(shortcut);
    // The empty case is tested first because fromSequence() returns zero modifiers for it, which
    // would otherwise be reported as a missing modifier. After unsetShortcut() m_registered is
    // false, and only a successful grab sets it again.
    if (shortcut.isEmpty())
        m_error = QStringLiteral("empty key sequence");
    else if (key.modifiers == 0)
        m_error = QStringLiteral("a hot key needs a modifier");
    else if (key.keysym == 0)
        m_error = QStringLiteral("no X key for this hot key");
    else
        m_registered = XcbHotKeys::instance()->grab(this, key.keysym, key.modifiers);
    if (!m_registered)
        qWarning() << "QxtGlobalShortcut failed to register:" << shortcut.toString() << m_error;
    return m_registered;
}

bool QxtGlobalShortcut::unsetShortcut()
{
    // m_keycode and m_modifiers keep their old values after a release. Without this check a second
    // call could remove the entry of another shortcut that has taken the key since.
    if (!m_registered)
        return false;
    XcbHotKeys::instance()->ungrab(this);
    m_registered = false;
    return true;
}
