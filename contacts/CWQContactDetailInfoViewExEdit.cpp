// Editing the user's own card: edit mode, the new head image, saving what changed and the
// answer to a refused save.
#include "contacts/CWQContactDetailInfoViewEx.h"

#include "contacts/CWQOrgCardResumeSummaryWidget.h"
#include "contacts/CWQOrgCardResumeWidget.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "documents/CWQPhotoSettingDialog.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqOrg.h"
#include "modules/CWQModuleReqResource.h"
#include "records/CWQModelCard.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "store/CWQContactDB.h"

#include <QDebug>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

#include <utility>

namespace {
quint64 platId()
{
    return CWQBuilder::instance()->getCurrentUPlatId();
}

QString compactJson(const QVariant& value)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
}

QVariantList parseArray(const QString& text)
{
    return text.size() > 2 ? QJsonDocument::fromJson(text.toUtf8()).array().toVariantList() : QVariantList();
}

bool entriesDiffer(
    const QVariantList& older, const QVariantList& newer, const QStringList& keys, bool ordered)
{
    if (older.size() != newer.size())
        return true;
    for (int i = 0; i < older.size(); ++i) {
        const QVariantMap a = older.at(i).toMap();
        const QVariantMap b = newer.at(i).toMap();
        for (const QString& key : keys)
            if (a.value(key).toString() != b.value(key).toString())
                return true;
        if (ordered && a.value(QStringLiteral("order")).toInt() != b.value(QStringLiteral("order")).toInt())
            return true;
    }
    return false;
}

} // namespace

void CWQContactDetailInfoViewEx::editContact()
{
    // Saving another person's card would send their head image as the user's own.
    if (!isOwnCard())
        return;
    m_head->m_overlayMode = CWQButtonImage::OverlayEditHead;
    m_head->repaint();
    m_actionGrid->setColumnMinimumWidth(3, scaledPixels(100));
    m_btnSave->show();
    m_btnCancel->show();
    m_btnEdit->hide();
    failureMessageArmed = false;
    // A chosen picture the server does not hold yet is what the next save sends.
    if (!pendingPhotoFile.isEmpty())
        onPhotoEditted(pendingPhotoFile);
    rebuildBody(true);
}

void CWQContactDetailInfoViewEx::leaveEditButtons()
{
    m_head->m_overlayMode = CWQButtonImage::OverlayNone;
    m_head->repaint();
    m_actionGrid->setColumnMinimumWidth(3, 0);
    m_btnSave->hide();
    m_btnCancel->hide();
    m_btnEdit->setVisible(isOwnCard());
}

void CWQContactDetailInfoViewEx::editPhoto()
{
    if (!isOwnCard() || m_btnSave->isHidden())
        return;
    if (!photoDialog) {
        auto* dialog = new CWQPhotoSettingDialog;
        photoDialog = dialog;
        connect(dialog, &QObject::destroyed, this, &CWQContactDetailInfoViewEx::onClosePhotoEditDialog);
        connect(
            dialog, &CWQPhotoSettingDialog::photoEditted, this, &CWQContactDetailInfoViewEx::onPhotoEditted);
    }
    photoDialog->setAttribute(Qt::WA_DeleteOnClose);
    photoDialog->showNormal();
    photoDialog->raise();
}

void CWQContactDetailInfoViewEx::onPhotoEditted(QString photoPath)
{
    pendingPhotoFile = photoPath;
    m_head->clearImage();
    const QPixmap pixmap = CWQUtil::getPixmap(photoPath, false, 0, 0, false);
    if (!pixmap.isNull())
        m_head->setImage(pixmap);
    m_head->repaint();
}

void CWQContactDetailInfoViewEx::onClosePhotoEditDialog()
{
    uploadedPhotoCurrent = false;
    photoDialog = nullptr;
}

void CWQContactDetailInfoViewEx::saveEdit()
{
    if (!isOwnCard() || !isEditing() || !submitCardChanges())
        return;
    failureMessageArmed = true;
    if (!pendingPhotoFile.isEmpty() && m_uploadingPhotoFile.isEmpty()) {
        photoResInfo = CWQModelResourceInfo();
        CWQBuilder::instance()->module<CWQModuleReqResource>()->postResource(
            platId(), pendingPhotoFile, QString(), false, photoResInfo);
        // One upload per chosen picture at a time, and the card names it only once it is on
        // the server: until then the head in use is the stored one.
        if (!photoResInfo.resourceId.isEmpty()) {
            m_uploadingPhotoFile = pendingPhotoFile;
            uploadedPhotoCurrent = false;
        }
    }
    const QString headId = uploadedPhotoCurrent ? photoResInfo.resourceId : m_photoResId;
    leaveEditButtons();
    if (headId != oldPhotoResId || newSign != oldSign)
        sendCardChange(headId);
    CWQModelCard& card = ensureCard();
    card.sign = newSign;
    card.careerList = newCareerList;
    card.educationList = newEducationList;
    card.summary = newSummary;
    rebuildBody(false);
    // A reply that came during the edit predates the save: the card is asked for again, after
    // the changes, so that what the server holds now is shown.
    if (!m_deferredDetail.isEmpty()) {
        m_deferredDetail.clear();
        CWQBuilder::instance()->module<CWQModuleReqOrg>()->getTarnCardDetail(platId(), m_userUniId);
    }
}

bool CWQContactDetailInfoViewEx::submitCardChanges()
{
    CWQOrgCardResumeSummaryWidget* edited = body();
    if (!edited)
        return false;
    const QString check = edited->checkResumeInput();
    if (check != QLatin1String("OK")) {
        CWQAsk::inform(this, check);
        return false;
    }
    CWQModelCard& card = ensureCard();
    newSign = edited->getSign().trimmed();
    oldSign = card.sign;
    oldPhotoResId = card.photoResId;

    QString oldText;
    QVariantList oldPhotos;
    if (!card.summary.isEmpty()) {
        const QJsonObject old = QJsonDocument::fromJson(card.summary.toUtf8()).object();
        oldText = old.value(QStringLiteral("summary")).toString();
        oldPhotos = old.value(QStringLiteral("cardPhotosList")).toArray().toVariantList();
    }
    const QString newText = edited->getSummary();
    const QVariantList newPhotos = edited->getCardPhotoList();
    QVariantList photoList;
    for (const QVariant& photo : newPhotos)
        photoList.append(
            QVariantMap { { QStringLiteral("resourceId"), photo.toMap().value(QStringLiteral("resId")) } });
    oldSummary = card.summary;
    // Written by hand so the keys keep their order: the list, then the text.
    newSummary = QStringLiteral("{\"cardPhotosList\":") + compactJson(photoList)
        + QStringLiteral(",\"summary\":") + compactJson(QVariantList { newText }).mid(1).chopped(1)
        + QLatin1Char('}');
    bool summaryChanged = oldText != newText || oldPhotos.size() != photoList.size();
    for (int i = 0; !summaryChanged && i < oldPhotos.size(); ++i)
        summaryChanged = oldPhotos.at(i).toMap().value(QStringLiteral("resourceId")).toString()
            != photoList.at(i).toMap().value(QStringLiteral("resourceId")).toString();
    if (summaryChanged)
        CWQBuilder::instance()->module<CWQModuleReqOrg>()->modifyCardSummary(
            platId(), newText, photoList, m_saveTag);

    QVariantList careers;
    QVariantList education;
    edited->getResumeWidget()->getResumeData(careers, education);
    oldCareerList = card.careerList;
    oldEducationList = card.educationList;
    newCareerList = compactJson(careers);
    newEducationList = compactJson(education);
    const QStringList dates { QStringLiteral("position"), QStringLiteral("entriedDate"),
        QStringLiteral("leavedDate") };
    const bool resumeChanged = entriesDiffer(parseArray(card.careerList), careers,
                                   QStringList { QStringLiteral("orgName") } + dates, true)
        || entriesDiffer(parseArray(card.educationList), education,
            QStringList { QStringLiteral("eduName") } + dates, false);
    if (resumeChanged)
        CWQBuilder::instance()->module<CWQModuleReqOrg>()->modifyCardResume(
            platId(), careers, education, m_saveTag);
    return true;
}

void CWQContactDetailInfoViewEx::onNotifyResource(
    qulonglong uPlatId, QString resID, int statCode, QVariantMap retData)
{
    if (uPlatId != platId() || resID.isEmpty() || resID != photoResInfo.resourceId
        || m_uploadingPhotoFile.isEmpty())
        return;
    if (statCode != 0) {
        // A failure the resource queue tries again is not the end of the upload.
        if (!retData.value(QStringLiteral("reqKeep")).toBool())
            headUploadFailed();
        return;
    }
    if (retData.value(QStringLiteral("currSize")).toLongLong() != 0
        || retData.value(QStringLiteral("totalSize")).toLongLong() != 0)
        return;
    // A picture chosen while this one was uploading is still to be sent.
    if (pendingPhotoFile == m_uploadingPhotoFile)
        pendingPhotoFile.clear();
    m_uploadingPhotoFile.clear();
    uploadedPhotoCurrent = true;
    // The upload is the user's own head, whoever the card has been showing since the save.
    if (isOwnCard()) {
        m_photoResId = resID;
        m_head->clearImage();
        m_head->setResId(resID, QStringLiteral("_96"));
        m_head->repaint();
    }
    CWQContactDB::updateContactPhoto(platId(), CWQBuilder::instance()->getCurrentUserUniId(), resID);
    sendCardChange(resID);
}

void CWQContactDetailInfoViewEx::headUploadFailed()
{
    // The server keeps the head it had: the card shows that one, and the chosen picture stays
    // for the next save to send again.
    m_uploadingPhotoFile.clear();
    if (isOwnCard()) {
        m_head->clearImage();
        showHeadImage(m_photoResId);
        m_head->repaint();
    }
    CWQAsk::inform(this, tr("The new head image could not be uploaded. Save again to try once more."));
}

void CWQContactDetailInfoViewEx::sendCardChange(const QString& headId)
{
    ++m_cardChangesInFlight;
    CWQBuilder::instance()->module<CWQModuleReqOrg>()->modifyCard(platId(), headId, newSign, m_saveTag);
}

void CWQContactDetailInfoViewEx::cancelEdit()
{
    if (photoDialog) {
        delete photoDialog.data();
        uploadedPhotoCurrent = false;
        photoDialog = nullptr;
    }
    // An upload under way goes on and names the head once done; a picture not sent is dropped,
    // and so is an uploaded one the server refused: the next save sends the head it kept.
    if (m_uploadingPhotoFile.isEmpty())
        pendingPhotoFile.clear();
    if (uploadedPhotoCurrent && photoResInfo.resourceId != m_photoResId)
        uploadedPhotoCurrent = false;
    m_head->clearImage();
    m_head->setResId(m_photoResId, QStringLiteral("_96"));
    leaveEditButtons();
    rebuildBody(false);
    if (!m_deferredDetail.isEmpty())
        applyCardDetail(std::exchange(m_deferredDetail, QVariantMap()));
}

void CWQContactDetailInfoViewEx::handleSaveFailure(WQNR::NOTIFY_TYPE type)
{
    // The head and sign go in two changes (before and after a head's upload): each refusal
    // shows what the server kept at once, behind the box too, and the edit brings back the
    // sign as typed.
    const bool headAndSign = type == WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD;
    if (headAndSign || !failureMessageArmed)
        restoreFailedPart(type);
    if (!failureMessageArmed)
        return;
    failureMessageArmed = false;
    const char* text = type == WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD
        ? "Save personal information failed please try again."
        : type == WQNR::NOTIFY_REFRESH_ORG_MODIFY_CAREER_EDUCATION
        ? "Save education information failed please try again."
        : "Save summary information failed please try again.";
    // Edit mode comes back over the values the user typed, which the card takes back after.
    CWQAsk::inform(this, tr(text), this, [this, type, headAndSign] {
        if (isOwnCard()) {
            editContact();
            if (CWQOrgCardResumeSummaryWidget* edited = headAndSign ? body() : nullptr)
                edited->updateSign(newSign);
        }
        if (!headAndSign)
            restoreFailedPart(type);
    });
}

void CWQContactDetailInfoViewEx::restoreFailedPart(WQNR::NOTIFY_TYPE type)
{
    if (type == WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD)
        CWQContactDB::updateContactPhoto(
            platId(), CWQBuilder::instance()->getCurrentUserUniId(), oldPhotoResId);
    // Another person shown since the save: the record is theirs, only the store is the user's.
    if (!isOwnCard())
        return;
    CWQModelCard& card = ensureCard();
    if (type == WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD) {
        card.photoResId = oldPhotoResId;
        card.sign = oldSign;
        // The head shown once the edit ends, which the upload had made the refused one.
        m_photoResId = oldPhotoResId;
        if (!isEditing()) {
            m_head->clearImage();
            showHeadImage(m_photoResId);
            m_head->repaint();
            rebuildBody(false);
        }
    } else if (type == WQNR::NOTIFY_REFRESH_ORG_MODIFY_CAREER_EDUCATION) {
        card.careerList = oldCareerList;
        card.educationList = oldEducationList;
    } else {
        card.summary = oldSummary;
    }
}
