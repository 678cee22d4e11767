#pragma once

#include <QString>

class QWidget;

// The compiled-in pictures and style-sheet rules of the common widgets.
class CWQWidgetStyle {
public:
    // Registers the pictures (the library is static, so nothing does it by itself).
    // Safe to call often; the widgets that draw them call it.
    static void initResources();
    // The rules for the frames, title buttons and small buttons, for the
    // application style sheet to take in.
    static QString styleSheet();
    // Gives a pop-up with rounded or shadowed edges a translucent background where the
    // display blends it (a compositor runs); elsewhere those pixels would show black.
    static void setTranslucentWhenComposited(QWidget* popup);
};
