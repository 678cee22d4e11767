/*
 * Paints a pixmap in one of three scale modes and then lays the status band, the frame and the
 * overlay on top. The default picture is read only by a paint that finds no pixmap, and it then
 * stays in m_pixmap until that is replaced. Without a picture nothing is drawn, marks included.
 * The clip set for the picture stays active for the marks, so the overlay keeps to the same
 * rounded corners.
 */
#include "shell/widgets/CWQButtonImage.h"

#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

QPainterPath rounded(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

const QColor kOverlay(0, 0, 0, 128);

// The given font, made smaller where the text would not fit the box: the sizes suit
// the short Chinese texts, and an English one must not be cut off.
QFont fitted(QFont font, const QString& text, int width)
{
    // pixelSize() is -1 for a font sized in points; QFontInfo then supplies the size in use.
    int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    font.setPixelSize(qMax(1, pixels));
    // Shrinks by one pixel at a time and stops at 5, even if the text is still too wide.
    while (pixels > 5 && QFontMetrics(font).horizontalAdvance(text) > width) {
        font.setPixelSize(--pixels);
    }
    return font;
}

void drawFittedText(QPainter& painter, const QFont& font, const QRect& box, const QString& text)
{
    painter.setFont(fitted(font, text, box.width() - 2));
    painter.drawText(box, Qt::AlignCenter, text);
}

} // namespace

CWQButtonImage::CWQButtonImage(QWidget* parent)
    : QPushButton(parent)
{
}

CWQButtonImage::~CWQButtonImage() = default;

void CWQButtonImage::setImage(const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return;
    m_pixmap = pixmap;
    update();
}

void CWQButtonImage::setOption(Option option, bool on)
{
    if (on)
        m_options |= option;
    else
        m_options &= ~option;
}

void CWQButtonImage::mousePressEvent(QMouseEvent* event)
{
    if (hasOption(OptPassive)) {
        event->ignore();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void CWQButtonImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (hasOption(OptPassive)) {
        event->ignore();
        return;
    }
    // buttons() is the set of buttons held, so the argument is true only when the right one is
    // held alone. The base class would treat the event as another press; without it the second
    // release gives no second clicked().
    emit doubleClicked(event->buttons() == Qt::RightButton);
}

void CWQButtonImage::enterEvent(QEvent* event)
{
    QPushButton::enterEvent(event);
    m_hovered = true;
    update();
    emit mouseEnter();
}

void CWQButtonImage::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    m_hovered = false;
    update();
    emit mouseLeave();
}

void CWQButtonImage::paintEvent(QPaintEvent*)
{
    if (m_pixmap.isNull() && !m_defaultPicture.isEmpty()) {
        const bool direct = hasOption(OptDirectDefault);
        // OptDirectDefault wins over OptSized: with both set, the size passed is 0 by 0, not the
        // button's.
        const bool sized = hasOption(OptSized) && !direct;
        m_pixmap
            = CWQUtil::getPixmap(m_defaultPicture, direct, sized ? width() : 0, sized ? height() : 0, false);
    }
    if (m_pixmap.isNull())
        return;

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const int w = width();
    const int h = height();
    const QRect whole(0, 0, w, h);
    auto clipTo = [&](const QRectF& rect) {
        if (m_radius > 0)
            painter.setClipPath(rounded(rect, m_radius));
        else
            painter.setClipRect(rect);
    };

    if (m_scaleMode == ScaleStretch) {
        clipTo(whole);
        painter.drawPixmap(0, 0, m_pixmap.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } else if (m_scaleMode == ScaleFill) {
        // The picture covers the button and the excess is cut evenly from both sides: 200 x 100 on
        // an 80 x 80 button becomes 160 x 80, and the cut starts at x = (160 - 80) / 2 = 40.
        const QPixmap scaled
            = m_pixmap.scaled(w, h, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        QPoint from;
        if (scaled.width() > w)
            from = QPoint((scaled.width() - w) / 2, 0);
        else if (scaled.height() > h)
            from = QPoint(0, (scaled.height() - h) / 2);
        clipTo(whole);
        painter.drawPixmap(whole, scaled, QRect(from, QSize(w, h)));
    } else {
        const QPixmap scaled = m_pixmap.scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const int sw = scaled.width();
        const int sh = scaled.height();
        // The fitted picture is centred: 200 x 100 on an 80 x 80 button becomes 80 x 40, drawn at
        // (0, 20).
        const QRect target(sw < w ? (w - sw) / 2 : 0, sh < h ? (h - sh) / 2 : 0, sw, sh);
        if (m_radius > 0) {
            if (hasOption(OptFramed)) {
                painter.setClipPath(rounded(whole, m_radius));
                painter.fillRect(whole, Qt::white);
            } else {
                // Without a frame the corners are rounded on the picture itself, not on the button
                // around it.
                painter.setClipPath(rounded(target.adjusted(1, 1, -1, -1), m_radius));
            }
        }
        painter.drawPixmap(target, scaled);
    }
    paintMarks(painter);
}

void CWQButtonImage::paintMarks(QPainter& painter)
{
    const int w = width();
    const int h = height();
    if (m_scaleMode == ScaleFit && m_radius > 0) {
        if (m_statusMark != 0) {
            // The clip still follows the fitted picture here, which may end above the band; it is
            // widened to nearly the whole button.
            if (!hasOption(OptFramed))
                painter.setClipPath(rounded(QRectF(1, 1, w - 2, h - 2), m_radius));
            // The band's top is measured by the width, as on a square: w = 60 gives top 40, and on
            // a button 60 high a band of 20 with a font of 2 * 20 / 3 = 13 pixels.
            const int top = 2 * w / 3;
            const QRect band(0, top, w, w - top);
            painter.fillRect(band, QColor(255, 97, 97, 200));
            QFont font = QApplication::font();
            font.setPixelSize(qMax(1, 2 * (w - top) / 3));
            painter.setPen(Qt::white);
            const int textHeight = w <= 50 ? band.height() - 2 : band.height();
            // Centred as in the middle two thirds of the band, which a longer text may pass.
            drawFittedText(painter, font, QRect(0, top, w, textHeight),
                m_statusMark == 1 ? tr("unregistered") : tr("Needconfirm"));
        }
        if (hasOption(OptFramed)) {
            painter.setPen(QColor(222, 222, 222));
            painter.setBrush(Qt::NoBrush);
            // The half-pixel offsets centre the one-pixel pen on whole pixels, so antialiasing
            // does not blur the straight edges.
            painter.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), m_radius, m_radius);
        }
    }

    // The edit-head band needs no hover; the other two overlays need it or OptOverlayAlways.
    const bool overlay = m_overlayMode == OverlayEditHead
        || (m_overlayMode != OverlayNone && (hasOption(OptOverlayAlways) || m_hovered));
    if (!overlay)
        return;
    painter.setPen(Qt::white);
    if (m_overlayMode == OverlayEditHead) {
        const QRect band(0, static_cast<int>(h - 20 * g_uiScale), w, scaledPixels(20));
        painter.fillRect(band, kOverlay);
        drawFittedText(painter, QApplication::font(), band, tr("Edit Head"));
    } else {
        painter.fillRect(QRect(0, 0, w, h), kOverlay);
        drawFittedText(painter, QApplication::font(), QRect(0, 0, w, h),
            m_overlayMode == OverlayReplace ? tr("Replace") : tr("Preview"));
    }
}
