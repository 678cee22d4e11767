/*
 * Translates the first combination of a Qt key sequence into an X keysym and modifier mask.
 * fromSequence() splits the combined integer into key and modifier bits and passes each half to
 * its own function. A zero in either result tells the caller that there is no usable key or no
 * modifier.
 */
#include "platform/desktop/X11KeyMap.h"

#include <xcb/xproto.h>

namespace {

struct KeyPair {
    int qtKey;
    uint32_t keysym;
};

// Keysym values from the X protocol's keysym table (X11/keysymdef.h).
constexpr KeyPair kSpecialKeys[] = {
    { Qt::Key_Escape, 0xff1b },
    { Qt::Key_Tab, 0xff09 },
    { Qt::Key_Backspace, 0xff08 },
    { Qt::Key_Return, 0xff0d },
    { Qt::Key_Enter, 0xff8d },
    { Qt::Key_Insert, 0xff63 },
    { Qt::Key_Delete, 0xffff },
    { Qt::Key_Pause, 0xff13 },
    { Qt::Key_Print, 0xff61 },
    { Qt::Key_Home, 0xff50 },
    { Qt::Key_End, 0xff57 },
    { Qt::Key_Left, 0xff51 },
    { Qt::Key_Up, 0xff52 },
    { Qt::Key_Right, 0xff53 },
    { Qt::Key_Down, 0xff54 },
    { Qt::Key_PageUp, 0xff55 },
    { Qt::Key_PageDown, 0xff56 },
    { Qt::Key_Space, 0x0020 },
};

} // namespace

uint32_t X11KeyMap::keysymForQtKey(int qtKey)
{
    // Letters grab their lower-case keysym: the key's first level, as the server maps it.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return uint32_t(qtKey - Qt::Key_A + 'a');
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return uint32_t(qtKey);
    // F1 to F35 have consecutive keysyms, so F5 gives 0xffbe + 4 = 0xffc2.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return uint32_t(0xffbe + (qtKey - Qt::Key_F1));
    for (const KeyPair& pair : kSpecialKeys) {
        if (pair.qtKey == qtKey)
            return pair.keysym;
    }
    // The other printable Latin-1 keys share their code with the keysym.
    if (qtKey > 0x20 && qtKey < 0x7f)
        return uint32_t(qtKey);
    return 0;
}

// Other Qt modifiers, such as the keypad one, set no bit, so a key with only those counts as
// having no modifier.
uint16_t X11KeyMap::modifierMask(Qt::KeyboardModifiers modifiers)
{
    uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

X11KeyMap::Key X11KeyMap::fromSequence(const QKeySequence& sequence)
{
    Key key;
    if (sequence.isEmpty())
        return key;
    // Key and modifiers share one integer: Ctrl+Shift+A is 0x06000041, which splits into key 0x41,
    // giving keysym 0x61, and mask 1 | 4 = 5. Any further combinations in the sequence are
    // ignored.
    const int combined = sequence[0];
    key.keysym = keysymForQtKey(combined & ~int(Qt::KeyboardModifierMask));
    key.modifiers = modifierMask(Qt::KeyboardModifiers(combined & int(Qt::KeyboardModifierMask)));
    return key;
}
