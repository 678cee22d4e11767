#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>

class CWQWidget;

// The region screenshot: a frameless window over the whole virtual desktop showing a still,
// dimmed picture of it, where the user drags out a rectangle, moves it, resizes it by eight
// handles, and saves it, completes it (a file in the screen-capture folder, the clipboard and
// a notice to the conversations) or quits.
class CWQScreenCaptureWidget : public QWidget {
    Q_OBJECT

public:
    enum State { NoSelection, Selecting, Selected, Moving, Moved, Resizing, Resized };
    enum Handle { TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left, None };

    CWQScreenCaptureWidget();
    ~CWQScreenCaptureWidget() override;

    // Grabs the desktop and opens over it; the window is restored to its state at the end.
    void startCapture(QWidget* restoreWindow, int restoreState);
    // Starts over a given picture instead of a grab (the desktop as the tests draw it).
    void startCaptureOn(const QPixmap& desktop, QWidget* restoreWindow, int restoreState);

    State state() const { return m_state; }
    QRect selectionRect() const { return m_selectionRect; }
    QPixmap selectionPixmap() const { return m_selectionPixmap; }
    CWQWidget* toolbar() const { return m_toolbar; }
    // Where the picture of the last completed capture was written; empty when it failed.
    QString lastCapturedPath() const { return m_lastPath; }
    // Shown over the selection after a save failed, until the next press or capture.
    QString failureText() const { return m_failureText; }
    static QColor failureColor() { return QColor(160, 40, 40); }

public slots:
    void cancelSelectedRect();
    void savePixmap();
    void quitCapture();
    void completeCapture();

signals:
    void captureFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void reset();
    void grabScreen();
    void openOver(const QRect& desktop);
    QRect currentRect();
    QRect movedRect();
    QRect resizedRect() const;
    Handle handleAt(const QPoint& pos) const;
    void drawSelection(QPainter& painter);
    void drawHelpBox(QPainter& painter);
    void drawSizeTip(QPainter& painter);
    void drawFailure(QPainter& painter);
    void showSaveFailure(const QString& path);
    void showToolbar();
    void updateCursor(const QPoint& pos);
    void closeAndRestore();
    void finish();

    std::array<QRect, 8> m_handleRects;
    QPoint m_beginPoint, m_endPoint;
    QPoint m_moveBeginPoint, m_moveEndPoint;
    QRect m_selectionRect;
    QPixmap m_screenPixmap;
    QPixmap m_selectionPixmap;
    State m_state = NoSelection;
    Handle m_heldHandle = None;
    int m_desktopWidth = 0, m_desktopHeight = 0, m_desktopX = 0, m_desktopY = 0;
    int m_helpBoxWidth, m_helpBoxHeight;
    int m_tipWidth, m_tipHeight;
    CWQWidget* m_toolbar = nullptr;
    QPointer<QWidget> m_restoreWindow;
    int m_restoreState = 0;
    QString m_lastPath;
    QString m_failureText;
};
