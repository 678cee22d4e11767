// Element state updates: voice play icons, the failed-send marker, file transfer states
// and pictures that arrive after their message, applied by script without re-rendering.
#include "chat/WebkitWidget.h"

#include "chat/MsgHtml.h"
#include "chat/MsgPageNetworkAccess.h"

#include "core/CWQCommonFile.h"
#include "core/CWQCommonText.h"
#include "core/CWQPictureGate.h"
#include "core/CWQPlatformDirectory.h"
#include "records/CWQModelResourceInfo.h"
#include "store/CWQResourceDB.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>
#include <QWebView>

#include <memory>

namespace {

// The result is made to stand between single quotes in a script. Html set between double quotes,
// as in updateFileElement, needs the quote character passed to scriptLiteral instead.
QString literal(const QString& text)
{
    return MsgHtml::scriptLiteral(text);
}

// Gives the animated icon for "play" and the still one for "stop", in the left or right form.
// Another operation gives an empty string.
QString voiceIcon(const QString& operation, bool right)
{
    if (operation == QLatin1String("play"))
        return right ? QStringLiteral("qrc:///images/icon_voiceplay_right_1.gif")
                     : QStringLiteral("qrc:///images/icon_voiceplay_left_1.gif");
    if (operation == QLatin1String("stop"))
        return right ? QStringLiteral("qrc:///images/icon_voiceplay_right_3.png")
                     : QStringLiteral("qrc:///images/icon_voiceplay_left_3.png");
    return QString();
}

// A thumbnail is made for the screen's own pixels: on a denser screen the page shows it at its
// size with the stored picture it was made from as the source, when that has more pixels.
QString sharperSource(const QString& resId, const QString& path, QSize* thumbnailSize)
{
    // Only ids with these two endings are treated as thumbnails. An empty return tells
    // updateImageSrc to use the path it was given.
    if (!resId.endsWith(QLatin1String("_200")) && !resId.endsWith(QLatin1String("_96")))
        return QString();
    const std::unique_ptr<CWQModelResourceInfo> original(CWQResourceDB::getResource(
        CWQPlatformDirectory::instance()->getCurrentPlatId(), CWQCommon::removeResIdSuffix(resId)));
    // A picture sent from elsewhere stays where it was, out of the page's reach.
    if (!original || !QFileInfo(original->localPath).isFile()
        || !MsgPageNetworkAccess::isAllowed(QUrl::fromLocalFile(original->localPath)))
        return QString();
    // The path may come as a file: address or as a plain path, and QImageReader needs the plain
    // one.
    const QString local = path.startsWith(QLatin1String("file:")) ? QUrl(path).toLocalFile() : path;
    const QSize thumbnail = QImageReader(local).size();
    QImageReader reader(original->localPath);
    // An animation's thumbnail stands still; so does its bubble.
    if (reader.format() == "gif")
        return QString();
    const QSize full = reader.size();
    // Both sides must be larger. For a 200x150 thumbnail an 800x600 original passes, while 800x150
    // does not. A size that cannot be read is invalid, so it fails here as well, and thumbnailSize
    // is left untouched.
    if (thumbnail.isEmpty() || full.width() <= thumbnail.width() || full.height() <= thumbnail.height())
        return QString();
    *thumbnailSize = thumbnail;
    return original->localPath;
}

// Leaves obj on the message's content for the script appended after it. The classes are tried in
// order and the first one found wins. An element of class sendingState is then removed, so a
// message holds one marker at most. removeChild needs that marker to be a direct child of obj,
// which is how placeMarker inserts it.
const QString kFindContent = QStringLiteral(
    "var obj=document.getElementById('%1').getElementsByClassName('article')[0];"
    "if (!obj) {obj=document.getElementById('%1').getElementsByClassName('groupcard')[0]; }"
    "if (!obj) {obj=document.getElementById('%1').getElementsByClassName('vokcard')[0]; }"
    "if (!obj) {obj=document.getElementById('%1').getElementsByClassName('link_style')[0]; }"
    "if (!obj) {obj=document.getElementById('%1').getElementsByClassName('bubble_content_middle')[0]; }"
    "var rObj = obj.getElementsByClassName('sendingState')[0]; if (rObj){ obj.removeChild(rObj); } rObj = "
    "null;");

// Puts the marker html in front of the bubble's content, in place of the one it had.
QString placeMarker(const QString& rootLiteral, const QString& marker)
{
    // A temporary div parses the html and only its first element is moved, so the marker must be
    // one element with everything else inside it. When the content has no element yet,
    // insertBefore gets null as its reference and appends the marker.
    return MsgHtml::fill(kFindContent
            + QStringLiteral("var objDiv=document.createElement('div');objDiv.innerHTML='%2';"
                             "obj.insertBefore(objDiv.firstElementChild, "
                             "obj.firstElementChild);obj=null;objDiv=null;"),
        { rootLiteral, literal(marker) });
}

// The helpers and members here look their texts up under the fixed context "WebkitWidget".
// Translations filed under another context are not found.
QString trWebkit(const char* text)
{
    return QCoreApplication::translate("WebkitWidget", text);
}

} // namespace

// Returns a template: %1 (the id) and %2 (the operation) stay open, and the caller has to fill
// them before the html goes into a page. State 0 gives an empty string, which callers can test
// for.
QString WebkitWidget::getSendingStateHtml(int sendingState)
{
    if (sendingState == 0)
        return QString();
    return QStringLiteral("<a class=\"sendingState\" href=\"custom://?id=%1&amp;op=%2\" title=\"")
        + MsgHtml::escape(trWebkit("Sending failed, please try again"))
        + QStringLiteral(
            "\"><img width=\"20px\" height=\"20px\" src=\"qrc:/images/icon_warning.png\" /></a>");
}

// Takes a map whose "type" chooses the work. A voice state swaps the play icon and ends there.
// Other states go on to the sending marker, and a document has its file area updated first.
void WebkitWidget::updateMsgElement(const QVariant& stateValue)
{
    const QVariantMap state = stateValue.toMap();
    const QString type = state.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("voice")) {
        const int direction = state.value(QStringLiteral("direction")).toInt();
        QString script;
        // The icon is found by its place among the child nodes: second for direction 2, first for
        // 3, last but one otherwise. Text nodes count too, so even white space added to the voice
        // element's html would move the target.
        if (direction == 2)
            script = QStringLiteral("document.getElementById('%1').firstChild.nextSibling.src='%2'");
        else if (direction == 3)
            script = QStringLiteral("document.getElementById('%1').firstChild.src='%2'");
        else
            script = QStringLiteral("document.getElementById('%1').lastChild.previousSibling.src='%2'");
        // Direction 1 is the one that uses the right-hand icons; the others use the left-hand
        // ones.
        const QString icon = voiceIcon(state.value(QStringLiteral("operation")).toString(), direction == 1);
        runScript(MsgHtml::fill(script,
            { literal(MsgHtml::resourceElementId(state.value(QStringLiteral("resId")).toString())), icon }));
        return;
    }
    // There is no return here: the same map can carry a sending state, so a document also passes
    // through the marker steps below.
    if (type == QLatin1String("document"))
        updateFileElement(state);

    const QString msgId = state.value(QStringLiteral("msgId")).toString();
    const int sendingState = state.value(QStringLiteral("sendingState")).toInt();
    QString marker = getSendingStateHtml(sendingState);
    // For message 42 the id becomes send_42_1 and the operation retry, which is what a click on
    // the marker hands back through the custom: address.
    if (!marker.isEmpty())
        marker = MsgHtml::fill(marker,
            { MsgHtml::queryValue(QStringLiteral("send_") + msgId + QStringLiteral("_1")),
                QStringLiteral("retry") });
    // The marker is placed under the element Root_ plus the message id, so without an id there is
    // nothing to address.
    if (msgId.isEmpty())
        return;
    const QString root = literal(QStringLiteral("Root_") + msgId);
    // A negative state puts the warning in place of any earlier marker. Zero or more only runs the
    // removal part of kFindContent, so going from -1 to 0 clears the warning. A map without
    // sendingState reads as 0 and clears it too.
    if (sendingState < 0) {
        runScript(placeMarker(root, marker));
    } else {
        runScript(MsgHtml::fill(kFindContent + QStringLiteral("obj=null;"), { root }));
    }
}

void WebkitWidget::showSendWaiting(quint64 msgId, const QString& reason)
{
    // The span carries the class sendingState, so the next state update finds and removes it just
    // like the failed marker. Without that class the loading picture would stay beside the new
    // marker. It is not a link, so a click on it starts no retry.
    const QString marker = QStringLiteral("<span class=\"sendingState sendWaiting\" title=\"")
        + MsgHtml::escape(reason)
        + QStringLiteral("\"><img width=\"20px\" height=\"20px\" src=\"qrc:/images/loading.gif\" /></span>");
    runScript(placeMarker(literal(QStringLiteral("Root_") + QString::number(msgId)), marker));
}

// Routes an arrived resource: documents and voice go to updateResourceElement, while a picture
// passes CWQPictureGate, whose answer decides between showing it, showing a file icon and leaving
// the element as it is.
void WebkitWidget::updateImageSrc(const QString& resId, const QString& path, const QVariantMap& result)
{
    if (resId.isEmpty())
        return;
    // Without a path there is no picture to set, but a result with an attachType can still carry
    // progress or a failure for the file area.
    if (path.isEmpty()) {
        if (result.contains(QStringLiteral("attachType")))
            updateResourceElement(result);
        return;
    }
    if (result.value(QStringLiteral("attachType")).toString() == QLatin1String("document")
        || result.value(QStringLiteral("mimeType")).toString() == QLatin1String("voice")) {
        updateResourceElement(result);
        return;
    }
    // Starting as Unreadable makes the later test ask the gate about the given path whenever no
    // sharper source was tried.
    CWQPictureGate::Form form = CWQPictureGate::Form::Unreadable;
    QString shown;
    QSize thumbnailSize;
    const QString sharper
        = webView->devicePixelRatioF() > 1 ? sharperSource(resId, path, &thumbnailSize) : QString();
    if (!sharper.isEmpty()) {
        shown = CWQPictureGate::instance()->shownPath(resId, sharper, &form);
        // The larger source would stretch an element that has no size of its own, so it is pinned
        // to the thumbnail's size first. With a 200x150 thumbnail and an 800x600 original the
        // element stays 200x150. Pending is pinned too, although its source is not set here.
        if (form == CWQPictureGate::Form::Picture || form == CWQPictureGate::Form::Pending)
            // A picture of a list keeps the square it is given.
            runScript(forPictureElements(resId,
                QStringLiteral("if(!e.hasAttribute('width')){e.style.width='%1px';e.style.height='%2px';}")
                    .arg(thumbnailSize.width())
                    .arg(thumbnailSize.height())));
    }
    // Reached with no sharper source or with one the gate turned down. The thumbnail is then
    // judged by itself, and its answer replaces the earlier form.
    if (form != CWQPictureGate::Form::Picture && form != CWQPictureGate::Form::Pending)
        shown = CWQPictureGate::instance()->shownPath(resId, path, &form);
    // Pending matches neither branch, so the element keeps its present source.
    if (form == CWQPictureGate::Form::TooLarge || form == CWQPictureGate::Form::Unreadable)
        showPictureAsFile(resId, form == CWQPictureGate::Form::TooLarge);
    else if (form == CWQPictureGate::Form::Picture)
        setPictureSource(resId, MsgHtml::urlForPath(shown), QString());
}

void WebkitWidget::showPictureAsFile(const QString& resId, bool tooLarge)
{
    // A head refused is the default head, as in every list; other pictures show as a file.
    setPictureSource(resId, CWQCommon::getFileIconUrl(QStringLiteral("image/png")),
        tooLarge ? trWebkit("The picture is too large to show") : trWebkit("The picture cannot be shown"),
        MsgHtml::defaultHeadUrl());
}

void WebkitWidget::setPictureSource(
    const QString& resId, const QString& url, const QString& title, const QString& headUrl)
{
    // A head element takes headUrl when one is given. setAttribute takes the value as it stands,
    // so the address is not html-escaped here.
    const QString head = headUrl.isEmpty()
        ? QString()
        : MsgHtml::fill(QStringLiteral("if (e.getAttribute('ctype') == 'headicon') {e.setAttribute('src', "
                                       "'%1');return;}"),
            { literal(headUrl) });
    const QString set = title.isEmpty()
        ? QStringLiteral("e.setAttribute('src', '%1');")
        : QStringLiteral("e.setAttribute('src', '%1');e.setAttribute('title', '%2');");
    // The head part must come first: its return leaves the function that forPictureElements wraps
    // around the body, so a head element gets neither the general source nor the title.
    runScript(forPictureElements(resId, head + MsgHtml::fill(set, { literal(url), literal(title) })));
}

// The body sees the element as e and may return early, since it runs inside a function. It is
// joined on outside fill, so a %20 in an address it holds cannot be taken for the placeholder %2.
// An element without a src attribute is passed over; if the one found by id has none, the class is
// searched and every match with a src is set.
QString WebkitWidget::forPictureElements(const QString& resId, const QString& body)
{
    // The element named by the resource's prefixed id, else those of its class.
    return QStringLiteral("var set=function(e){") + body
        + MsgHtml::fill(
            QStringLiteral("};var idval=document.getElementById('%2');if (idval != null && "
                           "idval.hasAttribute('src')) {set(idval);} else { var "
                           "classVals=[]; classVals=document.getElementsByClassName('%1');for(var "
                           "idx=0;idx<classVals.length;idx++) {if (classVals[idx].hasAttribute('src')) "
                           "{set(classVals[idx]);}}classVals=null;}idval=null;set=null;"),
            { literal(resId), literal(MsgHtml::resourceElementId(resId)) });
}

// For voice, rewrites the link and the duration of the message. For a document, turns status and
// progress into the opType that updateFileElement acts on. Other results are ignored.
void WebkitWidget::updateResourceElement(const QVariant& resultValue)
{
    QVariantMap result = resultValue.toMap();
    if (result.value(QStringLiteral("mimeType")).toString() == QLatin1String("voice")) {
        const QString resId = result.value(QStringLiteral("resId")).toString();
        // The id and the path are encoded separately, so an & or = inside a path cannot be read as
        // a new part of the query.
        const QString href = QStringLiteral("custom://?id=")
            + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("voice_") + resId + QLatin1Char('_')
                + result.value(QStringLiteral("direction")).toString()))
            + QStringLiteral("&path=")
            + QString::fromLatin1(QUrl::toPercentEncoding(result.value(QStringLiteral("path")).toString()));
        // The link is the parent of the voice element and the duration goes into its first span.
        // The duration is html-escaped and then made a script literal, because it passes through
        // the script before it is parsed as html.
        runScript(
            MsgHtml::fill(QStringLiteral("document.getElementById('%1').parentNode.href='%2';"
                                         "document.getElementById('%1').getElementsByTagName('span').item(0)."
                                         "innerHTML='%3'"),
                { literal(MsgHtml::resourceElementId(resId)), literal(href),
                    literal(MsgHtml::escape(result.value(QStringLiteral("duration")).toString())) }));
        return;
    }
    if (result.value(QStringLiteral("attachType")).toString() != QLatin1String("document"))
        return;
    const int progress = result.value(QStringLiteral("progress")).toInt();
    // Failure is tested first, so statCode -1 with progress 100 still counts as an error. Progress
    // 35 gives downloading. Progress 0 matches no case and leaves an opType already in the map as
    // it was.
    if (result.value(QStringLiteral("statCode")).toString() == QLatin1String("-1"))
        result.insert(QStringLiteral("opType"), QStringLiteral("downloaded_error"));
    else if (progress == 100)
        result.insert(QStringLiteral("opType"), QStringLiteral("downloaded"));
    else if (progress >= 1 && progress <= 99)
        result.insert(QStringLiteral("opType"), QStringLiteral("downloading"));
    updateFileElement(result);
}

// Rewrites the progress area and the link row of a file according to opType. An opType that is not
// listed runs no script.
void WebkitWidget::updateFileElement(const QVariantMap& state)
{
    const QString msgId = state.value(QStringLiteral("msgId")).toString();
    QString elementId = QStringLiteral("Root_") + msgId;
    // The links written anew keep naming the option, or the next click reaches the notice's file.
    QString linkSuffix;
    // A file belonging to a notice is not looked up under Root_. Its own id is used, or the
    // option's id when there is one; a key that is present but null counts as absent.
    if (state.contains(QStringLiteral("noticeDetailFileMsgId"))
        && !state.value(QStringLiteral("noticeDetailFileMsgId")).isNull()) {
        elementId = state.value(QStringLiteral("noticeDetailFileMsgId")).toString();
        const QString optionId = state.value(QStringLiteral("optionId")).toString();
        if (!optionId.isEmpty())
            elementId = optionId;
        linkSuffix = MsgHtml::optionLinkSuffix(optionId);
    }
    const QString linkId = QStringLiteral("document_") + msgId + QLatin1Char('_')
        + state.value(QStringLiteral("direction")).toString();
    const QString resId = state.value(QStringLiteral("resId")).toString();
    const QString progressId = MsgHtml::resourceElementId(resId);
    // The sign is dropped, so -35 is shown as 35.
    const QString percent = QString::number(qAbs(state.value(QStringLiteral("progress")).toInt()));
    const QString size = MsgHtml::escape(state.value(QStringLiteral("size")).toString());

    // Returns one assignment without a closing semicolon; callers join two of them with ';'. The
    // html stands between double quotes here, hence the other quote character for scriptLiteral.
    auto area = [&](const QString& cls, const QString& html) {
        return MsgHtml::fill(
            QStringLiteral("document.getElementById('%1').getElementsByClassName('%2')[0].innerHTML=\"%3\""),
            { literal(elementId), cls, MsgHtml::scriptLiteral(html, QLatin1Char('"')) });
    };
    auto progressArea
        = [&](const QString& html) { return area(QStringLiteral("file_style_progressbar"), html); };
    auto linkRow = [&](const QString& html) { return area(QStringLiteral("buttonLink"), html); };
    auto links = [&](const QString& linkState) {
        return MsgHtml::fillFileLinks(linkState, linkId, resId, linkSuffix);
    };
    const QString failed = MsgHtml::escape(trWebkit("Download failed"));

    const QString opType = state.value(QStringLiteral("opType")).toString();
    // A missing statCode reads as 0, so a request counts as failed only when -1 is given.
    const bool requestFailed = state.value(QStringLiteral("statCode")).toInt() == -1;
    if (opType == QLatin1String("download") || opType == QLatin1String("retry")
        || opType == QLatin1String("download-saveas")) {
        if (requestFailed) {
            runScript(progressArea(failed) + QLatin1Char(';') + linkRow(links(QStringLiteral("error"))));
        } else {
            QString snippet = MsgHtml::fileButtonLinks(QStringLiteral("downloading"));
            // The new bar gets progressId as its id. The downloading and downloaded branches find
            // it by that id, so this step has to come before them.
            snippet.replace(QStringLiteral("@fileAttachmentId@"), MsgHtml::escape(progressId));
            runScript(progressArea(snippet) + QLatin1Char(';') + linkRow(QStringLiteral("&nbsp;")));
        }
    } else if (opType == QLatin1String("downloading") || opType == QLatin1String("uploading")) {
        // The label is the node right before the bar. Progress 35 writes 35% into the label and 35
        // into the bar, so both must stay adjacent in the html.
        runScript(
            MsgHtml::fill(QStringLiteral("document.getElementById('%1').previousSibling.innerHTML='%2%';"
                                         "document.getElementById('%1').value='%2'"),
                { literal(progressId), percent }));
    } else if (opType == QLatin1String("upload_error")) {
        runScript(progressArea(size) + QLatin1Char(';') + linkRow(links(QStringLiteral("exist"))));
    } else if (opType == QLatin1String("downloaded") || opType == QLatin1String("upload_ok")) {
        const QString finish
            = progressArea(size) + QLatin1Char(';') + linkRow(links(QStringLiteral("exist")));
        // Runs the bar to its end before the area is replaced: it adds 20 at once and again every
        // 100 ms. From 40 it shows 60, 80 and 100, then runs finish, which goes in as code and not
        // as a string. The enclosing function gives each file its own add1, so two files ending
        // together do not disturb each other.
        runScript(MsgHtml::fill(
            QStringLiteral("(function(){  function add1() { var obj = document.getElementById('%1'); "
                           "if (!obj) {    return; } obj.value += 20; "
                           "obj.previousSibling.innerHTML=obj.value + '%';var t1 = setTimeout(add1, "
                           "100); if (obj.value >= 100) {  %2;     clearTimeout(t1); } obj = null; "
                           "t1 = null; } add1();})();"),
            { literal(progressId), finish }));
    } else if (opType == QLatin1String("downloaded_error")) {
        runScript(progressArea(failed) + QLatin1Char(';') + linkRow(links(QStringLiteral("error"))));
    }
}
