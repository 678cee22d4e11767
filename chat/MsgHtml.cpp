/*
 * Provides the building blocks for message pages: escaping text for HTML, link queries and script
 * strings, filling templates, finding head pictures and deciding which links may open. Two kinds
 * of placeholder are in play: numbered ones such as %1, which fill replaces, and names between @
 * signs, which stay in the HTML for a later step. That is why escape and tokenFree turn each @ in
 * a value into an entity. It also applies the global web settings and keeps one hidden warm-up
 * view in a static pointer, made by initWebSettings and given up by releaseWarmUpView.
 */
#include "chat/MsgHtml.h"

#include "chat/ChatLog.h"
#include "chat/MsgShowItem.h"
#include "chat/MsgShowWidget.h"

#include "core/CWQCommon.h"
#include "core/CWQGlobal.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"

#include "records/CWQModelUserMessage.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <QTextDocument>
#include <QWebHistory>
#include <QWebSettings>
#include <QWebView>

Q_LOGGING_CATEGORY(lcChat, "vokara.chat")

MsgShowWidget* MsgHtml::warmUpView = nullptr;

QUrl MsgHtml::indexPageUrl(int mode)
{
    return QUrl(mode == 1 ? QStringLiteral("qrc:///html/html/favoriteIndex.html")
                          : QStringLiteral("qrc:///html/html/index.html"));
}

void MsgHtml::initWebSettings()
{
    QWebSettings* settings = QWebSettings::globalSettings();
    const QString resPath = CWQSettingsGlobal::instance()->getResPath();
    settings->setOfflineStoragePath(resPath);
    settings->setOfflineWebApplicationCachePath(resPath);
    settings->setLocalStoragePath(resPath);
    for (QWebSettings::WebAttribute attribute :
        { QWebSettings::LinksIncludedInFocusChain, QWebSettings::PrintElementBackgrounds,
            QWebSettings::AcceleratedCompositingEnabled, QWebSettings::SiteSpecificQuirksEnabled,
            QWebSettings::CSSRegionsEnabled, QWebSettings::NotificationsEnabled, QWebSettings::WebGLEnabled })
        settings->setAttribute(attribute, false);
    QWebSettings::setMaximumPagesInCache(0);
    // The CJK face this platform ships in place of the Windows one.
    settings->setFontFamily(QWebSettings::StandardFont, QStringLiteral("WenQuanYi Micro Hei"));

    // The view has no parent, so a second call would leak the earlier one if it were not released
    // here.
    releaseWarmUpView();
    warmUpView = new MsgShowWidget(nullptr, 0);
    warmUpView->hide();
    warmUpView->setFixedHeight(30);
    warmUpView->view()->history()->setMaximumItemCount(0);
    // Filled once its page has loaded; start-up goes on meanwhile.
    MsgShowWidget* view = warmUpView;
    view->loadIndex();
    // Captures the local pointer, not the static one, which may be null or point to another view
    // by the time the page has loaded.
    view->whenIndexLoaded([view] {
        CWQModelUserMessage message;
        message.direction = 1;
        message.category = 0;
        message.contentType = 0;
        MsgShowItem item;
        // The item only points to the message, a local of this handler, so the HTML has to be
        // built before the handler returns.
        item.message = &message;
        item.resources.append({ QStringLiteral("test"), QString(),
            QStringLiteral("qrc:/images/picview_default.png"), QString() });
        view->prependHtml(MsgShowWidget::buildCommonMsgHtml(item, false), true);
    });
}

// The pointer is cleared at once, though the view itself goes later, so nothing picks up a view
// about to be deleted and a second call does nothing.
void MsgHtml::releaseWarmUpView()
{
    // From the event loop: the view may be released from within one of its own signals.
    if (warmUpView)
        warmUpView->deleteLater();
    warmUpView = nullptr;
}

QString MsgHtml::resourceElementId(const QString& resId)
{
    return QStringLiteral("res_") + resId;
}

// Resource addresses and empty paths pass through unchanged. Other paths become encoded file URLs:
// /tmp/a b.png ends in a%20b.png.
QString MsgHtml::urlForPath(const QString& path)
{
    if (path.startsWith(QLatin1String("qrc")) || path.isEmpty())
        return path;
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

QString MsgHtml::fileUrlPrefix()
{
    return QStringLiteral("file:///");
}

// The pattern adds its own underscore after the prefix, so a.b@c gives detail__a_b_c. Code that
// looks the element up must build the id here too.
QString MsgHtml::makeDetailElementId(const QString& text)
{
    QString id = text;
    id.replace(QLatin1Char('@'), QLatin1Char('_'));
    id.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("%1_%2").arg(QStringLiteral("detail_"), id);
}

QString MsgHtml::escape(const QString& text)
{
    // Escaping adds no "@", so writing each one afterwards keeps values from being tokens.
    return CWQModelUserMessage::escapeHtml(text).replace(QLatin1Char('@'), QLatin1String("&#64;"));
}

// For text that is already HTML: only the @ signs change, whereas escape would also turn its tags
// into visible text.
QString MsgHtml::tokenFree(const QString& html)
{
    QString out = html;
    return out.replace(QLatin1Char('@'), QLatin1String("&#64;"));
}

// The order matters: invisible characters go first so they do not count towards the length, and
// escaping comes last so that shortening cannot cut an entity in half.
QString MsgHtml::isolate(const QString& text)
{
    // The isolate keeps a name from reordering what is around it; without its own format
    // characters it cannot reorder or hide part of itself either (a file name showing a false
    // extension).
    return text.isEmpty() ? QString()
                          : QStringLiteral("<bdi>")
            + escape(CWQGlobal::elideName(CWQGlobal::withoutInvisibles(text))) + QStringLiteral("</bdi>");
}

// The root is inserted as a script expression, not as a quoted string, so it must be code the
// program itself wrote. Removing the attribute afterwards means that running the script again does
// not overwrite the spans.
QString MsgHtml::fillIsolated(const QString& root)
{
    // innerHTML of an element parses with that element as the context: what it holds
    // cannot close or reopen anything outside it.
    return QStringLiteral("(function(r){var n=r.querySelectorAll('span[data-html]');"
                          "for(var i=0;i<n.length;i++){n[i].innerHTML=n[i].getAttribute('data-html');"
                          "n[i].removeAttribute('data-html');}})(%1);")
        .arg(root);
}

// Percent-encoding keeps a value from ending its query field early: a&b becomes a%26b. Escaping
// then makes it fit for an HTML attribute.
QString MsgHtml::queryValue(const QString& text)
{
    return escape(QString::fromLatin1(QUrl::toPercentEncoding(text)));
}

// Returns an empty string for anything but a valid http, https or mailto address, so callers must
// check for that. Text without a scheme is refused as well.
QString MsgHtml::webHref(const QString& url)
{
    const QUrl parsed(url.trimmed(), QUrl::TolerantMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")
            && scheme != QLatin1String("mailto")))
        return QString();
    return escape(parsed.toString(QUrl::FullyEncoded));
}

// Replaces all placeholders in a single pass, so text that comes from a value is never taken for a
// placeholder. With chained arg calls, the %20 of an encoded space could be. A number without a
// value, such as %3 with two values, stays as written, and so does a percent sign not followed by
// a digit, as in "0%".
QString MsgHtml::fill(const QString& text, const QStringList& values)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1).isDigit()) {
            const int index = text.at(i + 1).digitValue() - 1;
            if (index >= 0 && index < values.size()) {
                out += values.at(index);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Makes text fit between two quotes of the given kind; the caller adds the quotes and must use the
// same kind. With a single quote, it's becomes it\'s. Line feeds are dropped and carriage returns
// are written as an escape, so a Windows line end leaves only \r. The two Unicode separators are
// escaped because older script engines end a line at them inside a string.
QString MsgHtml::scriptLiteral(const QString& text, QChar quote)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == quote)
            out += QLatin1Char('\\') + QString(quote);
        else if (c == QLatin1Char('\n'))
            continue;
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c.unicode() == 0x2028)
            out += QLatin1String("\\u2028");
        else if (c.unicode() == 0x2029)
            out += QLatin1String("\\u2029");
        else
            out += c;
    }
    return out;
}

// Returns a template in which %1 is the link id, %2 the resource id and %3 an optional suffix;
// fillFileLinks supplies them. The downloading state has none of these but keeps an @ token for
// the progress bar's id. An unknown state gives a blank.
QString MsgHtml::fileButtonLinks(const QString& state)
{
    auto tr = [](const char* text) { return MsgHtml::escape(QCoreApplication::translate("QObject", text)); };
    if (state == QLatin1String("exist"))
        return QStringLiteral("<a href='custom://?id=%1&amp;op=openDir&amp;resid=%2%3'>") + tr("openDir")
            + QStringLiteral("</a>&nbsp;&nbsp;<a href='custom://?id=%1&amp;op=open&amp;resid=%2%3'>")
            + tr("Open File")
            + QStringLiteral("</a>&nbsp;&nbsp;<a href='custom://?id=%1&amp;op=saveas&amp;resid=%2%3'>")
            + tr("Save As") + QStringLiteral("</a>");
    if (state == QLatin1String("noexist"))
        return QStringLiteral("<a href='custom://?id=%1&amp;op=download&amp;resid=%2%3'>") + tr("Download")
            + QStringLiteral(
                "</a>&nbsp;&nbsp;<a href='custom://?id=%1&amp;op=download-saveas&amp;resid=%2%3'>")
            + tr("Save As") + QStringLiteral("</a>");
    if (state == QLatin1String("error"))
        return QStringLiteral("<a href='custom://?id=%1&amp;op=retry&amp;resid=%2%3'>") + tr("retry")
            + QStringLiteral("</a>");
    if (state == QLatin1String("downloading"))
        return QStringLiteral("<span style='display:block;text-align:right;'>0%</span><progress "
                              "id='@fileAttachmentId@' value='0' max='100'></progress>");
    return QStringLiteral("&nbsp;");
}

// Both ids are encoded here, but the suffix goes in as it is, so it must come ready-made from
// optionLinkSuffix. An empty suffix simply makes %3 disappear.
QString MsgHtml::fillFileLinks(
    const QString& state, const QString& linkId, const QString& resId, const QString& suffix)
{
    return fill(fileButtonLinks(state), { queryValue(linkId), queryValue(resId), suffix });
}

QString MsgHtml::optionLinkSuffix(const QString& optionId)
{
    return optionId.isEmpty() ? QString() : QStringLiteral("&amp;optionId=") + queryValue(optionId);
}

QString MsgHtml::attachmentSizeText(const QString& attachmentName)
{
    return attachmentName.contains(QLatin1String(", ")) ? CWQCommon::rightOfLastComma(attachmentName)
                                                        : QString();
}

QString MsgHtml::defaultHeadUrl()
{
    return QStringLiteral("qrc:/images/chat_persional.png");
}

// Returns true only when there is a resource id but no path was found for it, so the default
// picture stands in. Without an id the default is final and the result is false.
bool MsgHtml::resolveHeadIcon(const QString& resId, MsgShowItemBase& item, const QString& name)
{
    const QString defaultPicture = defaultHeadUrl();
    item.name = name;
    if (resId.isEmpty()) {
        item.headIconPath = defaultPicture;
        return false;
    }
    // An existing suffix is removed first, so the id does not end up with two.
    item.headIconResId = CWQCommon::removeResIdSuffix(resId) + QStringLiteral("_96");
    CWQUtil::getResPixmap(CWQPlatformDirectory::instance()->getCurrentPlatId(), item.headIconResId,
        &item.headIconPath, true, false, QString(), true, true, false);
    if (item.headIconPath.isEmpty()) {
        item.headIconPath = defaultPicture;
        return true;
    }
    return false;
}

void MsgHtml::copyHtmlToClipboard(const QString& html)
{
    static const QRegularExpression headIcons(QStringLiteral("<img class=.*? ctype=\"headicon\" .*?>"));
    QString cleaned = html;
    cleaned.remove(headIcons);
    cleaned = CWQUtil::replaceLocationTags(cleaned);
    // The plain text is derived from the cleaned HTML, so both clipboard formats hold the same
    // content.
    QTextDocument document;
    document.setHtml(cleaned);
    auto* data = new QMimeData;
    data->setHtml(cleaned);
    data->setText(document.toPlainText());
    // Neither the html nor the text is logged: both are message content.
    QGuiApplication::clipboard()->setMimeData(data);
}

// Returns -1 if the link must not be opened, 0 if it may be opened without extras, and the given
// flag if it may also carry the user's data. Callers must test for a negative result before
// opening.
int MsgHtml::allowedOpenFlag(quint64 uPlatId, const QUrl& url, int flag)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")
            && scheme != QLatin1String("mailto"))) {
        qCWarning(lcChat) << "link refused, scheme:" << scheme;
        return -1;
    }
    if (flag == 0 || scheme == QLatin1String("mailto"))
        return 0;
    // The session, signature, name and phone go only to the platform's own web server.
    const QUrl own(CWQPlatformDirectory::instance()->getWebBaseUrl(uPlatId));
    // Host and port must both match, with a missing port read as 443 for https and 80 otherwise.
    // An https address with or without :443 is thus the same server, while http on the same host
    // is not. An empty own host matches nothing.
    const bool ownServer = !own.host().isEmpty() && own.host().compare(url.host(), Qt::CaseInsensitive) == 0
        && own.port(own.scheme() == QLatin1String("https") ? 443 : 80)
            == url.port(scheme == QLatin1String("https") ? 443 : 80);
    return ownServer ? flag : 0;
}
