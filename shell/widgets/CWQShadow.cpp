/*
 * Paints a blurred, single-coloured copy of the source underneath the source itself. The setters
 * for distance and blur radius renew the bounding rectangle, which decides how much padding draw
 * gets around the source pixmap; the colour needs only a repaint.
 */
#include "shell/widgets/CWQShadow.h"

#include <QPainter>

// Qt's own image blur, the one its blur effect uses (exported by QtWidgets).
Q_DECL_IMPORT void qt_blurImage(
    QPainter* painter, QImage& blurImage, qreal radius, bool quality, bool alphaOnly, int transposed = 0);

CWQShadow::CWQShadow(QObject* parent)
    : QGraphicsEffect(parent)
{
}

CWQShadow::~CWQShadow() = default;

void CWQShadow::setDistance(qreal distance)
{
    m_distance = distance;
    updateBoundingRect();
}

void CWQShadow::setBlurRadius(qreal radius)
{
    m_blurRadius = radius;
    updateBoundingRect();
}

void CWQShadow::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QRectF CWQShadow::boundingRectFor(const QRectF& rect) const
{
    // With the defaults, 10 + 4 widens the rectangle by 14 on every side.
    const qreal grow = m_blurRadius + m_distance;
    return rect.united(rect.adjusted(-grow, -grow, grow, grow));
}

void CWQShadow::draw(QPainter* painter)
{
    if (m_blurRadius + m_distance <= 0) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap source
        = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (source.isNull())
        return;

    // The pixmap and its offset are in device coordinates, so the painter's transform must be off
    // while they are drawn, or it would be applied twice.
    const QTransform saved = painter->worldTransform();
    painter->setWorldTransform(QTransform());

    // A source 100 wide with distance 4 is stretched to 108 and drawn from -4, so it grows evenly
    // around its centre instead of moving to one side.
    const QSize size(static_cast<int>(source.width() + 2 * m_distance),
        static_cast<int>(source.height() + 2 * m_distance));
    QImage shape(size, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter shapePainter(&shape);
        shapePainter.setCompositionMode(QPainter::CompositionMode_Source);
        shapePainter.drawPixmap(
            QPointF(-m_distance, -m_distance), source.scaled(size, Qt::IgnoreAspectRatio));
    }

    QImage blurred(size, QImage::Format_ARGB32_Premultiplied);
    blurred.fill(Qt::transparent);
    {
        QPainter blurPainter(&blurred);
        qt_blurImage(&blurPainter, shape, m_blurRadius, false, true);
    }
    {
        QPainter tint(&blurred);
        // SourceIn keeps the blurred alpha and replaces the colour, so the shadow's strength is
        // the blur's alpha times that of m_color.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(blurred.rect(), m_color);
    }

    // The shadow goes first so that the source covers it.
    painter->drawImage(offset, blurred);
    painter->drawPixmap(offset, source);
    painter->setWorldTransform(saved);
}
