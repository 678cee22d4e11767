/*
 * Declares a graphics effect whose distance and blur radius together set how far its shadow may
 * reach beyond the source.
 */
#pragma once

#include <QColor>
#include <QGraphicsEffect>

// A blurred drop shadow under the source, offset by the distance.
class CWQShadow : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit CWQShadow(QObject* parent = nullptr);
    ~CWQShadow() override;

    QRectF boundingRectFor(const QRectF& rect) const override;

    qreal distance() const { return m_distance; }
    void setDistance(qreal distance);
    qreal blurRadius() const { return m_blurRadius; }
    void setBlurRadius(qreal radius);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

protected:
    void draw(QPainter* painter) override;

private:
    // Used in logical sums with the blur radius; when both add up to 0 or less, only the source is
    // drawn.
    qreal m_distance = 4.0;
    qreal m_blurRadius = 10.0;
    // Black at alpha 80 of 255, about 31 percent opaque.
    QColor m_color = QColor(0, 0, 0, 80);
};
