/*
 * Builds the row for one conference member and the delegate that supplies such rows to the table.
 * The delegate reads the member record behind an index, creates a row, hands it the name, picture,
 * role and call state, and passes the row's clicks on. The role has to be set before the call
 * state, because the state's look depends on the stored moderator flag. Colours and pictures
 * follow a dynamic "status" property that the style sheet selects on. The row sends no command
 * itself: it reports the kind of click with its index.
 */
#include "groups/CWQConManagerItemWidget.h"

#include "core/CWQSettingsGlobal.h"
#include "records/CWQModelAudioCon.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQLabel.h"
#include "shell/widgets/CWQTableModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

CWQConManagerItemWidget::CWQConManagerItemWidget()
{
    setObjectName(QStringLiteral("CWQConManagerItemWidget"));
    // As wide as its cell: a scroll bar (past eight members) takes its width off the table's.
    setFixedHeight(scaledPixels(44));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, scaledPixels(4), 0, scaledPixels(4));
    row->setSpacing(scaledPixels(8));
    btnConManHeadImage = new CWQButtonResImage(this);
    btnConManHeadImage->setFixedSize(scaledPixels(36), scaledPixels(36));
    btnConManHeadImage->m_defaultPicture = QStringLiteral(":/images/chat_persional.png");
    btnConManHeadImage->setOption(CWQButtonImage::OptDirectDefault, true);
    row->addWidget(btnConManHeadImage);

    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(scaledPixels(4));
    lblConManName = new CWQLabel(this);
    lblConManName->setObjectName(QStringLiteral("lblConManName"));
    lblConManName->m_elideMode = Qt::ElideRight;
    QFont nameFont = lblConManName->font();
    nameFont.setPointSizeF(9.75);
    lblConManName->setFont(nameFont);
    top->addWidget(lblConManName);
    lblConManPostion = new CWQLabel(this);
    lblConManPostion->setObjectName(QStringLiteral("lblConManPostion"));
    QFont markFont = lblConManPostion->font();
    markFont.setPointSizeF(9);
    lblConManPostion->setFont(markFont);
    top->addWidget(lblConManPostion);
    // Takes up the spare width, so the mark stands right behind the name and not at the column's
    // far edge.
    top->addStretch(1);
    column->addLayout(top);
    column->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(scaledPixels(4));
    lblConManStatusFlag = new QLabel(this);
    lblConManStatusFlag->setObjectName(QStringLiteral("lblConManStatusFlag"));
    lblConManStatusFlag->setFixedSize(scaledPixels(16), scaledPixels(16));
    bottom->addWidget(lblConManStatusFlag);
    lblConManStatus = new QLabel(this);
    lblConManStatus->setObjectName(QStringLiteral("lblConManStatus"));
    bottom->addWidget(lblConManStatus);
    bottom->addStretch(1);
    column->addLayout(bottom);
    // The stretch factor gives this column the spare width, which keeps the two buttons at the
    // right edge.
    row->addLayout(column, 1);

    btnConManCallControl = new QPushButton(this);
    btnConManCallControl->setObjectName(QStringLiteral("btnConManCallControl"));
    // At least the designed size, wider where a translation needs it.
    btnConManCallControl->setMinimumSize(scaledPixels(42), scaledPixels(24));
    btnConManCallControl->setFixedHeight(scaledPixels(24));
    row->addWidget(btnConManCallControl);
    btnConManMemControl = new QPushButton(this);
    btnConManMemControl->setObjectName(QStringLiteral("btnConManMemControl"));
    btnConManMemControl->setMinimumSize(scaledPixels(64), scaledPixels(24));
    btnConManMemControl->setFixedHeight(scaledPixels(24));
    row->addWidget(btnConManMemControl);
    QFont small = font();
    small.setPointSizeF(8.25);
    // The list type is spelled out because the elements are pointers to different classes, from
    // which a plain braced list could not deduce one type.
    for (QWidget* widget :
        std::initializer_list<QWidget*> { btnConManCallControl, btnConManMemControl, lblConManStatus })
        widget->setFont(small);

    // The [status="n"] selectors match the property written by setStatus; a rule without one
    // covers 0 and a widget not yet set. For the flag, 0 and 1 choose two pictures and 2 shows
    // none, so switching between 1 and 2 makes it blink.
    setStyleSheet(QStringLiteral(
        "#lblConManName{color:#222222;}#lblConManPostion{color:#cd900a;}#lblConManPostion[status=\"1\"]{"
        "color:#999999;}"
        "#lblConManStatus{color:#999999;}#lblConManStatus[status=\"1\"]{color:#ff5d5c;}"
        "#lblConManStatusFlag{border-image:url(:/images/meeting_jy.png);}"
        "#lblConManStatusFlag[status=\"1\"]{border-image:url(:/images/meeting_sqfy.png);}"
        "#lblConManStatusFlag[status=\"2\"]{border-image:none;}"
        "QPushButton{border:1px solid #476294;color:#476294;background:#ffffff;border-image:none;}"
        "#btnConManMemControl[status=\"1\"]{border:none;color:#ffffff;background:#ff5d5c;border-image:none;"
        "}"));
    lblConManStatusFlag->clear();
    lblConManStatus->clear();
    // Started and stopped by setMemberStatus. Each tick changes the flag once, so a full on and
    // off cycle takes two ticks, one second.
    m_blinkTimer = new QTimer(this);
    m_blinkTimer->setInterval(500);
    connect(m_blinkTimer, &QTimer::timeout, this, &CWQConManagerItemWidget::onTimeOut);
    connect(btnConManCallControl, &QPushButton::clicked, this,
        &CWQConManagerItemWidget::on_btnConManCallControl_clicked);
    connect(btnConManMemControl, &QPushButton::clicked, this,
        &CWQConManagerItemWidget::on_btnConManMemControl_clicked);
}

CWQConManagerItemWidget::~CWQConManagerItemWidget() = default;

bool CWQConManagerItemWidget::isBlinking() const
{
    return m_blinkTimer->isActive();
}

// Property selectors are evaluated when a widget is polished, so after the property changes the
// style has to be taken off and applied again; without that the old colours or picture would stay.
void CWQConManagerItemWidget::setStatus(QWidget* widget, int status)
{
    widget->setProperty("status", status);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// Stores the role that setMemberStatus reads, so it has to run first. Exactly 1 means moderator,
// here and there; another value is treated as an ordinary member.
void CWQConManagerItemWidget::setBaseInfo(
    const QString& name, const QString&, const QString& photoResId, int moderator)
{
    m_isModerator = moderator;
    lblConManName->setMaximumWidth(scaledPixels(moderator == 1 ? 150 : 140));
    lblConManPostion->setText(moderator == 1 ? tr("moderator") : QString());
    CWQLabel::showName(lblConManName, name);
    btnConManHeadImage->setResId(photoResId, QStringLiteral("_96"));
}

// Turns the record's three values into the row's look. Status 3 brings the in-conference controls,
// 2 offers to hang down, 1 offers to call, and other values read as a failed call. For example 3,
// 1, 1 for an ordinary member gives "Remove", a red "Cancel mute", a blinking flag and the red
// text "hang up".
void CWQConManagerItemWidget::setMemberStatus(int status, int muteStatus, int hangs)
{
    m_memberStatus = status;
    setStatus(lblConManPostion, m_isModerator == 1 ? 0 : 1);
    setStatus(lblConManStatus, muteStatus == 1 ? 1 : 0);
    if (muteStatus == 1 && hangs == 1) {
        // Starting from false makes the first tick show the picture of status 1, half a second
        // from now. Calling this again while it blinks restarts the interval.
        m_blinkOn = false;
        m_blinkTimer->start();
    } else {
        m_blinkTimer->stop();
    }
    btnConManMemControl->setVisible(status == 3);
    // Each branch states all three visibilities through this helper, so nothing from an earlier
    // state stays visible when the row is updated.
    const auto show = [this](bool call, bool flag, bool text) {
        btnConManCallControl->setVisible(call);
        lblConManStatusFlag->setVisible(flag);
        lblConManStatus->setVisible(text);
    };
    // Has to be tested before the general case for status 3: a moderator's row offers only
    // "Leave", with no call button and no mute display.
    if (status == 3 && m_isModerator == 1) {
        show(false, false, false);
        btnConManMemControl->setText(tr("Leave"));
        setStatus(btnConManMemControl, 0);
    } else if (status == 3) {
        show(true, muteStatus == 1, muteStatus == 1);
        btnConManCallControl->setText(tr("Remove"));
        setStatus(btnConManMemControl, 1);
        btnConManMemControl->setText(muteStatus == 1 ? tr("Cancel mute") : tr("Mute"));
        if (muteStatus == 1 && hangs == 1) {
            lblConManStatus->setText(tr("hang up"));
        } else if (muteStatus == 1) {
            // A stopped blink can leave the flag at 1 or 2, so the steady mute picture is set
            // again. In the blinking case above, onTimeOut sets the flag.
            setStatus(lblConManStatusFlag, 0);
            lblConManStatus->setText(tr("In mute"));
        }
    } else if (status == 2) {
        show(true, false, true);
        btnConManCallControl->setText(tr("Hang down"));
        lblConManStatus->setText(tr("In a call..."));
    } else if (status == 1) {
        show(true, false, false);
        btnConManCallControl->setText(tr("Call"));
    } else {
        show(true, false, true);
        btnConManCallControl->setText(tr("Call"));
        lblConManStatus->setText(tr("Call failed..."));
    }
}

// Status 2 removes the picture but leaves the label visible, so the text beside it does not jump
// during the blink.
void CWQConManagerItemWidget::onTimeOut()
{
    m_blinkOn = !m_blinkOn;
    setStatus(lblConManStatusFlag, m_blinkOn ? 1 : 2);
}

void CWQConManagerItemWidget::on_btnConManCallControl_clicked()
{
    // The persistent index turns invalid when its row leaves the model; a late click is then
    // dropped.
    if (!m_index.isValid())
        return;
    // Immediate feedback only: the record is not changed, and the next setMemberStatus replaces
    // the text if the state calls for another.
    if (m_memberStatus == 2)
        lblConManStatus->setText(tr("In a hang down..."));
    emit clicked(0, m_index);
}

// The same kind 1 goes out for "Leave", "Mute" and "Cancel mute"; the receiver has to tell them
// apart by the member's record.
void CWQConManagerItemWidget::on_btnConManMemControl_clicked()
{
    if (m_index.isValid())
        emit clicked(1, m_index);
}

CWQConManagerItemDelegate::CWQConManagerItemDelegate(QAbstractItemView* view)
    : CWQAbstractItemDelegate(view)
{
}

// The height equals the fixed height set in the row's constructor; change both together.
QSize CWQConManagerItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(scaledPixels(332), scaledPixels(44));
}

// Gives null for an invalid index or one without a record. The row is created without a parent, so
// the caller has to place and own it.
QWidget* CWQConManagerItemDelegate::createItemWidget(const QModelIndex& index) const
{
    const auto* member = index.isValid() ? CWQTableModel::recordOf<CWQModelAudioConMember>(index) : nullptr;
    if (!member)
        return nullptr;
    auto* row = new CWQConManagerItemWidget;
    row->setIndex(index);
    row->setBaseInfo(member->name, member->position, member->photoResId, member->moderator);
    row->setMemberStatus(member->status, member->muteStatus, member->hangs);
    connect(row, &CWQConManagerItemWidget::clicked, this, &CWQConManagerItemDelegate::onClicked);
    return row;
}

// Passes a row's click on as the delegate's own signal, so a window connects once to the delegate
// and not to each row that is created.
void CWQConManagerItemDelegate::onClicked(int type, QModelIndex index)
{
    if (index.isValid())
        emit clicked(type, index);
}
