#include "shell/widgets/CWQUnReadLabel.h"

#include "core/CWQSettingsGlobal.h"

#include <QDebug>

CWQUnReadLabel::CWQUnReadLabel(QWidget* parent)
    : CWQUnReadDotLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setFixedSize(scaledPixels(18), scaledPixels(18));
    setStyleSheet(QStringLiteral("color:white;"));
    // Two figures must fit inside the disc.
    QFont small = font();
    small.setPixelSize(scaledPixels(10));
    setFont(small);
}

CWQUnReadLabel::~CWQUnReadLabel() = default;

void CWQUnReadLabel::setUnreadCount(int count)
{
    if (m_countSet && count == m_count)
        return;
    m_count = count;
    m_countSet = true;
    if (count < 1) {
        if (count < 0)
            qDebug() << "unread count error:" << count;
        hide();
        return;
    }
    // Shown from the very first count on: the first unread message must show too.
    setText(count > 99 ? QStringLiteral("...") : QString::number(count));
    show();
}

void CWQUnReadLabel::paintEvent(QPaintEvent* event)
{
    paintDot();
    QLabel::paintEvent(event);
}
