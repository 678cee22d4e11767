/*
 * Tests global hot keys on an Xvfb screen by having a second X client type and hold keys against
 * the shortcut under test. Key presses go from that client through XTEST to the X server, and a
 * signal spy counts what the shortcut reports back. Ownership is checked from the other side: a
 * key the shortcut holds or has given up is one the second client cannot or can grab. The test
 * functions share one server, its keyboard state and the second client's grabs, so they depend on
 * running in declaration order.
 */
#include "support/VkTest.h"

#include "XvfbServer.h"
#include "platform/desktop/QxtGlobalShortcut.h"

#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace {
// Keysyms, which keycode() translates through the server's keyboard map. Letters need no constant,
// since a Latin-1 keysym equals its character code: 'a' is 0x61.
constexpr uint32_t kControlL = 0xffe3;
constexpr uint32_t kShiftL = 0xffe1;
constexpr uint32_t kCapsLock = 0xffe5;

// A second X client: types keys through XTEST and holds keys like another program would.
class OtherClient {
public:
    explicit OtherClient(const QString& display)
        : m_connection(xcb_connect(display.toLatin1().constData(), nullptr))
        , m_symbols(xcb_key_symbols_alloc(m_connection))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root)
    {
    }
    ~OtherClient()
    {
        // The symbol table refers to the connection, so it is freed first.
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }

    xcb_keycode_t keycode(uint32_t keysym)
    {
        // The list is allocated by the library and ends in 0. Null means that no key gives this
        // keysym, and the result is then 0.
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code;
    }
    void key(uint32_t keysym, bool press)
    {
        xcb_test_fake_input(m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode(keysym),
            XCB_CURRENT_TIME, m_root, 0, 0, 0);
    }
    // Presses the keys in order and releases them in reverse.
    void type(const QList<uint32_t>& keysyms)
    {
        for (uint32_t keysym : keysyms)
            key(keysym, true);
        for (int i = keysyms.size() - 1; i >= 0; --i)
            key(keysyms.at(i), false);
        // The fake events are only queued until here. For Ctrl, Shift, 'a' that is three presses,
        // then 'a', Shift and Ctrl released.
        xcb_aux_sync();
    }
    bool grab(uint32_t keysym, uint16_t modifiers)
    {
        // The server refuses a key and modifier pair that another client has grabbed, which makes
        // the result false. A grab that succeeds lasts until this client disconnects, as nothing
        // here ungrabs it.
        xcb_void_cookie_t cookie = xcb_grab_key_checked(
            m_connection, 1, m_root, modifiers, keycode(keysym), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(m_connection, cookie);
        std::free(error);
        return !error;
    }

private:
    void xcb_aux_sync()
    {
        // Waiting for a reply flushes the queue and proves the server has handled every request
        // sent before it.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    // Declaration order matters: the symbols and the root window are initialised from the
    // connection.
    xcb_connection_t* m_connection;
    xcb_key_symbols_t* m_symbols;
    xcb_window_t m_root;
};
} // namespace

class TestGlobalShortcut : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Before any X server: registration fails clearly and nothing crashes.
        qunsetenv("DISPLAY");
        QxtGlobalShortcut without(QKeySequence(QStringLiteral("Ctrl+Shift+A")));
        QVERIFY(!without.isRegistered());
        QVERIFY(without.errorString().contains(QStringLiteral("no X display")));

        if (!m_xvfb.start())
            QSKIP("Xvfb is not available");
        // The shortcut finds its server through the environment, so this must name the same one
        // the second client is given.
        qputenv("DISPLAY", m_xvfb.display().toLatin1());
        m_other = new OtherClient(m_xvfb.display());
    }

    void cleanupTestCase() { delete m_other; }

    void firesOnItsKeysEvenWithCapsLock()
    {
        QxtGlobalShortcut shortcut(QKeySequence(QStringLiteral("Ctrl+Shift+A")));
        QVERIFY2(shortcut.isRegistered(), qPrintable(shortcut.errorString()));
        QSignalSpy fired(&shortcut, &QxtGlobalShortcut::activated);

        m_other->type({ kControlL, kShiftL, 'a' });
        QVERIFY(fired.wait(5000));
        QCOMPARE(fired.count(), 1);

        // Ctrl+A alone is not this hot key.
        m_other->type({ kControlL, 'a' });
        // Gives the test a signal to wait for, where silence after Ctrl+A could only be seen by a
        // timeout.
        m_other->type({ kControlL, kShiftL, 'a' });
        QVERIFY(VkTest::waitUntil([&] { return fired.count() == 2; }));

        // Caps Lock on: still the hot key (the lock variants are grabbed too).
        m_other->type({ kCapsLock });
        m_other->type({ kControlL, kShiftL, 'a' });
        QVERIFY(VkTest::waitUntil([&] { return fired.count() == 3; }));
        // The lock is a toggle kept by the server, so a second press turns it off for the tests
        // that follow.
        m_other->type({ kCapsLock });
        QCOMPARE(fired.count(), 3);
    }

    void refusesWhatItCannotOwn_data()
    {
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no modifier") << "A"
                                     << "modifier";
        QTest::newRow("shift-less function key without modifier") << "F5"
                                                                  << "modifier";
        QTest::newRow("empty") << ""
                               << "empty";
    }

    void refusesWhatItCannotOwn()
    {
        QFETCH(QString, sequence);
        QFETCH(QString, reason);
        QxtGlobalShortcut shortcut(QKeySequence::fromString(sequence));
        QVERIFY(!shortcut.isRegistered());
        QVERIFY2(shortcut.errorString().contains(reason), qPrintable(shortcut.errorString()));
    }

    void keyHeldByAnotherProgram()
    {
        // Mod1 stands for Alt here. This grab is still held in the next test function, which
        // counts on it.
        QVERIFY(m_other->grab('q', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
        QxtGlobalShortcut shortcut(QKeySequence(QStringLiteral("Ctrl+Alt+Q")));
        QVERIFY(!shortcut.isRegistered());
        QVERIFY(shortcut.errorString().contains(QStringLiteral("another program")));
    }

    void changingTheKeyReleasesTheOld()
    {
        QxtGlobalShortcut shortcut(QKeySequence(QStringLiteral("Ctrl+Shift+W")));
        QVERIFY(shortcut.isRegistered());
        QVERIFY(shortcut.setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+K"))));
        // The old key is free again: another program can take it now.
        QVERIFY(m_other->grab('w', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT));
        QSignalSpy fired(&shortcut, &QxtGlobalShortcut::activated);
        m_other->type({ kControlL, 0xffe9 /* Alt_L */, 'k' });
        QVERIFY(fired.wait(5000));
        QVERIFY(shortcut.unsetShortcut());
        // With nothing registered any more, unsetting reports false.
        QVERIFY(!shortcut.unsetShortcut());

        // Changed to a key another program holds: the old one is released, the new one fails.
        QVERIFY(shortcut.setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+K"))));
        // Ctrl+Alt+Q is still held from keyHeldByAnotherProgram().
        QVERIFY(!shortcut.setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+Q"))));
        QVERIFY(!shortcut.isRegistered());
        // Succeeds only because the failed change did not take Ctrl+Alt+K back.
        QVERIFY(m_other->grab('k', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    }

private:
    XvfbServer m_xvfb;
    // Owned; stays null when no server starts, and is deleted before m_xvfb is destroyed.
    OtherClient* m_other = nullptr;
};

VK_TEST_MAIN(TestGlobalShortcut)
#include "tst_globalshortcut.moc"
