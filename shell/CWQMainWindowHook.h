#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QVariantMap>

class QScreen;
class QWidget;
class QWindow;

// What the frameless main window gets from the system on Windows through a replaced
// window procedure, done with Qt: a caption strip that moves the window (and maximises
// or restores it on a double click), a minimum size within the available area, and a
// new place when the window's screen changes.
class CWQMainWindowHook : public QObject {
    Q_OBJECT

public:
    enum HitResult { HitClient = 1, HitCaption = 2 };

    // Hooks the window on the given screen; titleHeight is already scaled.
    CWQMainWindowHook(QWidget* window, QScreen* screen, int titleHeight);
    ~CWQMainWindowHook() override;

    // Caption or client area of a point in window coordinates (all sizes scaled here).
    static HitResult hitTest(const QPoint& point, int windowWidth, int titleHeight);
    // The minimum size on an available area: (850, 590) scaled, limited to the area.
    static QSize minimumSizeFor(const QSize& available);
    // The geometry a window gets when it moved to a screen whose available area it
    // no longer fits: the minimum size centred on that area; the same geometry when it fits.
    static QRect fitToScreen(const QRect& geometry, const QRect& available);
    // Where a window that screens left out of reach comes back: centred on the available area,
    // shrunk to fit it, to the minimum size for the current window, else to the area's size.
    static QRect broughtBack(const QRect& geometry, const QRect& available, bool currentWindow);

    // Where a new main window opens: from the attributes of the window it replaces
    // ("x", "y", "width", "height", "visibility"), or centred at the minimum size.
    struct Placement {
        bool maximized = false;
        QRect geometry; // the normal geometry; invalid when maximised
    };
    static Placement placement(bool attributesStored, const QVariantMap& attributes, const QSize& available);

    QWindow* window() const { return m_window; }

public slots:
    void onScreenChanged(QScreen* screen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_widget;
    QPointer<QWindow> m_window;
    int m_titleHeight;
};
