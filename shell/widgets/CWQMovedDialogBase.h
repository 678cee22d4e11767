#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>

// A dialog that the user drags by its title strip. A frameless window has no caption of
// its own, so the move (and, when resizable, the resize at its edges) is handed to the
// window manager where it can take it, and done by hand otherwise.
class CWQMovedDialogBase : public QDialog {
    Q_OBJECT

public:
    explicit CWQMovedDialogBase(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CWQMovedDialogBase() override;

    // A dialog opens centred over its parent's window; one without a parent over the window the
    // user works in (the active one, else the largest shown), and stays above it; the first
    // window in the middle of the screen. Whole on the screen where it fits.
    void setVisible(bool visible) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    // Whether the user may resize the window at its edges; false in this class.
    virtual bool isUserResizable() const { return false; }
    // The window edges under a point of the dialog (none when not resizable or maximised).
    Qt::Edges resizeEdgesAt(const QPoint& pos) const;
    // Whether a press at a point of the dialog that no child took moves the window: only in
    // the title strip; a blank spot of the body (or a child that lets a press through) does not.
    virtual bool isMoveArea(const QPoint& pos) const { return pos.y() < m_titleHeight; }

    QPoint m_dragStart; // global; (0,0) means no drag
    quint16 m_titleHeight = 0;
    quint8 m_lastSizeType : 4;
    bool m_dragging : 1;
    bool m_movable : 1;

private:
    QWidget* ownerWindow() const;
    void updateEdgeCursor(const QPoint& pos);
    void resizeByHand(const QPoint& delta);
    // Once a press has gone the drag distance: gives the drag to the window manager when it takes it.
    bool handDragToManager();

    Qt::Edges m_resizeEdges; // edges being dragged by hand; none otherwise
    QRect m_resizeStart;
    bool m_handToManager = false; // a press waits for the drag distance
    bool m_handedToManager = false; // the window manager was asked to take the drag
};
