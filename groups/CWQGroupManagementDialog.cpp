/*
 * Shows a conversation group's settings and lets the user change them, working from a record read
 * out of the local store. loadGroupInfo fills the form, hides what the current user may not touch,
 * and runs again when a change notice arrives, leaving half-typed text in place. Name and
 * introduction each have a label and a hidden edit field; saving copies the fields into m_name and
 * m_introduction, and sendGroupUpdate then writes those into m_group and sends it. A new head
 * picture is uploaded first, and its resource id enters the record after onNotifyResource reports
 * success. Leave and dismiss notices close the dialog.
 */
#include "groups/CWQGroupManagementDialog.h"

#include "groups/CWQGroupFrame.h"
#include "groups/CWQGroupServices.h"
#include "groups/CWQGroupsResources.h"
#include "groups/GroupsLog.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "core/WQ.h"
#include "modules/CWQModuleReqConvGroup.h"
#include "records/CKLModelConvGroup.h"
#include "shell/widgets/CWQAnimate.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQLabel.h"
#include "shell/widgets/CWQRetire.h"
#include "shell/widgets/CWQWidget.h"
#include "store/CKLConvGroupDB.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The object name matters: the style sheet at the end of buildForm picks its line colour by it.
QFrame* hline(QWidget* parent, const QString& name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Plain);
    return frame;
}

// maxWidth is in unscaled units, since scaledPixels is applied here; a caller that passes an
// already scaled width would have it scaled twice.
CWQLabel* infoLabel(QWidget* parent, const QString& name, int maxWidth)
{
    auto* label = new CWQLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setMaximumWidth(scaledPixels(maxWidth));
    label->m_elideMode = Qt::ElideRight;
    return label;
}

} // namespace

// The signals are connected before the first loadGroupInfo, so the text it puts into the
// introduction field passes through the same line and length limits as typed text.
CWQGroupManagementDialog::CWQGroupManagementDialog(const QString& dialogId, QWidget* parent)
    : CWQMovedDialog(parent)
    , m_dialogId(dialogId)
{
    CWQGroupsResources::init();
    buildForm();
    connect(btnEditGroupName, &QPushButton::clicked, this, &CWQGroupManagementDialog::onBtnEditGroupName);
    connect(btnEditGroupIntro, &QPushButton::clicked, this, &CWQGroupManagementDialog::onBtnEditGroupInfo);
    connect(btnGroupSave, &QPushButton::clicked, this, &CWQGroupManagementDialog::onBtnSaveGroupInfo);
    // Slots run in the order they were connected, so the line limit is applied before the length
    // limit.
    connect(
        teGroupIntro, &QTextEdit::textChanged, this, &CWQGroupManagementDialog::on_teGroupIntro_textChanged);
    connect(teGroupIntro, &QTextEdit::textChanged, this, &CWQGroupManagementDialog::onIntroTextChanged);
    connect(btnGroupDelete, &QPushButton::clicked, this, &CWQGroupManagementDialog::onExitGroup);
    // The check boxes use clicked, which Qt emits for the user's action and not for setChecked.
    // With toggled or stateChanged, filling the form in loadGroupInfo would itself send an update.
    connect(chkGroupHiddenMobile, &QCheckBox::clicked, this,
        &CWQGroupManagementDialog::chkGroupHiddenStateChanged);
    connect(chkGroupManage, &QCheckBox::clicked, this, &CWQGroupManagementDialog::chkGroupManageStateChanged);
    connect(btnGroupHeadImage, &QPushButton::clicked, this,
        &CWQGroupManagementDialog::on_btnGroupHeadImage_clicked);
    CWQNotifyCenter* center = CWQNotifyCenter::instance();
    connect(center, &CWQNotifyCenter::notifyRefresh, this, &CWQGroupManagementDialog::onNotifyRefresh);
    connect(center, &CWQNotifyCenter::notifyResource, this, &CWQGroupManagementDialog::onNotifyResource);
    // The close is queued because the constructor is still running and the caller has not had a
    // chance to show the dialog yet; it takes effect once the event loop runs again.
    if (!loadGroupInfo())
        QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);
}

CWQGroupManagementDialog::~CWQGroupManagementDialog()
{
    // The photo dialog deletes itself when closed, and the QPointer is null by then, so this
    // delete does something only while it still exists.
    delete m_photoDialog.data();
}

// Creates the widgets once, in the viewing state: labels visible, edit fields and the save button
// hidden. Nothing here depends on the group; loadGroupInfo supplies the values and so must run
// afterwards.
void CWQGroupManagementDialog::buildForm()
{
    setFixedSize(scaledPixels(572), scaledPixels(502));
    m_lblTitle->setText(tr("Group Management"));
    m_lblTitle->setVisible(true);
    m_btnMin->hide();
    m_btnMax->hide();
    m_frameWidget->setObjectName(QStringLiteral("CWQGroupManagementDialogBk"));
    auto* main = setupGroupFrame(this);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(scaledPixels(20), scaledPixels(6), scaledPixels(20), scaledPixels(14));
    main->addLayout(body, 1);

    auto* saveRow = new QHBoxLayout;
    saveRow->addStretch(1);
    btnGroupSave = new QPushButton(tr("Save Info"), m_frameWidget);
    btnGroupSave->setObjectName(QStringLiteral("btnGroupSave"));
    QFont saveFont = btnGroupSave->font();
    saveFont.setPointSizeF(10.5);
    btnGroupSave->setFont(saveFont);
    btnGroupSave->hide();
    saveRow->addWidget(btnGroupSave);
    body->addLayout(saveRow);

    auto* headRow = new QHBoxLayout;
    headRow->setSpacing(scaledPixels(20));
    btnGroupHeadImage = new CWQButtonResImage(m_frameWidget);
    btnGroupHeadImage->setObjectName(QStringLiteral("btnGroupHeadImage"));
    btnGroupHeadImage->setFixedSize(scaledPixels(80), scaledPixels(80));
    btnGroupHeadImage->m_radius = 1;
    btnGroupHeadImage->m_overlayMode = CWQButtonImage::OverlayEditHead;
    btnGroupHeadImage->setOption(CWQButtonImage::OptDirectDefault, true);
    headRow->addWidget(btnGroupHeadImage);
    auto* info = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(scaledPixels(10));
    QFont big = font();
    big.setPointSizeF(18);
    lblGroupName = infoLabel(m_frameWidget, QStringLiteral("lblGroupName"), 334);
    lblGroupName->setFont(big);
    nameRow->addWidget(lblGroupName);
    leGroupName = new QLineEdit(m_frameWidget);
    leGroupName->setObjectName(QStringLiteral("leGroupName"));
    leGroupName->setFont(big);
    leGroupName->setMinimumWidth(scaledPixels(300));
    leGroupName->setMaximumWidth(scaledPixels(360));
    // A longer name is cut in the field. That is why m_nameAsLoaded is read back from the field,
    // and why an untouched field stands for m_name at saving.
    leGroupName->setMaxLength(30);
    leGroupName->hide();
    nameRow->addWidget(leGroupName);
    btnEditGroupName = new QPushButton(tr("Edit Name"), m_frameWidget);
    btnEditGroupName->setObjectName(QStringLiteral("btnEditGroupName"));
    nameRow->addWidget(btnEditGroupName);
    nameRow->addStretch(1);
    info->addLayout(nameRow);
    auto* creatorRow = new QHBoxLayout;
    auto* lblGroupCreatorStr = new QLabel(tr("Creator:"), m_frameWidget);
    lblGroupCreatorStr->setObjectName(QStringLiteral("lblGroupCreatorStr"));
    creatorRow->addWidget(lblGroupCreatorStr);
    lblGroupCreator = infoLabel(m_frameWidget, QStringLiteral("lblGroupCreator"), 290);
    creatorRow->addWidget(lblGroupCreator);
    creatorRow->addStretch(1);
    info->addLayout(creatorRow);
    headRow->addLayout(info, 1);
    body->addLayout(headRow);

    auto* introRow = new QHBoxLayout;
    introRow->setContentsMargins(0, scaledPixels(10), 0, scaledPixels(10));
    auto* lblGroupIntroStr = new QLabel(tr("Introduction:"), m_frameWidget);
    lblGroupIntroStr->setObjectName(QStringLiteral("lblGroupIntroStr"));
    lblGroupIntroStr->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    introRow->addWidget(lblGroupIntroStr, 0, Qt::AlignTop);
    lblGroupIntro = infoLabel(m_frameWidget, QStringLiteral("lblGroupIntro"), 370);
    lblGroupIntro->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblGroupIntro->setMaximumHeight(scaledPixels(160));
    lblGroupIntro->setWordWrap(true);
    lblGroupIntro->m_wrapMode = 3;
    // The label is limited to the same number of lines that on_teGroupIntro_textChanged enforces
    // in the edit field.
    lblGroupIntro->m_lineLimit = kIntroLines;
    lblGroupIntro->m_limitSet = true;
    introRow->addWidget(lblGroupIntro, 0, Qt::AlignTop);
    teGroupIntro = new QTextEdit(m_frameWidget);
    teGroupIntro->setObjectName(QStringLiteral("teGroupIntro"));
    teGroupIntro->setMinimumSize(scaledPixels(390), scaledPixels(85));
    teGroupIntro->setMaximumHeight(scaledPixels(170));
    // Pasted formatting is dropped, so toPlainText loses nothing that the user could see in the
    // field.
    teGroupIntro->setAcceptRichText(false);
    teGroupIntro->hide();
    introRow->addWidget(teGroupIntro);
    btnEditGroupIntro = new QPushButton(tr("Edit Intro"), m_frameWidget);
    btnEditGroupIntro->setObjectName(QStringLiteral("btnEditGroupIntro"));
    introRow->addSpacing(scaledPixels(10));
    introRow->addWidget(btnEditGroupIntro, 0, Qt::AlignTop);
    introRow->addStretch(1);
    body->addLayout(introRow);

    body->addWidget(hline(m_frameWidget, QStringLiteral("lineGroupSettingMiddle")));
    body->addSpacing(scaledPixels(10));
    chkGroupManage = new QCheckBox(tr("Can add,delete member;exit group,Modify name,Photo"), m_frameWidget);
    chkGroupManage->setObjectName(QStringLiteral("chkGroupManage"));
    body->addWidget(chkGroupManage);
    chkGroupHiddenMobile = new QCheckBox(
        tr("Hidden Member mobile. Only Creator, Manager view mobile information"), m_frameWidget);
    chkGroupHiddenMobile->setObjectName(QStringLiteral("chkGroupHiddenMobile"));
    body->addWidget(chkGroupHiddenMobile);
    body->addStretch(1);
    body->addWidget(hline(m_frameWidget, QStringLiteral("hlineBottom")));
    body->addSpacing(scaledPixels(10));
    // Created without a caption, because loadGroupInfo chooses between dismissing and leaving once
    // the creator is known.
    btnGroupDelete = new QPushButton(m_frameWidget);
    btnGroupDelete->setObjectName(QStringLiteral("btnGroupDelete"));
    btnGroupDelete->setFixedSize(scaledPixels(160), scaledPixels(30));
    body->addWidget(btnGroupDelete, 0, Qt::AlignHCenter);

    // The rules select widgets by object name, so renaming one above without changing it here
    // silently drops its styling.
    setStyleSheet(QStringLiteral(
        "#btnGroupDelete{border-image:url(:/images/btn_exit_nor.png);color:white;}"
        "#btnGroupDelete:pressed{border-image:url(:/images/btn_exit_pre.png);}"
        "#btnGroupDelete:disabled{border-image:url(:/images/btn_exit_dis.png);}"
        "#btnEditGroupName,#btnEditGroupIntro,#btnGroupSave{border:none;background:transparent;color:#5873b3;"
        "}"
        "#lblGroupName,#leGroupName{color:#333333;}"
        "#lblGroupCreatorStr,#lblGroupIntroStr,#lblGroupCreator,#lblGroupIntro,#teGroupIntro{color:#999999;}"
        "QCheckBox{color:#9EA7AF;}#lineGroupSettingMiddle,#hlineBottom{color:#d7d7d7;}"));
}

// Answers false while no group is loaded. In loadGroupInfo it must therefore be asked after
// m_group has been replaced, or it would describe the previous record.
bool CWQGroupManagementDialog::isMultiSend() const
{
    return m_group && (m_group->mode == 1 || m_group->mode == 2);
}

// Returns false before changing anything when the store has no such group; the constructor and
// onNotifyRefresh then close the dialog. It may run many times in the dialog's life.
bool CWQGroupManagementDialog::loadGroupInfo()
{
    CWQGroupServices* services = CWQGroupServices::instance();
    const quint64 uPlatId = services->currentPlatId();
    std::unique_ptr<CKLModelConvGroup> group(CKLConvGroupDB::getGroupInfo(uPlatId, m_dialogId));
    if (!group)
        return false;
    // A change made elsewhere (another manager) leaves what the user is typing here alone;
    // the save sends it, as typed, over the group as it is now.
    const bool nameTyped = leGroupName->text() != m_nameAsLoaded;
    // Both comparisons must come before the fields are refilled. On the first call field and
    // remembered text are both empty, so nothing counts as typed and the fields get the group's
    // values.
    const bool introTyped = teGroupIntro->toPlainText() != m_introAsLoaded;
    m_group = std::move(group);
    const QString self = services->currentUserUniId();
    m_isCreator = m_group->creatorUniId == self;
    m_maintainType = m_group->maintainType;
    // A user who is not a manager never sees the two switches. If the group is also not open to
    // maintenance by everyone, the edit buttons go and the head picture can no longer be clicked;
    // otherwise such a member may still edit name, introduction and picture.
    if (!CKLConvGroupDB::isGroupManager(uPlatId, m_dialogId, self)) {
        if (m_group->maintainType != WQ::GROUP_MAINTAIN_ALL) {
            m_maintainType = WQ::GROUP_MAINTAIN_ADMIN;
            btnGroupHeadImage->setEnabled(false);
            btnGroupHeadImage->m_overlayMode = CWQButtonImage::OverlayNone;
            btnEditGroupIntro->hide();
            btnEditGroupName->hide();
        }
        chkGroupManage->hide();
        chkGroupHiddenMobile->hide();
    }
    btnGroupHeadImage->m_defaultPicture = isMultiSend() ? QStringLiteral(":/images/chat_qunfa_setting.png")
                                                        : QStringLiteral(":/images/chat_group_setting.png");
    m_name = m_group->name;
    m_creatorName = m_group->creatorName;
    m_introduction = m_group->introduction;
    m_photoResId = m_group->photoResId;
    if (!introTyped) {
        teGroupIntro->setPlainText(m_introduction);
        // Read back instead of copying m_introduction, because the limits may have shortened it. A
        // stored text of 200 characters on one line leaves 140 in the field; comparing that with
        // the stored 200 would make an untouched field look edited.
        m_introAsLoaded = teGroupIntro->toPlainText();
    }
    btnGroupHeadImage->setResId(m_photoResId, QStringLiteral("_96"));
    // Shown as every other window shows them; the edit keeps the name as it is, to edit it.
    CWQLabel::showName(lblGroupName, m_name);
    if (!nameTyped) {
        leGroupName->setText(m_name);
        m_nameAsLoaded = leGroupName->text();
    }
    CWQLabel::showName(lblGroupCreator, m_creatorName);
    lblGroupIntro->setText(m_introduction.isEmpty() ? tr("no introduction") : m_introduction);
    fitIntroLabel();
    btnGroupDelete->setText(m_isCreator ? tr("Dismiss Gruop") : tr("Exit Group"));
    // Both boxes are set even when hidden, because sendGroupUpdate reads the group's flags from
    // them. An ordinary member who saves a new name would otherwise send whatever state the boxes
    // happened to have.
    chkGroupManage->setChecked(m_maintainType == WQ::GROUP_MAINTAIN_ALL);
    chkGroupHiddenMobile->setChecked(m_group->privacyFlag == WQ::GROUP_PRIVACY_PRIVATY);
    // Groups of mode 1 or 2 have no switches, even for a manager, and sendGroupUpdate leaves their
    // flags as they were loaded.
    if (isMultiSend()) {
        chkGroupManage->hide();
        chkGroupHiddenMobile->hide();
    }
    return true;
}

// Makes the label as wide as its text on one line, up to 370 scaled pixels, so that the edit
// button sits close to a short introduction. It measures fullText, so it must be called after
// setText.
void CWQGroupManagementDialog::fitIntroLabel()
{
    const int width
        = qMin(lblGroupIntro->fontMetrics().horizontalAdvance(lblGroupIntro->fullText()), scaledPixels(370));
    lblGroupIntro->setFixedWidth(width);
    lblGroupIntro->resize(width, scaledPixels(160));
}

// Swaps the label for the field, which already holds the name. The introduction can be open for
// editing at the same time, as both share one save button.
void CWQGroupManagementDialog::onBtnEditGroupName()
{
    lblGroupName->hide();
    leGroupName->show();
    btnEditGroupName->hide();
    btnGroupSave->show();
    btnGroupSave->raise();
    leGroupName->setFocus();
    // Puts the cursor behind the last character without selecting, so the first key typed adds to
    // the name and does not replace it.
    leGroupName->end(false);
}

void CWQGroupManagementDialog::onBtnEditGroupInfo()
{
    lblGroupIntro->hide();
    teGroupIntro->show();
    btnEditGroupIntro->hide();
    btnGroupSave->show();
    btnGroupSave->raise();
    teGroupIntro->setFocus();
    teGroupIntro->moveCursor(QTextCursor::End);
}

// Keeps the introduction to kIntroLines paragraphs by cutting from the end, wherever the new line
// was typed. m_trimming guards against re-entry, since the removal and the setPlainText below emit
// textChanged again.
void CWQGroupManagementDialog::on_teGroupIntro_textChanged()
{
    if (m_trimming)
        return;
    QTextDocument* document = teGroupIntro->document();
    if (document->blockCount() <= kIntroLines)
        return;
    m_trimming = true;
    const int position = teGroupIntro->textCursor().position();
    QTextCursor cursor(document);
    // The cursor starts in the first line, so seven steps down reach the eighth. With ten short
    // paragraphs, the selection from the end of the eighth to the end of the text takes away the
    // ninth and tenth together with the break before them.
    for (int i = 0; i < kIntroLines - 1; ++i)
        cursor.movePosition(QTextCursor::Down);
    cursor.movePosition(QTextCursor::EndOfLine);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    const QString kept = teGroupIntro->toPlainText();
    // Setting the text anew also clears the undo history, so undo cannot bring the removed lines
    // back. It moves the cursor to the start as well, hence the position saved above and restored
    // below.
    teGroupIntro->setPlainText(kept);
    QTextCursor restored = teGroupIntro->textCursor();
    restored.setPosition(qMin(position, kept.size()));
    teGroupIntro->setTextCursor(restored);
    m_trimming = false;
    // onIntroTextChanged returned at once for the signals sent during the trimming, so the length
    // is checked here on the shortened text, after the flag is down.
    onIntroTextChanged();
}

// Keeps the introduction to kIntroLimit by dropping the excess just before the cursor, which is
// where typed or pasted text has ended up, so the older text around it survives. The length is
// counted in UTF-16 units, so an emoji usually takes two or more.
void CWQGroupManagementDialog::onIntroTextChanged()
{
    if (m_trimming)
        return;
    const QString text = teGroupIntro->toPlainText();
    if (text.size() <= kIntroLimit)
        return;
    m_trimming = true;
    const int excess = text.size() - kIntroLimit;
    const int cursorAt = teGroupIntro->textCursor().position();
    // With 138 characters and ten pasted at position 50, the size is 148, the cursor at 60 and the
    // excess 8. Characters 52 to 59 go, the first two pasted ones stay, and the cursor ends at 52.
    const int start = qMax(0, cursorAt - excess);
    QString kept = text;
    kept.remove(start, cursorAt - start);
    // Reached when fewer characters stand before the cursor than must go. After loading, the
    // cursor is at 0, nothing is removed above, and the end of the text is cut instead.
    if (kept.size() > kIntroLimit)
        kept.truncate(kIntroLimit);
    teGroupIntro->setPlainText(kept);
    QTextCursor cursor = teGroupIntro->textCursor();
    cursor.setPosition(qMin(start, kept.size()));
    teGroupIntro->setTextCursor(cursor);
    m_trimming = false;
}

// Goes back to the labels, then works out the new values and sends them if either differs from the
// current one. Both fields are handled together, whichever edit button was used.
void CWQGroupManagementDialog::onBtnSaveGroupInfo()
{
    btnGroupSave->hide();
    lblGroupName->show();
    lblGroupIntro->show();
    leGroupName->hide();
    teGroupIntro->hide();
    btnEditGroupName->show();
    btnEditGroupIntro->show();
    // A field left as it was filled keeps the group's own value, which the field's limits may
    // have cut (a name of more than 30 characters, an introduction from another client).
    const QString typedName = leGroupName->text();
    const QString name = typedName == m_nameAsLoaded ? m_name : typedName.trimmed();
    // A name of blanks is empty after trimming and ends up here too. The field gets the group's
    // name back and counts as untouched again; nothing is sent, and an introduction typed
    // meanwhile stays in its hidden field.
    if (name.isEmpty()) {
        leGroupName->setText(m_group ? m_group->name : m_name);
        m_nameAsLoaded = leGroupName->text();
        CWQGroupServices::instance()->messageBox(tr("Hint"), tr("Group name can not be empty!"), false, this);
        return;
    }
    CWQLabel::showName(lblGroupName, name);
    const QString typedIntro = teGroupIntro->toPlainText();
    const QString introduction = typedIntro == m_introAsLoaded ? m_introduction : typedIntro;
    lblGroupIntro->setText(introduction.isEmpty() ? tr("no introduction") : introduction);
    fitIntroLabel();
    // Must be worked out before the members are overwritten in the next two lines, or it would
    // always be false.
    const bool changed = name != m_name || introduction != m_introduction;
    m_name = name;
    m_introduction = introduction;
    // Remembers the field's exact text, not the trimmed name. After typing " Team " the name is
    // "Team" while the field keeps the blanks; a second save finds the field unchanged and uses
    // m_name. A later reload may also refill both fields.
    m_nameAsLoaded = typedName;
    m_introAsLoaded = typedIntro;
    if (changed)
        sendGroupUpdate();
}

// Writes the accepted values into m_group and sends the complete record. Fields that the dialog
// does not show travel as the store last gave them, which is why the record is kept and not built
// afresh.
void CWQGroupManagementDialog::sendGroupUpdate()
{
    if (!m_group)
        return;
    // The introduction goes as the user wrote it: only the label shows the placeholder.
    m_group->name = m_name;
    m_group->introduction = m_introduction;
    if (!isMultiSend()) {
        m_group->maintainType
            = chkGroupManage->isChecked() ? WQ::GROUP_MAINTAIN_ALL : WQ::GROUP_MAINTAIN_ADMIN;
        m_group->privacyFlag
            = chkGroupHiddenMobile->isChecked() ? WQ::GROUP_PRIVACY_PRIVATY : WQ::GROUP_PRIVACY_PUBLIC;
    }
    CWQGroupServices* services = CWQGroupServices::instance();
    if (CWQModuleReqConvGroup* module = services->convGroup())
        module->updateConvgroupNew(services->currentPlatId(), m_group->toMap());
}

// The update carries m_name and m_introduction, not the edit fields, so clicking a switch in the
// middle of an edit does not send half-typed text.
void CWQGroupManagementDialog::chkGroupHiddenStateChanged()
{
    sendGroupUpdate();
}

void CWQGroupManagementDialog::chkGroupManageStateChanged()
{
    sendGroupUpdate();
}

// At most one photo dialog exists: an earlier one is deleted before the next is asked for, and a
// null result leaves the dialog as it is.
void CWQGroupManagementDialog::on_btnGroupHeadImage_clicked()
{
    delete m_photoDialog.data();
    QWidget* dialog = CWQGroupServices::instance()->createPhotoEditDialog();
    if (!dialog)
        return;
    m_photoDialog = dialog;
    // The dialog is known here just as a QWidget, so the connection goes by signal name. A changed
    // signature on either side is noticed at run time, not by the compiler.
    connect(dialog, SIGNAL(photoEditted(QString)), this, SLOT(onPhotoEditted(QString)));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
}

// Starts the upload and returns; the group record is untouched until onNotifyResource reports
// success. The head button stays disabled meanwhile, so a second picture cannot be chosen during
// the upload.
void CWQGroupManagementDialog::onPhotoEditted(QString photoPath)
{
    CWQGroupServices* services = CWQGroupServices::instance();
    QString resId;
    if (!services->postResource(services->currentPlatId(), photoPath, &resId)) {
        services->messageBox(tr("Hint"), tr("Failed to upload"), false, this);
        return;
    }
    showUploadBusy(true);
    btnGroupHeadImage->setEnabled(false);
    // This id is how onNotifyResource recognises the answer. The path is kept so that the finished
    // picture can be shown from the local file.
    m_newResId = resId;
    m_photoPath = photoPath;
    m_uploading = true;
    m_uploaded = false;
}

// The animation is created on first use as a child of the head button and then reused. It is
// centred by halving the spare room: 32 pixels wide in an 80 pixel button gives an offset of 24.
void CWQGroupManagementDialog::showUploadBusy(bool show)
{
    if (!m_busy) {
        m_busy = new CWQAnimate(btnGroupHeadImage);
        m_busy->move((btnGroupHeadImage->width() - m_busy->width()) / 2,
            (btnGroupHeadImage->height() - m_busy->height()) / 2);
    }
    m_busy->setVisible(show);
}

void CWQGroupManagementDialog::onNotifyResource(qulonglong uPlatId, QString resID, int statCode, QVariantMap)
{
    CWQGroupServices* services = CWQGroupServices::instance();
    // Notices about other resources also arrive here, so the account, the id and a running upload
    // must all match. Clearing m_uploading next makes a repeated answer for the same id drop out
    // at this test.
    if (uPlatId != services->currentPlatId() || resID.isEmpty() || resID != m_newResId || !m_uploading)
        return;
    m_uploading = false;
    showUploadBusy(false);
    btnGroupHeadImage->setEnabled(true);
    // On failure the record keeps its old picture and the user is offered another try. The id is
    // captured by value, so the retry does not depend on this call's arguments still existing.
    if (statCode != 0) {
        // The dialog goes with its group page, and the box with the dialog.
        services->messageBox(
            tr("Hint"), tr("Failed to upload, if you want to try again?"), true, this,
            [this, resID] { retryUpload(resID); }, {}, tr("retry"));
        return;
    }
    m_uploaded = true;
    btnGroupHeadImage->setLocalImage(m_photoPath);
    saveHeadImage();
}

// Restarts the upload under the same id, so m_photoPath from the first attempt still applies. If
// the request is refused, the button stays enabled and no wait begins.
void CWQGroupManagementDialog::retryUpload(const QString& resId)
{
    CWQGroupServices* services = CWQGroupServices::instance();
    if (!services->retryPostResource(services->currentPlatId(), resId))
        return;
    btnGroupHeadImage->setEnabled(false);
    showUploadBusy(true);
    m_newResId = resId;
    m_uploading = true;
    m_uploaded = false;
}

// Changes the picture alone and sends m_group directly, without sendGroupUpdate, so the switches
// are not read. An id equal to the current one sends nothing.
void CWQGroupManagementDialog::saveHeadImage()
{
    if (!m_uploaded || m_newResId == m_photoResId || !m_group)
        return;
    m_group->photoResId = m_newResId;
    m_photoResId = m_newResId;
    CWQGroupServices* services = CWQGroupServices::instance();
    if (CWQModuleReqConvGroup* module = services->convGroup())
        module->updateConvgroupNew(services->currentPlatId(), m_group->toMap());
}

void CWQGroupManagementDialog::onExitGroup()
{
    const QString question
        = m_isCreator ? tr("Are you sure to dismiss the group?") : tr("Are you sure to exit the group?");
    // The answer handler reads m_isCreator when the user confirms, not when the question is put.
    // It closes the dialog without waiting for the server's reply.
    CWQGroupServices::instance()->messageBox(tr("Hint"), question, true, this, [this] {
        CWQGroupServices* services = CWQGroupServices::instance();
        if (CWQModuleReqConvGroup* module = services->convGroup()) {
            if (m_isCreator)
                module->dismissConvGroup(services->currentPlatId(), m_dialogId);
            else
                module->exitConvGroup(services->currentPlatId(), m_dialogId);
        }
        close();
    });
}

void CWQGroupManagementDialog::onNotifyRefresh(
    qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString&, const QVariantMap& retData)
{
    // Notices of failure, of another account or of another conversation are ignored, as is one
    // without data.
    if (uPlatId != CWQGroupServices::instance()->currentPlatId() || statCode != 0 || retData.isEmpty()
        || retData.value(QStringLiteral("dialogId")).toString() != m_dialogId)
        return;
    // The push may come while the user drags words out of the introduction.
    switch (type) {
    // The new state is read from the store, not from the notice. If the group is no longer there,
    // the dialog closes as it does after leaving.
    case WQNR::NOTIFY_REFRESH_CONVGROUP_NOTIFY_MODIFY:
        if (!loadGroupInfo())
            CWQRetire::close(this);
        break;
    case WQNR::NOTIFY_REFRESH_CONVGROUP_EXIT:
    case WQNR::NOTIFY_REFRESH_CONVGROUP_NOTIFY_EXIT:
    case WQNR::NOTIFY_REFRESH_CONVGROUP_DISMISS:
        CWQRetire::close(this);
        break;
    default:
        break;
    }
}
