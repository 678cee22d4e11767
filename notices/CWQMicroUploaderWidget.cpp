/*
 * Shows one attachment slot that lets the user pick a file, uploads it through the resource module
 * and displays progress, failure or the finished file's name. A picked path goes to startUpload,
 * which fills m_resInfo and hands the file to the module; from then on notifyResource signals
 * drive the display through onNotifyResource, matched by the record's resource id. m_uploadState
 * decides which controls are visible, and setState is the place that changes both together. The
 * slot owns the record from the start of an upload until clearSlot drops it or a later upload or
 * retry replaces it.
 */
#include "notices/CWQMicroUploaderWidget.h"

#include "notices/CWQNoticeBox.h"
#include "notices/CWQNoticeServices.h"
#include "notices/NoticesLog.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqResource.h"
#include "records/CWQModelResourceInfo.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/widgets/CWQLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Can return null; startUpload and the retry handler both check for that before they use the
// module.
CWQModuleReqResource* resources()
{
    return CWQBuilder::instance()->module<CWQModuleReqResource>();
}

} // namespace

CWQMicroUploaderWidget::CWQMicroUploaderWidget(QWidget* parent)
    : CWQWidget(parent)
{
    // The form comes first, because the texts, setPercent and setState below all use the widgets
    // it creates.
    buildForm();
    setFixedWidth(scaledPixels(380));
    btnMicUploader->setText(tr("Add attachment"));
    lblUploadFail->setText(tr("Upload Failed!"));
    btnUploadRetry->setText(tr("Retry"));
    btnUploadCancel->setText(tr("Cancel"));
    btnUploadFileDelete->setText(tr("Delete"));
    setPercent(0);
    setState(Empty);
    // The signal comes from the shared notify center and is not limited to this slot, so
    // onNotifyResource has to filter by platform and resource id.
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, this,
        &CWQMicroUploaderWidget::onNotifyResource);
}

// The transfer of a slot destroyed mid-upload goes on: the file may still be sent by another
// slot's retry, and the module owns the task.
CWQMicroUploaderWidget::~CWQMicroUploaderWidget() = default;

void CWQMicroUploaderWidget::buildForm()
{
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    auto* vlMain = new QHBoxLayout;
    verticalLayout->addLayout(vlMain);
    lblImgUploader = new QLabel(this);
    lblImgUploader->setObjectName(QStringLiteral("lblImgUploader"));
    lblImgUploader->setFixedSize(scaledPixels(14), scaledPixels(14));
    vlMain->addWidget(lblImgUploader);
    auto* horizontalLayout_3 = new QHBoxLayout;
    horizontalLayout_3->setSpacing(6);
    vlMain->addLayout(horizontalLayout_3);
    // Returns the pointer with the type it was given, so creating, naming, setting the font and
    // assigning to the member fit in one statement.
    auto make = [this](auto* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        widget->setFont(CWQNoticeBox::pointFont(10.5));
        return widget;
    };
    btnMicUploader = make(new QPushButton(this), "btnMicUploader");
    btnMicUploader->setCursor(Qt::PointingHandCursor);
    lblUploaderPercent = make(new QLabel(this), "lblUploaderPercent");
    horizontalLayout_3->addWidget(btnMicUploader);
    horizontalLayout_3->addWidget(lblUploaderPercent);
    auto* horizontalLayout = new QHBoxLayout;
    horizontalLayout->setSpacing(14);
    lblUploadFail = make(new QLabel(this), "lblUploadFail");
    btnUploadRetry = make(new QPushButton(this), "btnUploadRetry");
    btnUploadCancel = make(new QPushButton(this), "btnUploadCancel");
    horizontalLayout->addWidget(lblUploadFail);
    horizontalLayout->addWidget(btnUploadRetry);
    horizontalLayout->addWidget(btnUploadCancel);
    horizontalLayout_3->addLayout(horizontalLayout);
    auto* horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setSpacing(10);
    lblUploadFileName = make(new CWQLabel(this), "lblUploadFileName");
    lblUploadFileName->setMaximumWidth(scaledPixels(250));
    lblUploadFileName->m_elideMode = Qt::ElideRight;
    lblUploadFileName->m_lineLimit = 1;
    lblUploadFileName->m_limitSet = true;
    btnUploadFileDelete = make(new QPushButton(this), "btnUploadFileDelete");
    horizontalLayout_2->addWidget(lblUploadFileName);
    horizontalLayout_2->addWidget(btnUploadFileDelete);
    horizontalLayout_3->addLayout(horizontalLayout_2);
    horizontalLayout_3->addStretch(1);
    for (QPushButton* button : { btnMicUploader, btnUploadRetry, btnUploadCancel, btnUploadFileDelete })
        button->setFlat(true);
    connect(btnMicUploader, &QPushButton::clicked, this, &CWQMicroUploaderWidget::on_btnMicUploader_clicked);
    connect(btnUploadRetry, &QPushButton::clicked, this, &CWQMicroUploaderWidget::on_btnUploadRetry_clicked);
    connect(
        btnUploadCancel, &QPushButton::clicked, this, &CWQMicroUploaderWidget::on_btnUploadCancel_clicked);
    connect(btnUploadFileDelete, &QPushButton::clicked, this,
        &CWQMicroUploaderWidget::on_btnUploadFileDelete_clicked);
}

// Each control belongs to exactly one state: the add button to Empty, the percentage to Uploading,
// the failure text with Retry and Cancel to Failed, the file name with Delete to Uploaded. A new
// control has to be added here, or it stays visible in all states.
void CWQMicroUploaderWidget::setState(int state)
{
    m_uploadState = state;
    btnMicUploader->setVisible(state == Empty);
    lblUploaderPercent->setVisible(state == Uploading);
    for (QWidget* widget : std::initializer_list<QWidget*> { lblUploadFail, btnUploadRetry, btnUploadCancel })
        widget->setVisible(state == Failed);
    lblUploadFileName->setVisible(state == Uploaded);
    btnUploadFileDelete->setVisible(state == Uploaded);
}

// Zero is shown as connecting, not as a percentage. As the caller rounds down, a transfer below
// one percent, such as 500 of 100000 bytes, still shows the connecting text.
void CWQMicroUploaderWidget::setPercent(int percent)
{
    m_uploadPercent = percent;
    lblUploaderPercent->setText(percent == 0
            ? tr("Connnecting...")
            : tr("Uploading...(") + QString::number(percent) + QStringLiteral("%)"));
}

void CWQMicroUploaderWidget::on_btnMicUploader_clicked()
{
    CWQDeamonWidget::instance()->getOpenFilePath(window(), 0, this, [this](const QString& path) {
        if (!path.trimmed().isEmpty())
            startUpload(path);
    });
}

void CWQMicroUploaderWidget::startUpload(const QString& path)
{
    QString file = QUrl(path).toLocalFile();
    if (file.isEmpty())
        file = path;
    if (file.isEmpty())
        return;
    CWQModuleReqResource* module = resources();
    if (!module)
        return;
    // postResource fills this record through the reference; its size and resourceId are checked
    // right after the call, and the id later picks out the notifications meant for this slot.
    m_resInfo = std::make_unique<CWQModelResourceInfo>();
    module->postResource(CWQBuilder::instance()->getCurrentUPlatId(), file, QString(), true, *m_resInfo);
    // The module uploads only 1 .. 104857599 bytes; anything else is refused here, so the slot
    // never waits for progress that cannot come.
    const qint64 size = m_resInfo->size;
    if (!CWQModuleReqResource::isUploadableSize(size) || m_resInfo->resourceId.isEmpty()) {
        m_resInfo.reset();
        setState(Empty);
        CWQNoticeServices::instance()->messageBox(this,
            size < 1 ? tr("The file size should not be 0 byte.!")
                     : tr("The file size should not beyond 100MB.!"),
            false);
        return;
    }
    setPercent(0);
    setState(Uploading);
    // The receiver gets a pointer to a record the slot still owns. It is valid only until
    // m_resInfo is reset or replaced, so a receiver that needs the data for longer must copy it.
    emit selected(m_resInfo.get());
}

void CWQMicroUploaderWidget::onNotifyResource(
    qulonglong uPlatId, const QString& resID, int statCode, const QVariantMap& retData)
{
    if (!m_resInfo || uPlatId != CWQBuilder::instance()->getCurrentUPlatId()
        || resID != m_resInfo->resourceId)
        return;
    if (statCode != 0) {
        // An error counts only while the slot is uploading, so a late one does not turn a finished
        // upload into a failed one.
        if (m_uploadState == Uploading)
            setState(Failed);
        return;
    }
    quint64 currSize = retData.value(QStringLiteral("currSize")).toULongLong();
    const quint64 totalSize = retData.value(QStringLiteral("totalSize")).toULongLong();
    // A non-zero currSize is a progress report: 30 of 120 bytes sets 25 percent and returns. At
    // 120 of 120 the slot shows 100 percent but stays in Uploading until the final notification.
    // If totalSize is 0, the clamp makes currSize 0 too, so nothing is divided and the code goes
    // on to the completion check.
    if (currSize != 0) {
        currSize = qMin(currSize, totalSize);
        if (totalSize != 0)
            setPercent(static_cast<int>(currSize * 100 / totalSize));
        if (currSize != 0 || totalSize != 0)
            return;
    }
    // Completion is recognised by a non-empty localPath; a notification with no progress and no
    // path changes nothing.
    if (retData.value(QStringLiteral("localPath")).toString().isEmpty())
        return;
    setState(Uploaded);
    lblUploadFileName->setText(m_resInfo->fileName);
}

void CWQMicroUploaderWidget::on_btnUploadRetry_clicked()
{
    CWQModuleReqResource* module = resources();
    const QString resId = m_resInfo ? m_resInfo->resourceId : QString();
    // The returned record belongs to this slot: it is either deleted below or moved into
    // m_resInfo. Without a module it is null and takes the failure branch.
    CWQModelResourceInfo* record = module
        ? module->retryPostResource(CWQBuilder::instance()->getCurrentUPlatId(), resId, true)
        : nullptr;
    // No stored record, no local file or a size the module does not upload: nothing was
    // queued, so the slot shows the failure again instead of waiting.
    if (!record || !CWQModuleReqResource::isUploadableSize(record->size)) {
        qCDebug(lcNotices) << "retry queued nothing for" << resId;
        delete record;
        // m_resInfo is left untouched here, so the next click on Retry can use the same resource
        // id.
        setState(Failed);
        return;
    }
    // Frees the previous record and takes the new one, whose resourceId the following
    // notifications are compared with.
    m_resInfo.reset(record);
    setPercent(0);
    setState(Uploading);
}

// Dropping the record makes onNotifyResource ignore whatever still arrives for that resource; the
// module itself is not told. The removed signal goes out last, so its receivers find the slot
// already empty.
void CWQMicroUploaderWidget::clearSlot()
{
    setState(Empty);
    m_resInfo.reset();
    emit removed();
}

// Cancel is visible only after a failure and Delete only after a finished upload, so in both cases
// emptying the slot is enough.
void CWQMicroUploaderWidget::on_btnUploadCancel_clicked()
{
    clearSlot();
}

void CWQMicroUploaderWidget::on_btnUploadFileDelete_clicked()
{
    clearSlot();
}
