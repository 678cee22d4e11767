#pragma once

#include <QKeySequence>
#include <cstdint>

// Turns the first key of a Qt key sequence into what an X key grab needs.
namespace X11KeyMap {

struct Key {
    uint32_t keysym = 0; // 0: no X key for this Qt key
    uint16_t modifiers = 0; // X modifier mask (Shift, Control, Mod1 = Alt, Mod4 = Meta)
};

// The keysym and modifier mask of the sequence's first key combination.
Key fromSequence(const QKeySequence& sequence);
uint32_t keysymForQtKey(int qtKey);
uint16_t modifierMask(Qt::KeyboardModifiers modifiers);

} // namespace X11KeyMap
