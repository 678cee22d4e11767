#include "chat/CWQGongHaoButton.h"

#include "core/CWQSettingsGlobal.h"

#include <QMouseEvent>
#include <QPointer>

CWQGongHaoButton::CWQGongHaoButton()
{
    setObjectName(QStringLiteral("CWQGongHaoButton"));
    setFixedHeight(scaledPixels(22));
    setMinimumWidth(scaledPixels(70));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setStyleSheet(
        QStringLiteral("#CWQGongHaoButton{border:1px solid #c9cdd6;border-radius:3px;background:#ffffff;"
                       "padding:0 8px;}#CWQGongHaoButton:hover{background:#eef0f5;}"
                       "#CWQGongHaoButton::menu-indicator{image:none;}"));
}

void CWQGongHaoButton::setButtonData(const QString& sType, const QString& sData, int flag)
{
    m_type = sType;
    m_data = sData;
    m_flag = flag;
}

void CWQGongHaoButton::mousePressEvent(QMouseEvent* event)
{
    // With a sub-menu the press runs the menu's loop, during which a menu update may retire
    // this button.
    const QPointer<CWQGongHaoButton> self(this);
    QPushButton::mousePressEvent(event);
    if (!self)
        return;
    // Only a press of the left button alone reports the entry; a chord of buttons does not.
    if (event->buttons() == Qt::LeftButton)
        emit clicked(m_type, m_data, m_flag);
}
