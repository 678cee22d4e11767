#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>

// A system-wide hot key: grabs one key combination on the X root window and emits
// activated() whenever it is pressed, whichever window has the focus. Registration
// fails (with a warning and errorString()) when there is no X display, the key has
// no modifier, has no X key, or another program holds it.
class QxtGlobalShortcut : public QObject {
    Q_OBJECT

public:
    explicit QxtGlobalShortcut(QObject* parent = nullptr);
    // Registers the sequence at once; isRegistered() tells whether that worked.
    explicit QxtGlobalShortcut(const QKeySequence& shortcut, QObject* parent = nullptr);
    ~QxtGlobalShortcut() override;

    QKeySequence shortcut() const { return m_shortcut; }
    // Releases the current registration first; true when the new key is registered.
    bool setShortcut(const QKeySequence& shortcut);
    // Releases the registration; true when there was one.
    bool unsetShortcut();
    bool isRegistered() const { return m_registered; }
    QString errorString() const { return m_error; }

signals:
    void activated();

private:
    friend class XcbHotKeys;

    QKeySequence m_shortcut;
    QString m_error;
    uint32_t m_keycode = 0;
    uint16_t m_modifiers = 0;
    bool m_registered = false;
};
