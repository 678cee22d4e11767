#pragma once

#include <QString>

// The compiled-in pictures and style-sheet rules of the common widgets.
class CWQWidgetStyle {
public:
    // Registers the pictures (the library is static, so nothing does it by itself).
    // Safe to call often; the widgets that draw them call it.
    static void initResources();
    // The rules for the frames, title buttons and small buttons, for the
    // application style sheet to take in.
    static QString styleSheet();
};
