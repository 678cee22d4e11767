/*
 * Answers what the message views ask, as far as the core layer can: size and presence come from a
 * resource's record in CWQStoreLookup, downloads go to the platform directory and pages to
 * CWQUtil. What needs a higher layer has only the Unwired fallback here, which the seam's slot
 * names.
 */
#include "chat/MsgViewServices.h"

#include "chat/ChatLog.h"
#include "core/CWQCommon.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQStoreLookup.h"
#include "core/CWQUtil.h"
#include "shell/CWQDeamonWidget.h"

#include <QFileInfo>

namespace {

// Answers while the chat subsystem is not installed: nothing deciphered, asked or shown.
class Unwired : public MsgViewServices {
public:
    // Unwired overrides the pure members alone, so sizes, file checks, downloads and pages work
    // through the inherited bodies. Callers must allow for a null player.
    QMediaPlayer* mediaPlayer() override { return nullptr; }
    QVariantMap decryptResFile(quint64, const QString&) override { return QVariantMap(); }
    QVariantMap measureVoiceClip(quint64, const QString&) override { return QVariantMap(); }
    void queryHtmlMicroCard(quint64, const QString&, quint64, const QString&, int) override { }
    void showPictureViewer(const QString&, const QStringList&) override { }
    void showContactCard(const CWQModelMicroCard&) override { }
    void showMessageBox(const QString&) override { }
};

} // namespace

template <>
CWQSeamSlot CWQSeam<MsgViewServices>::s_slot { "MsgViewServices", lcChat,
    &cwqSeamFallback<MsgViewServices, Unwired> };
// Stands after the slot it takes: static objects of one source file are initialised in the order
// of their definitions.
static const CWQSeamList listed(MsgViewServices::s_slot);

QString MsgViewServices::resourceSizeText(quint64 uPlatId, const QString& resId)
{
    // A missing record or field reads as 0 and so gives no text.
    const qint64 size
        = CWQStoreLookup::instance()->getResource(uPlatId, resId).value(QStringLiteral("size")).toLongLong();
    return size > 0 ? CWQCommon::formatFileSize(quint64(size)) : QString();
}

bool MsgViewServices::resFileExists(quint64 uPlatId, const QString& resId, bool checkSize)
{
    // The resource table as core reads it; the resource module adds the deciphered copies.
    const QVariantMap record = CWQStoreLookup::instance()->getResource(uPlatId, resId);
    if (record.isEmpty())
        return false;
    const QFileInfo file(record.value(QStringLiteral("localPath")).toString());
    if (!file.isFile())
        return false;
    // With a recorded size of 2048, a file of 1500 bytes passes only when checkSize is false.
    return !checkSize || file.size() == record.value(QStringLiteral("size")).toLongLong();
}

void MsgViewServices::getResource(quint64 uPlatId, const QString& resId, const QString& folder,
    bool notifyProgress, const QVariantMap& options, const QVariantMap& retMap, bool insertFirst)
{
    CWQPlatformDirectory::instance()->getResource(
        uPlatId, resId, folder, notifyProgress, options, retMap, insertFirst);
}

void MsgViewServices::openWebPage(quint64 uPlatId, int flag, const QString& url)
{
    CWQUtil::openWebPage(uPlatId, flag, url);
}

void MsgViewServices::openActivityPage(
    quint64 uPlatId, const QString& recordDomain, int category, quint64 refId)
{
    CWQUtil::openActivityPage(uPlatId, recordDomain, category, static_cast<qint64>(refId));
}
