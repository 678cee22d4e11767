/*
 * Paints a grey strip with a blue mark one text line high; setTabIndex stores the row and asks for
 * a repaint.
 */
#include "shell/widgets/CWQLine.h"

#include "core/CWQSettingsGlobal.h"

#include <QFontMetrics>
#include <QPainter>

CWQLine::CWQLine(QWidget* parent)
    : CWQWidget(parent)
{
}

CWQLine::~CWQLine() = default;

void CWQLine::setTabIndex(int index)
{
    m_tabIndex = index;
    update();
}

void CWQLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xe3, 0xe3, 0xe3));
    QFont font;
    font.setPointSize(9);
    const int h = QFontMetrics(font).height();
    // With h = 15, index 2 and scale 1.0 the mark starts at y = 70.
    painter.fillRect(
        QRect(0, static_cast<int>((h + 20) * m_tabIndex * g_uiScale), width(), h), QColor(0, 0, 0xff));
}
