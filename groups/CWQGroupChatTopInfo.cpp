/*
 * Lays out the header strip as one row and turns clicks on it into a single clicked(bool) signal.
 * The state can be flipped by the small button itself or by a left click elsewhere on the strip;
 * both ways end in m_checked, which mirrors the button's checked state. The owner has to call
 * setPageRoom before the strip is resized, because resizeEvent works out the name's width from the
 * stored numbers.
 */
#include "groups/CWQGroupChatTopInfo.h"

#include "groups/GroupsLog.h"

#include "core/CWQSettingsGlobal.h"
#include "shell/widgets/CWQLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

CWQGroupChatTopInfo::CWQGroupChatTopInfo(QWidget* parent)
    : CWQWidget(parent)
{
    setObjectName(QStringLiteral("CWQGroupChatTopInfo"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMaximumHeight(scaledPixels(80));
    auto* hlMain = new QHBoxLayout(this);
    hlMain->setObjectName(QStringLiteral("hlMain"));
    hlMain->setSpacing(scaledPixels(10));
    hlMain->setContentsMargins(0, 0, 0, 0);

    lblGroupInfoName = new CWQLabel(this);
    lblGroupInfoName->setObjectName(QStringLiteral("lblGroupInfoName"));
    // The name gives way (elided) before the page's tools do: its room follows the page's
    // width, which a name at its full length would otherwise hold wide.
    lblGroupInfoName->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    lblGroupInfoName->setMinimumWidth(scaledPixels(30));
    QFont nameFont = lblGroupInfoName->font();
    nameFont.setPointSizeF(10.5);
    lblGroupInfoName->setFont(nameFont);
    lblGroupInfoName->m_elideMode = Qt::ElideRight;
    lblGroupInfoName->setText(tr("name"));
    hlMain->addWidget(lblGroupInfoName);

    auto* hlGroupCount = new QHBoxLayout;
    hlGroupCount->setSpacing(scaledPixels(10));
    lblGroupInfoCount = new QLabel(tr("count"), this);
    lblGroupInfoCount->setObjectName(QStringLiteral("lblGroupInfoCount"));
    QFont countFont = lblGroupInfoCount->font();
    countFont.setPointSizeF(9);
    lblGroupInfoCount->setFont(countFont);
    hlGroupCount->addWidget(lblGroupInfoCount);
    auto* vlGroupMembersBtn = new QVBoxLayout;
    vlGroupMembersBtn->setSpacing(0);
    vlGroupMembersBtn->addItem(new QSpacerItem(10, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));
    btnGroupInfoShowMembers = new QPushButton(this);
    btnGroupInfoShowMembers->setObjectName(QStringLiteral("btnGroupInfoShowMembers"));
    btnGroupInfoShowMembers->setFixedSize(scaledPixels(10), scaledPixels(5));
    btnGroupInfoShowMembers->setCheckable(true);
    vlGroupMembersBtn->addWidget(btnGroupInfoShowMembers);
    vlGroupMembersBtn->addItem(new QSpacerItem(10, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));
    hlGroupCount->addLayout(vlGroupMembersBtn);
    hlMain->addLayout(hlGroupCount);
    hlMain->addStretch(1);

    setStyleSheet(
        QStringLiteral("#lblGroupInfoName{color:#333333;}#lblGroupInfoCount{color:#999999;}"
                       "#btnGroupInfoShowMembers{border:none;border-image:url(:/images/btn_member_open.png);}"
                       "#btnGroupInfoShowMembers:checked{border-image:url(:/images/btn_member_close.png);}"));
    connect(btnGroupInfoShowMembers, &QPushButton::clicked, this,
        &CWQGroupChatTopInfo::on_btnGroupInfoShowMembers_clicked);
}

void CWQGroupChatTopInfo::setGroupInfo(const QString& name, int count)
{
    CWQLabel::showName(lblGroupInfoName, name);
    lblGroupInfoCount->setText(tr("(") + QString::number(count) + tr("person)"));
}

void CWQGroupChatTopInfo::resetToggle()
{
    btnGroupInfoShowMembers->setChecked(false);
    // Both copies of the state are cleared. If m_checked stayed true, the next click on the strip
    // would flip it to false and report closing instead of opening.
    m_checked = false;
}

// The button has already flipped itself when this runs, so the new state is taken over and not
// inverted again.
void CWQGroupChatTopInfo::on_btnGroupInfoShowMembers_clicked(bool checked)
{
    m_checked = checked;
    emit clicked(checked);
}

void CWQGroupChatTopInfo::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->pos())) {
        m_pressed = true;
        // Accepting the press makes Qt send the matching release here too; presses of other
        // buttons are ignored and go on to the parent.
        event->accept();
        return;
    }
    event->ignore();
}

void CWQGroupChatTopInfo::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        event->ignore();
        return;
    }
    // Cleared before the position test, so a press that is dragged off the strip and released
    // outside leaves nothing behind for a later release.
    m_pressed = false;
    if (!rect().contains(event->pos())) {
        event->ignore();
        return;
    }
    m_checked = !m_checked;
    // setChecked emits no clicked signal, so the button's slot does not run and listeners hear of
    // the change once, from the emit below.
    btnGroupInfoShowMembers->setChecked(m_checked);
    emit clicked(m_checked);
    event->accept();
}

// Only stores the numbers; they take effect at the next resizeEvent.
void CWQGroupChatTopInfo::setPageRoom(int pageWidth, int reserve)
{
    m_pageWidth = pageWidth;
    m_reserve = reserve;
}

void CWQGroupChatTopInfo::resizeEvent(QResizeEvent* event)
{
    CWQWidget::resizeEvent(event);
    const int room = m_pageWidth - m_reserve;
    // Before the first setPageRoom both numbers are 0, so the name's width is left unlimited.
    if (room <= 0)
        return;
    // A page of 800 with a reserve of 300, a count label 50 wide and a button 10 wide at scale 1
    // gives 500 - (50 + 10 + 40) = 400 for the name.
    const int nameWidth
        = room - int(lblGroupInfoCount->width() + btnGroupInfoShowMembers->width() + 40 * g_uiScale);
    if (nameWidth <= 0) {
        qCDebug(lcGroups) << "groupNameMaxlength < 0";
        return;
    }
    lblGroupInfoName->setMaximumWidth(nameWidth);
    lblGroupInfoName->resize(nameWidth, height());
}
