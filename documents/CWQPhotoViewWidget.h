#pragma once

#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <array>

// The avatar crop view: the picture fitted into the view under a dark mask, with a square
// selection the user moves by its inside and resizes by its corners. The square always
// lies inside the fitted picture; its content is reported by changedPixmap.
class CWQPhotoViewWidget : public QWidget {
    Q_OBJECT

public:
    enum State { NoSelection, Selecting, Selected, Moving, Moved, Resizing, Resized };
    enum Handle { None = -1, TopLeft = 0, TopRight, BottomRight, BottomLeft };

    explicit CWQPhotoViewWidget(QWidget* parent = nullptr);
    ~CWQPhotoViewWidget() override;

    void setPixmap(const QPixmap& pixmap);

    State state() const { return m_state; }
    QRect selectionRect() const { return m_selectionRect; }
    QPoint pictureOffset() const { return m_pictureOffset; }
    QSize fittedSize() const { return m_picture.size(); }

signals:
    void changedPixmap(QPixmap pixmap);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Fits the picture and centres the square, once the picture and the view's size are known.
    void layOut();
    // Reports the part of the picture inside the settled square.
    void reportSelection();
    QRect squareFrom(const QPoint& p, const QPoint& q) const;
    QRect currentSquare();
    QRect movingRect();
    QRect resizingRect();
    void drawSelection(QPainter& painter);
    Handle handleAt(const QPoint& pos) const;
    void updateCursor(const QPoint& pos);

    QPixmap m_source;
    QPixmap m_picture;
    QPixmap m_selectionPixmap;
    State m_state = NoSelection;
    QPoint m_beginPoint, m_endPoint;
    QPoint m_moveBeginPoint, m_moveEndPoint;
    Handle m_heldHandle = None;
    std::array<QRect, 4> m_handleRects;
    QRect m_selectionRect;
    int m_sideLength = 150;
    QPoint m_pictureOffset;
    int m_boundLeft = 0, m_boundTop = 0, m_boundRight = 0, m_boundBottom = 0;
    bool m_laidOut = false;
    bool m_resizeDone = true;
};
