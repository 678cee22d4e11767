#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

struct MsgShowItemBase;
class MsgShowWidget;

// The shared pieces of the message pages: page addresses, start-up settings, the
// escaping rules every builder uses, the file-bubble link row, head photos and the copy
// of selected html.
namespace MsgHtml {

// 1 the favourites page, any other mode the chat page.
QUrl indexPageUrl(int mode);
// Global web settings and the hidden warm-up view; called once before the event loop.
void initWebSettings();
// The hidden warm-up view, null once a real view has shown its first batch.
extern MsgShowWidget* warmUpView;
// Deletes the warm-up view if it still exists.
void releaseWarmUpView();

// A page address for a picture: "qrc..." as it stands, a local path as a file URL.
QString urlForPath(const QString& path);
QString fileUrlPrefix();
QString makeDetailElementId(const QString& text);

// The page element id for a resource: the sender chooses resource ids, so one never stands
// as an id of its own and can never take a bubble's ("Root_" and the message id).
QString resourceElementId(const QString& resId);
// Text for an html text node or a quoted attribute value: & < > " ' escaped, and "@"
// written as a reference so a value can never form a template token.
QString escape(const QString& text);
// Html built by the client, for a template value: every "@" written as a reference.
QString tokenFree(const QString& html);
// Text as an isolated run (names, file names): escaped, wrapped so that direction marks
// inside it cannot reorder the text around it.
QString isolate(const QString& text);
// A script statement that parses each isolated placeholder (MsgHtmlSanitizer::isolated)
// under the element the script variable root names into its own span.
QString fillIsolated(const QString& root);
// A query value of a custom:// link: percent-encoded, then escaped for the attribute.
QString queryValue(const QString& text);
// An address that another person or a server wrote, for an href: http, https and mailto
// only, percent-encoded and escaped; anything else gives an empty text.
QString webHref(const QString& url);
// Fills %1..%9 of a text in one pass, so a value holding "%2" is never filled in turn.
QString fill(const QString& text, const QStringList& values);
// The text in script-literal form for a literal delimited by quote.
QString scriptLiteral(const QString& text, QChar quote = QLatin1Char('\''));

// The link row or progress snippet of a file bubble for a state; %1 link id, %2 resource id, %3 suffix.
QString fileButtonLinks(const QString& state);
// Fills %1..%3 of the link row in one pass, each value escaped for its place; suffix is
// html that follows the resource id in every link (the option id of a notice option's file).
QString fillFileLinks(
    const QString& state, const QString& linkId, const QString& resId, const QString& suffix = QString());
// The link suffix that names the choice option a file of a notice detail page belongs to.
QString optionLinkSuffix(const QString& optionId);

// The size text of an attachment name stored as file name, ", ", size text; empty
// when the name has no such separator.
QString attachmentSizeText(const QString& attachmentName);

// The head shown for a person without a picture, or whose picture cannot be shown.
QString defaultHeadUrl();
// Fills the head-photo fields and name of an item; true when the photo is still to come.
bool resolveHeadIcon(const QString& resId, MsgShowItemBase& item, const QString& name);

// Cleans copied message html and puts it, with its plain text, on the clipboard.
void copyHtmlToClipboard(const QString& html);

// The flag with which a clicked web address may open: -1 refused (not http, https or
// mailto); account parameters (flag not 0) only for the platform's own web server.
int allowedOpenFlag(quint64 uPlatId, const QUrl& url, int flag);

} // namespace MsgHtml
