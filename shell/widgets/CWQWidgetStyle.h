#pragma once

#include <QIcon>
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
    // Whether the display blends translucent window pixels with what lies below them: a
    // Wayland compositor, or a compositing manager on X11.
    static bool isComposited();
    // Gives a pop-up with rounded or shadowed edges a translucent background where the
    // display blends it (a compositor runs); elsewhere those pixels would show black.
    static void setTranslucentWhenComposited(QWidget* popup);
    // A window that asked for a translucent background before it has a native window keeps
    // it only where the display blends it; elsewhere the system paints its background.
    // Returns whether the window is translucent.
    static bool settleTranslucency(QWidget* window);
    // The picture at `path` as an icon at the program's UI scale: an icon never draws a picture
    // larger than it is, so the plain picture would stay at its own size in a scaled button.
    static QIcon scaledIcon(const QString& path);
};
