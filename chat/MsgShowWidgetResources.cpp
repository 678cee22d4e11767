// Resolving a message's pictures, voice clip, document, card photo and cached previews
// before it is rendered; whatever is not at hand is requested and announced.
#include "chat/MsgShowWidget.h"

#include "chat/MsgHtml.h"
#include "chat/MsgViewServices.h"
#include "chat/MsgVoiceClips.h"

#include "core/CWQCommon.h"
#include "core/CWQGlobal.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQRichMediaBounds.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "core/WQ.h"

#include "records/CWQModelUserMessage.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Stands in for a message picture until its own file is at hand.
const QString kPlaceholder = QStringLiteral("qrc%1").arg(QStringLiteral(":/images/picview_default.png"));

// Text that is no JSON, or holds an array, gives an empty map rather than an error.
QVariantMap jsonObject(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
}

// The counterpart for lists: an object or broken text gives an empty list.
QVariantList jsonArray(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).array().toVariantList();
}

} // namespace

// Fills item from message: extra takes the state for the message's kind, resources its pictures,
// extraMap the isList mark and contentHtml the text. What is missing is requested here and the
// method goes on without waiting, so the item can be rendered at once with placeholders or an
// empty state. A null message leaves the item untouched. requestType is only handed on to the card
// and article requests.
void MsgShowWidget::parseMsgResource(int requestType, MsgShowItem& item, CWQModelUserMessage* message)
{
    if (!message)
        return;
    MsgViewServices* services = MsgViewServices::instance();
    const quint64 uPlatId = CWQPlatformDirectory::instance()->getCurrentPlatId();
    const qulonglong msgId = static_cast<qulonglong>(message->id);
    QVariant state;

    switch (message->contentType) {
    case WQ::MESSAGE_CONTENTTYPE_HTML:
        // An empty cache starts the query and leaves state null; otherwise the cached card is used
        // and nothing is requested.
        if (message->cache.isEmpty())
            services->queryHtmlMicroCard(uPlatId, message->message, msgId, message->dialogId, requestType);
        else
            state = jsonObject(message->cache);
        break;
    case WQ::MESSAGE_CONTENTTYPE_RICHMEDIA:
    case WQ::MESSAGE_CONTENTTYPE_MAIL:
        // A cache kept before the bounds, or not a list, is never replayed: the content is
        // fetched again (the gate refuses an address that failed lately) and kept bounded.
        state = CWQRichMediaBounds::articles(message->cache);
        if (state.toList().isEmpty()) {
            // Back to a null value, so that item.extra does not carry an empty list while the
            // articles are being fetched.
            state = QVariant();
            // The request carries the dialog and request type along with the message id.
            QVariantMap extra;
            extra.insert(QStringLiteral("type"), requestType);
            extra.insert(QStringLiteral("dialogId"), message->dialogId);
            CWQUtil::runAsync(message->contentType, message->message, uPlatId, msgId, extra);
        }
        break;
    case WQ::MESSAGE_CONTENTTYPE_TARNCARD:
    case WQ::MESSAGE_CONTENTTYPE_GROUPCARD: {
        // A card without data leaves state null, and no photo is requested.
        if (message->extraContent.isEmpty())
            break;
        QVariantMap card = jsonObject(message->extraContent);
        const QString photoResId = card.value(QStringLiteral("photoResId")).toString();
        const QString defaultPhoto = message->contentType == WQ::MESSAGE_CONTENTTYPE_TARNCARD
            ? QStringLiteral("qrc%1").arg(QStringLiteral(":/images/chat_persional.png"))
            : QStringLiteral("qrc%1").arg(QStringLiteral(":/images/icon_groupcard.png"));
        // Stays empty when the card names no photo; the card then shows the default picture and
        // nothing is announced.
        QString photoId;
        if (!photoResId.isEmpty()) {
            photoId = CWQCommon::removeResIdSuffix(photoResId) + QStringLiteral("_96");
            CWQUtil::getResPixmap(uPlatId, photoId, nullptr, true, false, QString(), true, true, false);
            emit signalCheckDisplayResId(photoId, msgId);
        }
        // The path is the default picture even when the photo was just requested; photoResId holds
        // the id that was announced for it.
        card.insert(QStringLiteral("photoResPath"), defaultPhoto);
        card.insert(QStringLiteral("photoResId"), photoId);
        state = card;
        break;
    }
    default: {
        if (message->mimeType == QLatin1String("voice")) {
            // A clip that is on disk gets a state with its resId and a request to measure it. One
            // that is not is announced and downloaded, and its state holds no resId, only the
            // direction and sending state added below.
            const QString resId = message->attachmentResId;
            item.extraMap.insert(QStringLiteral("isList"), 0);
            if (services->resFileExists(uPlatId, resId, true)) {
                // Its length comes after; its link decodes it when it is played.
                QVariantMap voice;
                voice.insert(QStringLiteral("resId"), resId);
                voice.insert(QStringLiteral("wavFile"), QString());
                voice.insert(QStringLiteral("duration"), QString());
                state = voice;
                MsgVoiceClips::instance()->request(
                    uPlatId, resId, QString::number(message->direction), MsgVoiceClips::Step::Measure);
            } else {
                emit signalCheckDisplayResId(resId, msgId);
                // Travels with the download and names the message, its direction and its kind.
                QVariantMap back;
                back.insert(QStringLiteral("mimeType"), message->mimeType);
                back.insert(QStringLiteral("msgId"), msgId);
                back.insert(QStringLiteral("resId"), resId);
                back.insert(QStringLiteral("direction"), QString::number(message->direction));
                services->getResource(uPlatId, resId, CWQSettingsGlobal::instance()->getResPath(), true,
                    QVariantMap(), back, true);
            }
        } else if (CWQCommon::isImageMime(message->mimeType)) {
            // Each picture takes the same three steps: request it, announce its id for this
            // message, and list it with the placeholder as its path. The entry therefore exists
            // before the picture has arrived.
            auto addPicture = [&](const QString& imageId, const QString& mimeType, const QString& size) {
                CWQUtil::getResPixmap(uPlatId, imageId, nullptr, true, false, QString(), false, true, false);
                emit signalCheckDisplayResId(imageId, msgId);
                item.resources.append({ imageId, mimeType, kPlaceholder, size });
            };
            if (!message->extraContent.isEmpty()) {
                // The list is cut before the loop, so a message with a very long list starts no
                // more than kMaxMessagePictures requests.
                const QVariantList pictures = jsonArray(message->extraContent).mid(0, kMaxMessagePictures);
                for (const QVariant& entry : pictures) {
                    const QVariantMap picture = entry.toMap();
                    const QString resId = picture.value(QStringLiteral("resourceId")).toString();
                    // An entry without an id is left out of the resources, but it still counts in
                    // pictures.size() below.
                    if (resId.isEmpty())
                        continue;
                    const QString mimeType = picture.value(QStringLiteral("mimeType")).toString();
                    QString imageId = CWQCommon::removeResIdSuffix(resId);
                    // A lone JPEG "a" becomes "a_200"; as one of two entries it becomes "a_96". A
                    // GIF keeps its id without a size ending in both cases.
                    if (mimeType != QLatin1String("image/gif"))
                        imageId += pictures.size() == 1 ? QStringLiteral("_200") : QStringLiteral("_96");
                    addPicture(imageId, mimeType, QStringLiteral("0"));
                }
            } else if (!message->attachmentResId.isEmpty()) {
                // The size is the second comma-separated field: "photo.png,2048" gives "2048", and
                // a name without a comma gives an empty string.
                const QStringList fields = message->attachmentName.split(QLatin1Char(','));
                addPicture(CWQCommon::removeResIdSuffix(message->attachmentResId) + QStringLiteral("_200"),
                    message->mimeType, fields.value(1));
            }
        } else if (!message->attachmentResId.isEmpty()) {
            // Any other attachment is treated as a document, and its state is built whether or not
            // the file is present.
            item.extraMap.insert(QStringLiteral("isList"), 0);
            QVariantMap document;
            document.insert(QStringLiteral("resId"), message->attachmentResId);
            document.insert(QStringLiteral("attachType"), QStringLiteral("document"));
            document.insert(QStringLiteral("msgId"), msgId);
            document.insert(QStringLiteral("name"), message->attachmentName);
            // A text without the size (as some senders write it) leaves the record's to the card.
            if (MsgHtml::attachmentSizeText(message->attachmentName).isEmpty())
                document.insert(QStringLiteral("recordSize"),
                    services->resourceSizeText(uPlatId, message->attachmentResId));
            // Tells the card whether the file is at hand. A missing document is not requested
            // here, unlike a voice clip or a picture.
            document.insert(QStringLiteral("state"),
                services->resFileExists(uPlatId, message->attachmentResId, true) ? QStringLiteral("exist")
                                                                                 : QStringLiteral("noexist"));
            state = document;
        }
        // Runs for voice, pictures, documents and plain text alike. A null state turns into an
        // empty map first, so even a plain text message ends up with its direction and sending
        // state. The cases above leave the switch before this and do not get these two keys.
        if (state.type() != QVariant::List) {
            QVariantMap map = state.toMap();
            map.insert(QStringLiteral("direction"), QString::number(message->direction));
            // A message still being sent is reported as -1, every other state as its own number.
            map.insert(QStringLiteral("sendingState"),
                message->sendingState == WQ::MESSAGE_SEND_STATE_SENDING ? -1 : int(message->sendingState));
            state = map;
        }
        break;
    }
    }
    item.extra = state;

    // A notice without text is given a word for its attachment instead. The order matters, since
    // the document case takes any attachment that is neither voice nor image; with no attachment
    // at all contentHtml keeps its earlier value.
    if (message->contentType == WQ::MESSAGE_CONTENTTYPE_NOTICE && message->message.isEmpty()) {
        auto tr = [](const char* text) { return QCoreApplication::translate("MsgShowWidget", text); };
        if (message->mimeType == QLatin1String("voice"))
            item.contentHtml = MsgHtml::escape(tr("voice"));
        else if (CWQCommon::isImageMime(message->mimeType))
            item.contentHtml = MsgHtml::escape(tr("image"));
        else if (!message->attachmentResId.isEmpty())
            item.contentHtml = MsgHtml::escape(tr("document"));
    } else {
        // A direction control in what another person wrote would reorder the rest of the bubble
        // (a caption reading "exe.pdf" for "fdp.exe").
        item.contentHtml = CWQUtil::textToHtml(CWQGlobal::removeDirectionControls(message->message), false);
    }
    // Depends on the category, not the content type, and has to follow the step above because it
    // puts the icon in front of the finished contentHtml.
    if (message->category == WQ::MESSAGE_CATEGORY_LOCATION_SHARE)
        item.contentHtml
            = QStringLiteral("<img  style='margin-top:-5px;' src='%1'>&nbsp;")
                  .arg(QStringLiteral("qrc%1").arg(QStringLiteral(":/images/location_share.png")))
            + item.contentHtml;
}
