#pragma once

#include <QPixmap>
#include <QPushButton>

// A button that shows a picture stretched, fitted or filling it, optionally with
// rounded corners, a frame, a red status band and a dark hover overlay. The owner
// sets the public fields after construction and before the first paint.
class CWQButtonImage : public QPushButton {
    Q_OBJECT

public:
    enum ScaleMode : quint8 { ScaleStretch = 0, ScaleFit = 1, ScaleFill = 2 };
    enum OverlayMode : quint8 {
        OverlayNone = 0,
        OverlayReplace = 1,
        OverlayPreview = 2,
        OverlayEditHead = 3
    };
    enum Option : quint8 {
        OptPassive = 0x01, // presses and double clicks reach the parent
        OptFramed = 0x02, // fit mode with a radius: white ground, 1-pixel border
        OptLoaded = 0x04, // the picture's source is settled
        OptOverlayAlways = 0x08, // overlay without hovering
        OptUrl = 0x10, // the id is an image URL
        OptDirectDefault = 0x20, // the default picture is compiled in, read at natural size
        OptCache = 0x40, // pictures go through the pixmap cache
        OptSized = 0x80, // pictures load at the button's size (in the background)
    };

    explicit CWQButtonImage(QWidget* parent = nullptr);
    ~CWQButtonImage() override;

    // A null pixmap is ignored.
    void setImage(const QPixmap& pixmap);
    bool hasOption(Option option) const { return m_options & option; }
    void setOption(Option option, bool on);

    QPixmap m_pixmap;
    QString m_defaultPicture;
    quint8 m_radius = 0;
    quint8 m_scaleMode = ScaleFit;
    quint8 m_overlayMode = OverlayNone;
    quint8 m_statusMark = 0; // 0 none, 1 "unregistered", other "Needconfirm"
    quint8 m_options = OptCache;

signals:
    void doubleClicked(bool isRightButton);
    void mouseEnter();
    void mouseLeave();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // Draws the status band (and frame) of fit mode and the overlay over the picture.
    void paintMarks(QPainter& painter);

private:
    bool m_hovered = false;
};
