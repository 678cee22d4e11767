// The common bubble builder (text, pictures, voice, files, notice kinds) and the front
// of multimedia messages.
#include "chat/MsgShowWidget.h"

#include "chat/MsgHtml.h"

#include "core/CWQCommon.h"
#include "core/CWQGlobal.h"
#include "core/CWQJsonReader.h"
#include "core/WQ.h"

#include "records/CWQModelUserMessage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A file's caption: the text sent with it, or where that is the file's own name (as clients
// send a file), the name as its card shows it, lookalike dots and length mended alike.
QString captionOf(const CWQModelUserMessage& msg, const QString& description)
{
    const QString name = CWQCommon::leftOfLastComma(msg.attachmentName);
    // Any one of these four cases keeps the description as it came: no attachment, a picture type,
    // an empty name, or a text that differs from the name. Both sides are trimmed, so stray spaces
    // around either do not hide a match.
    if (msg.attachmentResId.isEmpty() || msg.mimeType.contains(QLatin1String("image")) || name.isEmpty()
        || msg.message.trimmed() != name.trimmed())
        return description;
    return MsgHtml::isolate(CWQCommon::safeFileName(name));
}

// Free functions have no tr() of their own, so the class name is given as the translation context.
// A text without a translation comes back unchanged.
QString trView(const char* text)
{
    return QCoreApplication::translate("MsgShowWidget", text);
}

// A direction other than sent or received gives an empty string. Replacing tokens in an empty
// string adds nothing, so the bubble built from it stays empty too.
QString directionTemplate(int direction, const QString& sent, const QString& received)
{
    if (direction == WQ::MESSAGEDIRECTION_SEND)
        return MsgShowWidget::getTemplate(sent);
    if (direction == WQ::MESSAGEDIRECTION_RECEIVE)
        return MsgShowWidget::getTemplate(received);
    return QString();
}

// For example "voice", 2, true and "_noheadname" give "voice_2_noheadname.html"; with noHead false
// the suffix is dropped and the name is "voice_2.html".
QString variant(const char* family, int direction, bool noHead, const char* suffix)
{
    return QStringLiteral("%1_%2%3.html")
        .arg(QLatin1String(family))
        .arg(direction)
        .arg(noHead ? QLatin1String(suffix) : QLatin1String(""));
}

// Both file names are built, but only the one that fits the direction is loaded: the name with 1
// for sent, the name with 2 for received.
QString familyTemplate(const char* family, int direction, bool noHead, const char* suffix)
{
    return directionTemplate(
        direction, variant(family, 1, noHead, suffix), variant(family, 2, noHead, suffix));
}

// Text that is not a JSON object parses to an empty object, and a missing id is neither string nor
// number, so both end as 0. A string id keeps all 64 bits, while a JSON number passes through a
// double, which is exact only up to 2^53.
quint64 noticeId(const QString& extraProp)
{
    const QJsonObject object = QJsonDocument::fromJson(extraProp.toUtf8()).object();
    const QJsonValue id = object.value(QStringLiteral("id"));
    if (id.isString())
        return id.toString().toULongLong();
    return id.isDouble() ? static_cast<quint64>(id.toDouble()) : 0;
}

} // namespace

// Callers fill their own tokens before or after this call. Without a message the id, the send time
// and the sender fall back to 0, 0 and an empty text, so the tokens are still replaced.
void MsgShowWidget::fillHeadTokens(QString& html, const MsgShowItem& item)
{
    const CWQModelUserMessage* msg = item.message;
    html.replace(QLatin1String("@MSGID@"), QString::number(msg ? msg->id : 0));
    html.replace(
        QLatin1String("@time@"), MsgHtml::escape(CWQGlobal::getTimeText(msg ? msg->sendTime : 0, 2)));
    html.replace(QLatin1String("@imgHeadIcon@"), MsgHtml::escape(item.headIconResId));
    html.replace(QLatin1String("@headIcon@"), MsgHtml::escape(MsgHtml::urlForPath(item.headIconPath)));
    // A name of invisible characters alone shows the sender's number, never nothing.
    const QString sender = CWQGlobal::accountNumber(msg ? msg->sender : QString());
    // An empty name stays empty here; the sender's number comes into play only for a name that has
    // characters.
    html.replace(QLatin1String("@name@"),
        MsgHtml::isolate(item.name.isEmpty() ? QString() : CWQGlobal::displayName(item.name, sender)));
}

// The tests run from special to general and the first match wins: notice-like category, notice
// content type, voice, file, then plain text with pictures. The first three return from their own
// branch, while a file only swaps the template and shares the last steps with text.
QString MsgShowWidget::buildCommonMsgHtml(const MsgShowItem& item, bool noHead)
{
    // Stands in for a missing message, so that the code below can read fields without null checks.
    // It is shared by all calls and must stay const.
    static const CWQModelUserMessage blank;
    const CWQModelUserMessage& msg = item.message ? *item.message : blank;
    const int d = msg.direction;
    // Each replace scans the whole html, text put in earlier included. A message that contains
    // "@image@" would otherwise be filled by a later step, so the content goes through tokenFree
    // before it is inserted anywhere.
    const QString description = MsgHtml::tokenFree(item.contentHtml);
    const QString id = QString::number(msg.id);

    if (msg.category == WQ::MESSAGE_CATEGORY_NOTICE || msg.category == WQ::MESSAGE_CATEGORY_ACTIVITY
        || msg.category == WQ::MESSAGE_CATEGORY_VOTE || msg.category == WQ::MESSAGE_CATEGORY_SURVEY
        || msg.category == WQ::MESSAGE_CATEGORY_LOCATION_REPORT) {
        // noHead has no effect in this branch: false is passed in its place and the head tokens
        // are filled in either case.
        QString html = getNoticeTemplate(msg.category, 0, false, d);
        // All five values go into one arg call, which replaces the markers in a single pass.
        // Chained calls would break on encoded text: a domain "a/b" becomes "a%2Fb", and the next
        // arg would take that "%2" for its marker. Message 57 with direction 2 gets the id
        // "notice_57_2".
        const QString link
            = QStringLiteral("id=%1&recordDomain=%2&category=%3&refId=%4&contentType=%5")
                  .arg(QStringLiteral("notice_") + id + QLatin1Char('_') + QString::number(d),
                      QString::fromLatin1(QUrl::toPercentEncoding(msg.recordDomain)),
                      QString::number(msg.category), QString::number(static_cast<quint64>(msg.refId)),
                      QString::number(msg.contentType));
        fillHeadTokens(html, item);
        html.replace(QLatin1String("@link@"), MsgHtml::escape(link));
        return html.replace(QLatin1String("@description@"), description);
    }
    if (msg.contentType == WQ::MESSAGE_CONTENTTYPE_NOTICE) {
        QString html = getNoticeTemplate(msg.category, WQ::MESSAGE_CONTENTTYPE_NOTICE, noHead, d);
        // The id in this link comes from extraProp, while @MSGID@ keeps the message's own id.
        // slotClickedLink reads the contentType given here to pass the click on as a signal
        // instead of opening the activity page.
        const QString link = QStringLiteral("id=%1&recordDomain=%2&contentType=%3&dialogId=%4")
                                 .arg(QStringLiteral("notice_")
                                         + QString::number(static_cast<qint64>(noticeId(msg.extraProp)))
                                         + QLatin1Char('_') + QString::number(d),
                                     QString::fromLatin1(QUrl::toPercentEncoding(msg.recordDomain)),
                                     QString::number(msg.contentType),
                                     QString::fromLatin1(QUrl::toPercentEncoding(msg.dialogId)));
        // Without a head only the id and the time are filled; the icon and name tokens are not
        // touched.
        if (noHead) {
            html.replace(QLatin1String("@MSGID@"), id);
            html.replace(QLatin1String("@time@"), MsgHtml::escape(CWQGlobal::getTimeText(msg.sendTime, 2)));
        } else {
            fillHeadTokens(html, item);
        }
        html.replace(QLatin1String("@link@"), MsgHtml::escape(link));
        return html.replace(QLatin1String("@description@"), description);
    }

    QString images;
    // A single picture is boxed unless the message is a GIF; with two pictures both become
    // thumbnails.
    for (const MsgShowResource& resource : item.resources)
        images += getImageHtml(resource.imageId, resource.path,
            msg.contentType != WQ::MESSAGE_CONTENTTYPE_GIF && item.resources.size() == 1);

    // The text template is the default; the voice and file branches below replace it.
    QString html = familyTemplate("textMsg", d, noHead, "_nohead_noname");
    if (msg.mimeType == QLatin1String("voice")) {
        html = familyTemplate("voice", d, noHead, "_noheadname");
        const QVariantMap extra = item.extra.toMap();
        html.replace(QLatin1String("@content@"), description);
        fillHeadTokens(html, item);
        // The click splits this id at "_" into kind, resource id and direction, and playVoiceClip
        // takes them in that order, so the parts must keep their places.
        html.replace(QLatin1String("@resIdLink@"),
            MsgHtml::queryValue(
                QStringLiteral("voice_") + msg.attachmentResId + QLatin1Char('_') + QString::number(d)));
        html.replace(
            QLatin1String("@resId@"), MsgHtml::escape(MsgHtml::resourceElementId(msg.attachmentResId)));
        html.replace(
            QLatin1String("@duration@"), MsgHtml::escape(extra.value(QStringLiteral("duration")).toString()));
        // When extra has no wavFile the path is empty, and playVoiceClip then decodes the clip
        // before playing it.
        return html.replace(
            QLatin1String("@path@"), MsgHtml::queryValue(extra.value(QStringLiteral("wavFile")).toString()));
    }
    if (!msg.mimeType.contains(QLatin1String("image")) && !msg.attachmentResId.isEmpty()) {
        html = familyTemplate("file", d, noHead, "_noheadname");
        // The size carried by the attachment name comes first; recordSize from the extra data is
        // used only when that gives nothing.
        QString size = MsgHtml::attachmentSizeText(msg.attachmentName);
        if (size.isEmpty())
            size = item.extra.toMap().value(QStringLiteral("recordSize")).toString();
        // The card shows the name the file is saved under, ".bak" of a program's ending included.
        const QString fileName = CWQCommon::safeFileName(CWQCommon::leftOfLastComma(msg.attachmentName));
        const QString cloudMarker = item.extraMap.value(QStringLiteral("send_myDocument")).toString();
        QString progress = MsgHtml::escape(size);
        if (msg.sendingState == WQ::MESSAGE_SEND_STATE_SENDING && cloudMarker.isEmpty()) {
            // The button html brings a token of its own, @fileAttachmentId@, which has to be
            // filled here, before progress passes through tokenFree below.
            progress = MsgHtml::fileButtonLinks(QStringLiteral("downloading"));
            progress.replace(QLatin1String("@fileAttachmentId@"),
                MsgHtml::escape(MsgHtml::resourceElementId(msg.attachmentResId)));
        }
        const QString linkId = QStringLiteral("%1_%2_%3").arg(QStringLiteral("document"), id).arg(d);
        // For a sent file the state depends only on the send_myDocument marker: "exist" without
        // it, "noexist" with it. In other directions it is taken from the extra data and is empty
        // when missing there.
        QString state;
        if (d == WQ::MESSAGEDIRECTION_SEND)
            state = cloudMarker.isEmpty() ? QStringLiteral("exist") : QStringLiteral("noexist");
        else
            state = item.extra.toMap().value(QStringLiteral("state")).toString();
        html.replace(QLatin1String("@buttonLink@"),
            MsgHtml::tokenFree(MsgHtml::fillFileLinks(state, linkId, msg.attachmentResId)));
        html.replace(QLatin1String("@fileName@"), MsgHtml::isolate(fileName));
        html.replace(
            QLatin1String("@fileStyleImg@"), MsgHtml::escape(CWQCommon::fileIconUrlOfName(fileName)));
        html.replace(QLatin1String("@file_style_progressbar@"), MsgHtml::tokenFree(progress));
    }
    // Text and file bubbles meet here. For a file the caption may be the cleaned file name instead
    // of the message text, see captionOf.
    fillHeadTokens(html, item);
    html.replace(QLatin1String("@content@"), captionOf(msg, description));
    return html.replace(QLatin1String("@image@"), MsgHtml::tokenFree(images));
}

// Only a message with the file-saved direction becomes a system line with two links. Everything
// else, a missing message included, goes to buildCommonMsgHtml.
QString MsgShowWidget::buildFileMsgHtml(const MsgShowItem& item, bool noHead)
{
    const CWQModelUserMessage* msg = item.message;
    if (!msg || msg->direction != WQ::MESSAGEDIRECTION_FILE_SAVE)
        return buildCommonMsgHtml(item, noHead);
    const QString id = QString::number(msg->id);
    // The result is finished html, so the ampersand is already written as an entity. The kind
    // "system" has no branch in slotClickedLink, so a click leaves the view as signalClickedLink,
    // with op telling the two links apart.
    auto link = [&](const char* label, const char* op) {
        return QStringLiteral("<a style=\"text-decoration: none; color: #476294;\" "
                              "href=\"custom://?id=system_%1_%2&amp;op=%3\"><b>")
                   .arg(id)
                   .arg(msg->direction)
                   .arg(QLatin1String(op))
            + MsgHtml::escape(trView(label)) + QStringLiteral("</b></a>");
    };
    // Cuts off any folder part, so "in/a.txt" is shown as "a.txt".
    const QString fileName = QFileInfo(CWQCommon::leftOfLastComma(msg->attachmentName)).fileName();
    const QString content = MsgHtml::escape(trView("You have received file")) + QLatin1Char('"')
        + MsgHtml::isolate(fileName) + QStringLiteral("\", ") + link("Open File", "openFile")
        + MsgHtml::escape(trView(" or ")) + link("OpenDir", "openDir");
    QString html = getSystemMsgTemplate();
    html.replace(QLatin1String("@MSGID@"), id);
    html.replace(QLatin1String("@time@"), MsgHtml::escape(CWQGlobal::getTimeText(msg->sendTime, 2)));
    // The content goes in last, so the id and time replacements never scan the file name for
    // tokens.
    return html.replace(QLatin1String("@content@"), content);
}
