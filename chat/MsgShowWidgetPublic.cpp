// Public-account bubbles: rich-media article lists and public message cards.
#include "chat/MsgShowWidget.h"

#include "chat/MsgHtml.h"
#include "chat/MsgHtmlSanitizer.h"

#include "core/CWQCommon.h"
#include "core/CWQGlobal.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQUtil.h"

#include "records/CWQModelUserMessage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

// Builds the address behind an article: an id made of the message id and direction, the article's
// link and its flag. The three values go in through one arg() call, which fills the markers in a
// single pass; with chained calls, a percent sequence inside an encoded link could be taken for a
// later marker. The ampersands are entities because the result is put into HTML as it is. Missing
// keys give empty strings, and a missing flag gives 0.
QString articleLink(const QVariantMap& article, const QVariantMap& info)
{
    return QStringLiteral("custom://?id=%1&amp;link=%2&amp;flag=%3")
        .arg(MsgHtml::queryValue(QStringLiteral("richmedia_%1_%2")
                                     .arg(info.value(QStringLiteral("msgId")).toString(),
                                         info.value(QStringLiteral("direction")).toString())),
            MsgHtml::queryValue(article.value(QStringLiteral("link")).toString()),
            QString::number(article.value(QStringLiteral("flag")).toInt()));
}

// The img class: the article's resource id and, for a remote picture, the class the
// finished fetch finds.
QString imageClasses(const QString& resId, const QString& remoteClass)
{
    // With resource id "a" and remote class "b" the result is "a b", two classes on one element;
    // escaping covers the joined text.
    return MsgHtml::escape(remoteClass.isEmpty() ? resId : resId + QLatin1Char(' ') + remoteClass);
}

} // namespace

// Without a message the id and the time are both taken as 0, so a bubble still results.
QString MsgShowWidget::buildPublicTextHtml(const MsgShowItem& item)
{
    QString html = getTemplate(QStringLiteral("richTextMsg_2_noheadname.html"));
    html.replace(QLatin1String("@MSGID@"), QString::number(item.message ? item.message->id : 0));
    html.replace(QLatin1String("@time@"),
        MsgHtml::escape(CWQGlobal::getTimeText(item.message ? item.message->sendTime : 0, 2)));
    // The content goes in last, so text in an article that looks like the id or time placeholder
    // is not replaced.
    return html.replace(QLatin1String("@bubble_content_middle@"), getRichMediaContent(item));
}

// Renders a list of articles as one block: the first fills the leading template, and each later
// one adds a smaller part below it in list order. The info map has to hold msgId and direction,
// from which articleLink makes the same id for every article of the message. An empty list gives
// an empty string.
QString MsgShowWidget::buildRichMediaHtml(const QVariantList& articles, const QVariantMap& info)
{
    if (articles.isEmpty())
        return QString();
    const QVariantMap first = articles.first().toMap();
    QString html
        = getTemplate(articles.size() == 1 ? QStringLiteral("richTextMsg_2_noheadname_singleCache.html")
                                           : QStringLiteral("richTextMsg_2_noheadname_cache.html"));
    QString remoteClass;
    // This has to run before imageClasses below, because remoteImage may fill remoteClass as well
    // as return the address to show.
    const QString image = remoteImage(first.value(QStringLiteral("img")).toString(), &remoteClass);
    html.replace(QLatin1String("@title@"), MsgHtml::escape(first.value(QStringLiteral("title")).toString()));
    html.replace(
        QLatin1String("@resId@"), imageClasses(first.value(QStringLiteral("resId")).toString(), remoteClass));
    html.replace(QLatin1String("@image@"), MsgHtml::escape(image));
    html.replace(QLatin1String("@link@"), articleLink(first, info));
    html.replace(QLatin1String("@content@"),
        MsgHtmlSanitizer::isolated(first.value(QStringLiteral("summary")).toString()));
    // The placeholder is cleared so that it does not appear as text in the bubble.
    html.replace(QLatin1String("@singleCacheMsgTime@"), QString());

    for (int i = 1; i < articles.size(); ++i) {
        const QVariantMap article = articles.at(i).toMap();
        const QString address = article.value(QStringLiteral("img")).toString();
        QString part = getTemplate(QStringLiteral("richTextMsg_2_noheadname_extendCache.html"));
        // Both stay empty for an article without a picture, so its part has neither an image
        // element nor a narrowed title.
        QString picture;
        QString titleStyle;
        if (!address.isEmpty()) {
            QString pictureClass;
            const QString source = remoteImage(address, &pictureClass);
            picture
                = QStringLiteral("<div class=\"publicExtendCacheMsgImage\"><img class=\"%1\" width=\"50px\" "
                                 "height=\"50px\" src=\"%2\" /></div>")
                      .arg(imageClasses(article.value(QStringLiteral("resId")).toString(), pictureClass),
                          MsgHtml::escape(source));
            // Keeps the title clear of the 50px picture by ending it 70px from the right.
            titleStyle = QStringLiteral(" style=\"right:70px\"");
        }
        // Escaped like the first article's title: a title is text, whichever place it has.
        const QString title
            = QStringLiteral("<div class=\"publicExtendCacheMsg\"%1>%2</div>")
                  .arg(titleStyle, MsgHtml::escape(article.value(QStringLiteral("title")).toString()));
        part.replace(QLatin1String("@title@"), title);
        part.replace(QLatin1String("@publicExtendCacheMsgImage@"), picture);
        part.replace(QLatin1String("@link@"), articleLink(article, info));
        html += part;
    }
    return html;
}

// Puts fetched articles into a bubble that is already on the page. Anything that is not a list, or
// is an empty one, leaves the bubble as it was. For message 57 the target is the
// bubble_content_middle element under #Root_57, and the articles get the id richmedia_57_2.
void MsgShowWidget::updateRichMediaCache(const QVariant& articles, const QString& msgId)
{
    const QVariantList list = articles.toList();
    if (list.isEmpty())
        return;
    QVariantMap info;
    info.insert(QStringLiteral("msgId"), msgId);
    info.insert(QStringLiteral("direction"), 2);
    setElementHtml(QStringLiteral("#Root_") + msgId, buildRichMediaHtml(list, info),
        QStringLiteral(".bubble_content_middle"));
}

// Renders a card from the JSON in extraContent. A missing message or empty extraContent falls back
// to the common bubble, the one case where noHead matters.
QString MsgShowWidget::buildPublicMsgHtml(const MsgShowItem& item, bool noHead)
{
    const CWQModelUserMessage* msg = item.message;
    if (!msg || msg->extraContent.isEmpty())
        return buildCommonMsgHtml(item, noHead);
    // Text that is not a JSON object yields an empty map, and value() then returns an empty string
    // for each key.
    const QVariantMap detail = QJsonDocument::fromJson(msg->extraContent.toUtf8()).object().toVariantMap();
    auto value = [&detail](const char* key) { return detail.value(QLatin1String(key)).toString(); };
    QString html = getTemplate(QStringLiteral("publicMsg_2_noheadname.html"));
    html.replace(QLatin1String("@MSGID@"), QString::number(msg->id));
    html.replace(QLatin1String("@time@"), MsgHtml::escape(CWQGlobal::getTimeText(msg->sendTime, 2)));
    // The integer goes in first and the encoded address last, so no later arg() call scans the
    // percent sequences of the address.
    html.replace(QLatin1String("@detailUrl@"),
        QStringLiteral("custom://?msgType=%1&amp;url=%2")
            .arg(msg->contentType)
            .arg(MsgHtml::queryValue(value("detailUrl"))));
    html.replace(QLatin1String("@title@"), MsgHtml::isolate(value("title")));

    const QString photoId = CWQCommon::removeResIdSuffix(value("photoResId")) + QStringLiteral("_96");
    // Asks for the photo and announces its id, while the card shows the default picture set below;
    // headIconId puts the same id into the card.
    CWQUtil::getResPixmap(CWQPlatformDirectory::instance()->getCurrentPlatId(), photoId, nullptr, true, false,
        QString(), true, true, false);
    emit signalCheckDisplayResId(photoId, static_cast<qulonglong>(msg->id));

    QString content = value("content");
    // Only the bare lower-case wrapper tags are cut here; what remains still goes through the
    // sanitizer.
    content.remove(QStringLiteral("<html>"));
    content.remove(QStringLiteral("</html>"));
    html.replace(QLatin1String("@headIconId@"), MsgHtml::escape(photoId));
    html.replace(QLatin1String("@headIcon@"), QStringLiteral("qrc:/images/chat_persional.png"));
    html.replace(QLatin1String("@name@"), MsgHtml::isolate(value("name")));
    html.replace(QLatin1String("@position@"), MsgHtml::isolate(value("position")));
    html.replace(QLatin1String("@description@"), MsgHtml::isolate(value("description")));
    return html.replace(QLatin1String("@content@"), MsgHtmlSanitizer::isolated(content));
}
