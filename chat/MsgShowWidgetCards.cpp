// Link, mail and card bubbles, and the refills of previews that arrive later.
#include "chat/MsgShowWidget.h"

#include "chat/MsgHtml.h"

#include "core/CWQCommon.h"
#include "core/CWQGlobal.h"
#include "core/CWQUtil.h"
#include "core/WQ.h"

#include "records/CWQModelUserMessage.h"

#include <QCoreApplication>
#include <QUrl>

namespace {

QString trView(const char* text)
{
    return QCoreApplication::translate("MsgShowWidget", text);
}

// The direction goes into the file name as a number, so it is checked first. "vokCard", 2, true
// and "_nohn" give "vokCard_2_nohn.html". Any other direction yields an empty string, and the card
// built from it stays empty.
QString cardTemplate(const char* family, int direction, bool noHead, const char* suffix)
{
    if (direction != WQ::MESSAGEDIRECTION_SEND && direction != WQ::MESSAGEDIRECTION_RECEIVE)
        return QString();
    return MsgShowWidget::getTemplate(QStringLiteral("%1_%2%3.html")
                                          .arg(QLatin1String(family))
                                          .arg(direction)
                                          .arg(noHead ? QLatin1String(suffix) : QLatin1String("")));
}

// A missing key gives an empty text. Trimming makes a value of spaces alone count as empty too,
// which the callers' isEmpty checks rely on.
QString text(const QVariantMap& map, const char* key)
{
    return map.value(QLatin1String(key)).toString().trimmed();
}

// The id joins kind, message id and direction, so a "tarncard" for message 57 with direction 2
// reads "tarncard_57_2"; slotClickedLink splits it again and takes the second field as the message
// id. The result is inserted without further escaping, hence the entity for the ampersand. Both
// encoded values go into one arg call, so a percent sign in the first is not taken for a marker.
QString cardLink(const char* kind, const CWQModelUserMessage& msg, const QString& userId)
{
    return QStringLiteral("custom://?id=%1&amp;uunid=%2")
        .arg(MsgHtml::queryValue(
                 QStringLiteral("%1_%2_%3").arg(QLatin1String(kind)).arg(msg.id).arg(msg.direction)),
            MsgHtml::queryValue(userId));
}

} // namespace

// While there is no preview the bubble shows the message's own text. updateLinkCache can put the
// preview in later, built by the same buildLinkCacheHtml, so both ways give the same card.
QString MsgShowWidget::buildLinkMsgHtml(const MsgShowItem& item, bool noHead)
{
    QString html = cardTemplate("linkMsg", item.message ? item.message->direction : 0, noHead, "_noheadname");
    fillHeadTokens(html, item);
    const QVariantMap preview = item.extra.toMap();
    return html.replace(QLatin1String("@link_style_content@"),
        preview.isEmpty() ? MsgHtml::tokenFree(item.contentHtml) : buildLinkCacheHtml(preview));
}

QString MsgShowWidget::buildLinkCacheHtml(const QVariant& previewValue)
{
    const QVariantMap preview = previewValue.toMap();
    QString html = getTemplate(QStringLiteral("linkMsg_cache.html"));
    const QString image = text(preview, "img");
    QString imageClass;
    // remoteImage receives imageClass by pointer, so this must run before the class is written
    // into the html. A preview without a picture uses the built-in icon and leaves the class
    // empty.
    const QString source
        = image.isEmpty() ? QStringLiteral("qrc:/images/icon_html_win.png") : remoteImage(image, &imageClass);
    html.replace(QLatin1String("@linkImageId@"), MsgHtml::escape(imageClass));
    html.replace(QLatin1String("@linkImage@"), MsgHtml::escape(source));
    html.replace(QLatin1String("@httpName@"), MsgHtml::isolate(text(preview, "title")));
    // The link is handed over as it came, untrimmed and unescaped; webHref makes the attribute
    // value from it.
    html.replace(QLatin1String("@link@"), MsgHtml::webHref(preview.value(QStringLiteral("link")).toString()));
    return html.replace(QLatin1String("@description@"), MsgHtml::escape(text(preview, "summary")));
}

// Replaces the .httpContent part of the bubble that has this message id, so the head around it is
// kept.
void MsgShowWidget::updateLinkCache(const QVariant& preview, const QString& msgId)
{
    setElementHtml(
        QStringLiteral("#Root_") + msgId, buildLinkCacheHtml(preview), QStringLiteral(".httpContent"));
}

// Mail has one template for all directions and no headless form. The message id fills both @MSGID@
// and @resId@.
QString MsgShowWidget::buildMailMsgHtml(const MsgShowItem& item)
{
    QString html = getTemplate(QStringLiteral("mail.html"));
    const QString id = QString::number(item.message ? item.message->id : 0);
    html.replace(QLatin1String("@MSGID@"), id);
    html.replace(QLatin1String("@time@"),
        MsgHtml::escape(CWQGlobal::getTimeText(item.message ? item.message->sendTime : 0, 2)));
    html.replace(QLatin1String("@resId@"), id);
    const QVariantList mails = item.extra.toList();
    // No mail data yet: the message's own content fills the place until updateMailCache brings the
    // mail.
    if (mails.isEmpty())
        return html.replace(QLatin1String("@cacheContent@"), MsgHtml::tokenFree(item.contentHtml));
    // Only the first mail of the list is shown. The map is a copy, and the message id and
    // direction are added to it because buildMailCacheHtml reads them from there to form the link;
    // values already under these keys are replaced.
    QVariantMap mail = mails.first().toMap();
    mail.insert(QStringLiteral("msgId"), item.message ? item.message->id : 0);
    mail.insert(QStringLiteral("direction"), item.message ? item.message->direction : 0);
    return html.replace(QLatin1String("@cacheContent@"), buildMailCacheHtml(mail));
}

QString MsgShowWidget::buildMailCacheHtml(const QVariant& mailValue)
{
    const QVariantMap mail = mailValue.toMap();
    QString html = getTemplate(QStringLiteral("mail_cache.html"));
    html.replace(QLatin1String("@title@"), MsgHtml::isolate(text(mail, "title")));
    // The inner id reads "mail_57_2" for message 57 with direction 2. The mail's web address
    // travels as the link parameter, which slotClickedLink reads back and opens.
    const QString link
        = QStringLiteral("custom://?id=%1&amp;link=%2")
              .arg(MsgHtml::queryValue(QStringLiteral("mail_%1_%2")
                                           .arg(mail.value(QStringLiteral("msgId")).toString(),
                                               mail.value(QStringLiteral("direction")).toString())),
                  MsgHtml::queryValue(mail.value(QStringLiteral("link")).toString()));
    html.replace(QLatin1String("@link@"), link);
    html.replace(
        QLatin1String("@mailFrom@"), MsgHtml::isolate(mail.value(QStringLiteral("mailFrom")).toString()));
    html.replace(QLatin1String("@textTime@"), MsgHtml::escape(mail.value(QStringLiteral("time")).toString()));
    // Escaping has to come before the line breaks are turned into tags, or the tags themselves
    // would be escaped and shown as text.
    return html.replace(QLatin1String("@mainText@"),
        CWQUtil::newlineToBr(MsgHtml::escape(mail.value(QStringLiteral("mainText")).toString())));
}

void MsgShowWidget::updateMailCache(const QVariant& mails, const QString& msgId)
{
    const QVariantList list = mails.toList();
    // An empty list leaves the bubble as it is instead of overwriting it with an empty mail.
    if (list.isEmpty())
        return;
    QVariantMap mail = list.first().toMap();
    mail.insert(QStringLiteral("msgId"), msgId);
    // Only the message id is passed in, so the direction is a fixed 2 here, unlike in
    // buildMailMsgHtml, which takes it from the message.
    mail.insert(QStringLiteral("direction"), 2);
    setElementHtml(QStringLiteral("#mail_") + msgId, buildMailCacheHtml(mail), QString());
}

// Works like buildTarnCardHtml, with the difference that the link names the message's sender, not
// an id from the card data. Missing card data leaves the name and picture values empty, but the
// card is still built.
QString MsgShowWidget::buildGroupCardHtml(const MsgShowItem& item, bool noHead)
{
    static const CWQModelUserMessage blank;
    const CWQModelUserMessage& msg = item.message ? *item.message : blank;
    QString html = cardTemplate("groupCard", msg.direction, noHead, "_nohn");
    fillHeadTokens(html, item);
    html.replace(QLatin1String("@link@"), cardLink("groupcard", msg, msg.sender));
    html.replace(QLatin1String("@title@"), MsgHtml::escape(trView("groupCard")));
    const QVariantMap card = item.extra.toMap();
    const QString introduction = card.value(QStringLiteral("introduction")).toString();
    html.replace(QLatin1String("@tarnImage@"),
        MsgHtml::escape(MsgHtml::urlForPath(card.value(QStringLiteral("photoResPath")).toString())));
    html.replace(
        QLatin1String("@tarnImageId@"), MsgHtml::escape(card.value(QStringLiteral("photoResId")).toString()));
    html.replace(QLatin1String("@tarnName@"), MsgHtml::isolate(text(card, "qunName")));
    // A group without an introduction shows a translated "No summary"; otherwise the translated
    // label is followed by the introduction.
    return html.replace(QLatin1String("@tarnDepartmentPosition@"),
        introduction.isEmpty() ? MsgHtml::escape(trView("No summary"))
                               : MsgHtml::escape(trView("group intro:")) + MsgHtml::isolate(introduction));
}

// The card data comes from item.extra, while the link carries the message id, with which
// openTarnCard finds the message again on a click.
QString MsgShowWidget::buildTarnCardHtml(const MsgShowItem& item, bool noHead)
{
    static const CWQModelUserMessage blank;
    const CWQModelUserMessage& msg = item.message ? *item.message : blank;
    QString html = cardTemplate("vokCard", msg.direction, noHead, "_nohn");
    fillHeadTokens(html, item);
    const QVariantMap card = item.extra.toMap();
    const QString organisation = text(card, "orgName");
    // The organisation has a line of its own below, so its name is taken off the front of the
    // branch path and not shown twice.
    const QString department = CWQCommon::removePrefix(text(card, "branchPath"), organisation);
    const QString position = card.value(QStringLiteral("position")).toString();
    // "Sales" and "Clerk" give "Sales Clerk"; without a department the position stands alone, with
    // no leading space.
    const QString line = department.isEmpty() ? position : department + QLatin1Char(' ') + position;
    html.replace(QLatin1String("@link@"),
        cardLink("tarncard", msg, card.value(QStringLiteral("userUniId")).toString()));
    html.replace(QLatin1String("@title@"), MsgHtml::escape(trView("vokCard")));
    html.replace(QLatin1String("@tarnImage@"),
        MsgHtml::escape(MsgHtml::urlForPath(card.value(QStringLiteral("photoResPath")).toString())));
    html.replace(
        QLatin1String("@tarnImageId@"), MsgHtml::escape(card.value(QStringLiteral("photoResId")).toString()));
    html.replace(QLatin1String("@tarnName@"), MsgHtml::isolate(text(card, "name")));
    html.replace(QLatin1String("@tarnDepartmentPosition@"), MsgHtml::isolate(line));
    return html.replace(QLatin1String("@tarnCompany@"), MsgHtml::isolate(organisation));
}
