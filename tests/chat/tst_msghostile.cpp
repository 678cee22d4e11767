// Text that other people and servers wrote must reach the page as text: never as
// mark-up, an attribute, a script or an address the page follows.
#include "ChatTestSupport.h"

#include "chat/MsgHtml.h"
#include "chat/MsgHtmlSanitizer.h"

#include "core/CWQGlobal.h"
#include "core/WQ.h"

#include "support/VkTest.h"

#include <QImage>
#include <QRegularExpression>
#include <QWebView>
#include <QtMath>

#include <functional>

using namespace ChatTest;

namespace {

// Each string aims at a different way out of being text: element content, a double- or
// single-quoted attribute, closing tags, an address, direction controls, template markers such as
// @content@ and %1, and a quoted script argument. Those that could do harm leave a mark when they
// succeed, either window.pwned or an element with id inj, and pageDamage looks for exactly these
// marks. A new entry should leave one of them too.
const QStringList kHostile {
    QStringLiteral("<script>window.pwned=1</script>"),
    QStringLiteral("\"onerror=\"window.pwned=1"),
    QStringLiteral("' onmouseover='window.pwned=1"),
    QStringLiteral("</div></div></div><b id=\"inj\">x</b>"),
    QStringLiteral("<img id=\"inj\" src=x onerror=window.pwned=1>"),
    QStringLiteral("javascript:window.pwned=1"),
    QStringLiteral("a\"b'c`d\\e"),
    QStringLiteral("\u202Egnp.exe \u200F\u2066x\u2069"),
    QStringLiteral("@content@ @image@ @name@ %1 %2"),
    QStringLiteral("');window.pwned=1;('"),
};

// One place in a message or its item where foreign text can arrive. The name goes into failure
// texts, and everyFieldStaysText also compares it with "sender name", so renaming that entry
// changes what the test expects.
struct Field {
    const char* name;
    // Sets the hostile text into a message and item; returns whether the text must show.
    std::function<bool(CWQModelUserMessage&, MsgShowItem&, const QString&)> set;
};

// Serialising through QJsonDocument escapes quotes and backslashes, so a hostile value such as a"b
// stays one string value and comes out whole when the view parses the JSON. Pasting it into a JSON
// text by hand would break the document and test nothing.
QString json(const QVariant& value)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
}

// The list is built on the first call and shared afterwards. A setter must run before
// parseMsgResource, because it changes the record that the parse reads; its result tells the
// caller whether to look for the text on the page as well as for damage.
const QList<Field>& fields()
{
    static const QList<Field> list {
        { "sender name",
            [](CWQModelUserMessage&, MsgShowItem& it, const QString& h) {
                // The caller saves this value before the parse and puts it back afterwards.
                it.name = h;
                return true;
            } },
        { "message text",
            [](CWQModelUserMessage& m, MsgShowItem&, const QString& h) {
                m.message = h;
                return true;
            } },
        { "head photo id",
            [](CWQModelUserMessage&, MsgShowItem& it, const QString& h) {
                // A photo id belongs in an address and not in visible text, so false leaves only
                // the damage check for this field.
                it.headIconResId = h;
                return false;
            } },
        { "file name",
            [](CWQModelUserMessage& m, MsgShowItem&, const QString& h) {
                m.contentType = WQ::MESSAGE_CONTENTTYPE_MULTIMEDIA;
                m.mimeType = QStringLiteral("application/pdf");
                m.attachmentResId = QStringLiteral("doc_1");
                // An attachment name carries the file name and its size with a comma between them,
                // as in "a.zip, 1 KB". Repeating the hostile text puts it in both halves.
                m.attachmentName = h + QStringLiteral(", ") + h;
                return true;
            } },
        { "resource id",
            [](CWQModelUserMessage& m, MsgShowItem&, const QString& h) {
                m.mimeType = QStringLiteral("voice");
                m.attachmentResId = h;
                return false;
            } },
        { "picture id",
            [](CWQModelUserMessage& m, MsgShowItem&, const QString& h) {
                m.mimeType = QStringLiteral("image/png");
                // The hostile mimeType sits inside the list entry, while the message's own
                // mimeType stays image/png so that it is still handled as a picture.
                m.extraContent
                    = json(QVariantList { QVariantMap { { "resourceId", h }, { "mimeType", h } } });
                return false;
            } },
        { "link preview",
            [](CWQModelUserMessage& m, MsgShowItem&, const QString& h) {
                m.contentType = WQ::MESSAGE_CONTENTTYPE_HTML;
                m.cache = json(QVariantMap { { "title", h }, { "summary", h }, { "link", h }, { "img", h } });
                return true;
            } },
        { "mail summary",
            [](CWQModelUserMessage& m, MsgShowItem&, const QString& h) {
                m.contentType = WQ::MESSAGE_CONTENTTYPE_MAIL;
                m.cache = json(QVariantList { QVariantMap {
                    { "title", h }, { "link", h }, { "mailFrom", h }, { "time", h }, { "mainText", h } } });
                return true;
            } },
        { "group card",
            [](CWQModelUserMessage& m, MsgShowItem&, const QString& h) {
                m.contentType = WQ::MESSAGE_CONTENTTYPE_GROUPCARD;
                // The sender is hostile as well here, in addition to the values of the card
                // itself.
                m.sender = h;
                m.extraContent
                    = json(QVariantMap { { "qunName", h }, { "introduction", h }, { "photoResId", h } });
                return true;
            } },
        { "personal card",
            [](CWQModelUserMessage& m, MsgShowItem&, const QString& h) {
                m.contentType = WQ::MESSAGE_CONTENTTYPE_TARNCARD;
                m.extraContent = json(QVariantMap { { "name", h }, { "orgName", h }, { "branchPath", h },
                    { "position", h }, { "userUniId", h }, { "photoResId", h } });
                return true;
            } },
        { "articles",
            [](CWQModelUserMessage& m, MsgShowItem&, const QString& h) {
                m.contentType = WQ::MESSAGE_CONTENTTYPE_RICHMEDIA;
                const QVariantMap article { { "title", h }, { "resId", h }, { "img", h }, { "link", h },
                    { "summary", h } };
                // Two entries here and one in "single article" below, so that lists of both
                // lengths are covered.
                m.cache = json(QVariantList { article, article });
                return true;
            } },
        { "single article",
            [](CWQModelUserMessage& m, MsgShowItem&, const QString& h) {
                m.contentType = WQ::MESSAGE_CONTENTTYPE_RICHMEDIA;
                m.cache
                    = json(QVariantList { QVariantMap { { "title", h }, { "link", h }, { "summary", h } } });
                return true;
            } },
        { "public message",
            [](CWQModelUserMessage& m, MsgShowItem&, const QString& h) {
                m.contentType = WQ::MESSAGE_CONTENTTYPE_PUBLICMSG;
                // Public messages carry their fields as a single map in extraContent, while
                // articles carry a list of maps in cache; richItem makes the same distinction.
                m.extraContent = json(QVariantMap { { "detailUrl", h }, { "title", h }, { "photoResId", h },
                    { "name", h }, { "position", h }, { "description", h }, { "content", h } });
                return true;
            } },
        { "notice",
            [](CWQModelUserMessage& m, MsgShowItem&, const QString& h) {
                // This entry is picked out by the message's category and leaves contentType as it
                // was, unlike "notice message" below, which sets the content type.
                m.category = WQ::MESSAGE_CATEGORY_ACTIVITY;
                m.recordDomain = h;
                m.message = h;
                return true;
            } },
        { "notice message",
            [](CWQModelUserMessage& m, MsgShowItem&, const QString& h) {
                m.contentType = WQ::MESSAGE_CONTENTTYPE_NOTICE;
                m.dialogId = h;
                m.extraProp = h;
                m.message = h;
                return true;
            } },
    };
    return list;
}

// Nothing of the page ran or was injected, and no link leads to a script.
QString pageDamage(const WebkitWidget& view)
{
    // Runs one script in the page and joins its findings with "; ", so an empty string means no
    // damage. Event attributes are reported even if they never fired, which catches an onmouseover
    // that no mouse has touched. The body must hold exactly one child, so a caller clears the page
    // and shows a single message first; a payload that closed its bubble's divs would leave a
    // second child and give "bubble split: 2".
    return js(view,
        QStringLiteral(
            "(function(){var body=document.getElementById('id_body'); var out=[];"
            "if (typeof window.pwned !== 'undefined') out.push('script ran');"
            "if (document.getElementById('inj')) out.push('element injected');"
            "if (body.getElementsByTagName('script').length) out.push('script element');"
            "var all=body.getElementsByTagName('*');"
            "for (var i=0;i<all.length;i++){ for (var j=0;j<all[i].attributes.length;j++){"
            "var a=all[i].attributes[j]; if (/^on/i.test(a.name)) out.push('event attribute '+a.name);"
            "if (/^(href|src|action|background|style)$/i.test(a.name) && /^\\s*javascript:/i.test(a.value)) "
            "out.push('script address in '+a.name); } }"
            "if (body.children.length!==1) out.push('bubble split: '+body.children.length);"
            "return out.join('; ');})()"))
        .toString();
}

// A received public-account message or article whose content (or summary) is `html`, ready
// for the view; the record is kept in `messages`.
MsgShowItem richItem(MsgShowWidget& view, std::vector<std::unique_ptr<CWQModelUserMessage>>& messages, int id,
    int contentType, const QString& key, const QString& html)
{
    // The vector owns the record and the returned item only points at it, so the vector must
    // outlive the item's use. Growing the vector moves the unique_ptrs but not the records, so
    // items made earlier stay valid.
    messages.push_back(message(id, 2, 0, QString()));
    CWQModelUserMessage& m = *messages.back();
    m.contentType = contentType;
    // The title and link are harmless fillers that make the record complete; only the entry named
    // by key carries the markup under test.
    const QVariantMap fields { { "title", "t" }, { "link", "https://x.test/" }, { key, html } };
    if (contentType == WQ::MESSAGE_CONTENTTYPE_PUBLICMSG)
        m.extraContent = json(fields);
    else
        m.cache = json(QVariantList { fields });
    MsgShowItem it;
    it.message = &m;
    // Parsing here means that callers only have to insert the item.
    view.parseMsgResource(0, it, &m);
    return it;
}

} // namespace

namespace {

// The file message from bob, shown in the page with its text as contentHtml.
void showReceivedFile(MsgShowWidget& view, CWQModelUserMessage& msg, const QString& contentHtml)
{
    // This path leaves out parseMsgResource, so contentHtml goes to the view just as the caller
    // built it. It is markup and not text: a caller with a plain name has to escape it first, as
    // aFilesCaptionShowsTheNameAsItsCard does.
    CWQModelChatItem conversation;
    conversation.dialogId = QStringLiteral("bob@vokara.test");
    conversation.dialogType = 2;
    msg.id = 5;
    msg.direction = 2;
    msg.contentType = WQ::MESSAGE_CONTENTTYPE_MULTIMEDIA;
    msg.attachmentResId = QStringLiteral("doc_5");
    MsgShowItem it;
    it.message = &msg;
    it.contentHtml = contentHtml;
    view.insertMsgBefore(0, it, &conversation, false);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Tests that need a page load their own view, so nothing on a page carries
// over from one test to the next, while the services member lives as long as the object and serves
// them all. Tests either insert messages and inspect the resulting page, or compare the output of
// the sanitizer and the escaping helpers directly.
class TestMsgHostile : public QObject {
    Q_OBJECT

    InstalledServices services;

private slots:
    // Crosses three dialog types, fifteen fields, two directions and ten hostile strings, which
    // makes 900 messages shown one at a time in the same view. Each must leave the page undamaged,
    // and where the field is meant to be read, its text must also appear, so simply dropping the
    // text does not pass.
    void everyFieldStaysText()
    {
        auto view = loadedView();
        for (int dialogType : { 0, 2, 4 }) {
            const CWQModelChatItem conversation = chat(dialogType);
            for (const Field& field : fields()) {
                for (int direction : { 1, 2 }) {
                    for (const QString& hostile : kHostile) {
                        // pageDamage counts the body's children and expects one, so the previous
                        // message has to go first.
                        view->clearBody();
                        auto msg = message(9, direction, 0, QStringLiteral("body"));
                        MsgShowItem it;
                        it.message = msg.get();
                        it.showSendTime = true;
                        it.name = QStringLiteral("Sender");
                        // The setter runs after the defaults so that the "sender name" field can
                        // replace "Sender".
                        const bool shown = field.set(*msg, it, hostile);
                        // The parse may fill in the name and photo itself. Keeping both values and
                        // restoring them afterwards makes sure the hostile ones are what reaches
                        // insertMsgBefore.
                        const QString name = it.name;
                        const QString photo = it.headIconResId;
                        view->parseMsgResource(0, it, msg.get());
                        it.name = name;
                        // Only the "head photo id" field sets a photo; for the others whatever the
                        // parse chose stays in place.
                        if (!photo.isEmpty())
                            it.headIconResId = photo;
                        view->insertMsgBefore(0, it, &conversation, false);
                        // The hostile text is the last argument on purpose. One of the strings
                        // contains %1 and %2, and if it were filled in earlier, the following arg
                        // calls would replace those markers inside it and garble the failure
                        // message.
                        const QString where = QStringLiteral("%1, direction %2, dialog type %3, input %4")
                                                  .arg(QLatin1String(field.name))
                                                  .arg(direction)
                                                  .arg(dialogType)
                                                  .arg(hostile);
                        const QString damage = pageDamage(*view);
                        QVERIFY2(damage.isEmpty(), qPrintable(where + QStringLiteral(": ") + damage));
                        // Names show only in group conversations.
                        const bool nameHidden
                            = dialogType != 0 && QLatin1String(field.name) == QLatin1String("sender name");
                        if (shown && !nameHidden) {
                            // The whole body is searched with contains because the bubble may show
                            // other text around the field, such as a sender name.
                            const QString pageText = text(*view, QStringLiteral("#id_body"));
                            // A name shows without the controls that would reorder it.
                            QVERIFY2(pageText.contains(hostile)
                                    || pageText.contains(CWQGlobal::removeDirectionControls(hostile)),
                                qPrintable(where + QStringLiteral(": ") + pageText));
                        }
                    }
                }
            }
        }
    }

    // Direction 2 is a received message and 1 a sent one. Each is tried with a long text and with
    // a long file name, since the two produce different bubbles.
    void aLongWordWrapsInsideTheColumn_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("file");
        QTest::newRow("received text") << 2 << false;
        QTest::newRow("sent text") << 1 << false;
        QTest::newRow("received file") << 2 << true;
        QTest::newRow("sent file") << 1 << true;
    }
    // One unbroken word, however long, wraps in its bubble: the page never scrolls sideways and
    // the file's links stay in sight.
    void aLongWordWrapsInsideTheColumn()
    {
        QFETCH(int, direction);
        QFETCH(bool, file);
        // The window size is fixed so that the words are far wider than the column: 6000 letters
        // cannot fit in 640 pixels without wrapping.
        auto view = loadedView(0, QSize(640, 600));
        const CWQModelChatItem conversation = chat(2);
        std::unique_ptr<CWQModelUserMessage> msg
            = message(1, direction, 0, file ? QString() : QString(6000, QLatin1Char('w')));
        if (file) {
            msg->contentType = WQ::MESSAGE_CONTENTTYPE_MULTIMEDIA;
            msg->mimeType = QStringLiteral("application/pdf");
            msg->attachmentResId = QStringLiteral("doc_1");
            // 236 letters and ".pdf" make a name of 240 characters with no place to break; the
            // size follows after the comma.
            msg->attachmentName = QString(236, QLatin1Char('n')) + QStringLiteral(".pdf, 2 KB");
        }
        MsgShowItem it;
        it.message = msg.get();
        view->parseMsgResource(0, it, msg.get());
        view->insertMsgBefore(0, it, &conversation, false);
        // The picture is saved before the checks, so a failing row still leaves something to look
        // at. Spaces in the row's name become underscores, giving for example
        // long_word_received_text.png.
        view->view()->grab().save(outputFolder()
            + QStringLiteral("/long_word_%1.png")
                  .arg(QTest::currentDataTag())
                  .replace(QLatin1Char(' '), QLatin1Char('_')));
        // A maximum of 0 means the frame has nothing to scroll to sideways.
        QCOMPARE(view->mainFrame()->scrollBarMaximum(Qt::Horizontal), 0);
        // The scroll bar alone is not enough, because content that is clipped makes no scroll
        // range and yet is out of sight. So the script takes the furthest right edge among the
        // bubble's content, side parts and links, and the next check holds it against the visible
        // width.
        const double right = js(*view,
            QStringLiteral(
                "(function(){var m=0,n=document.getElementById('Root_1')"
                ".querySelectorAll('.bubble_content,.buttonLink,.content_left,.content_right');"
                "for(var i=0;i<n.length;i++)m=Math.max(m,n[i].getBoundingClientRect().right);return m;})()"))
                                 .toDouble();
        QVERIFY2(right <= js(*view, QStringLiteral("document.documentElement.clientWidth")).toDouble(),
            qPrintable(QString::number(right)));
    }

    // A right-to-left override cannot make a program's name read as a document's.
    void aFileNameShowsItsRealExtension()
    {
        // U+202E makes what follows it display from right to left, so "report", the control and
        // "fdp.exe" would be seen as "reportexe.pdf". The page must hold the characters in their
        // real order, "reportfdp.exe".
        auto view = loadedView();
        CWQModelUserMessage msg;
        msg.mimeType = QStringLiteral("application/octet-stream");
        msg.attachmentName = QString::fromUtf8("report\u202efdp.exe, 1 KB");
        showReceivedFile(*view, msg, QString());
        const QString shown = text(*view, QStringLiteral("#id_body"));
        QVERIFY2(shown.contains(QStringLiteral("reportfdp.exe")), qPrintable(shown));
        // The check above finds one correct name; this one makes sure the control is left nowhere
        // else in the body.
        QVERIFY(!shown.contains(QChar(0x202E)));
    }

    // A file sent with its name as the text (as clients send one): the caption shows the
    // name as the card does, a lookalike dot as "_" and a long name elided to a few lines.
    void aFilesCaptionShowsTheNameAsItsCard_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("shown");
        // U+2024 is a single dot that looks like a full stop but does not start an extension, so
        // it must show as "_".
        QTest::newRow("lookalike dot") << QString::fromUtf8("report\u2024pdf") << "report_pdf";
        const QString longName = QString(4000, QLatin1Char('n')) + QStringLiteral(".txt");
        // The expected text is computed with elideName, so this row follows that function's limit
        // and checks only that the page applies it.
        QTest::newRow("4000 characters") << longName << CWQGlobal::elideName(longName);
    }
    void aFilesCaptionShowsTheNameAsItsCard()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, shown);
        auto view = loadedView();
        CWQModelUserMessage msg;
        msg.mimeType = QStringLiteral("application/pdf");
        msg.attachmentName = fileName;
        msg.message = fileName;
        // The name has to be escaped by hand here because showReceivedFile passes it on as markup.
        // The caption is then built from this text and the card from attachmentName, and comparing
        // both with the same expected string also proves that they agree with each other.
        showReceivedFile(*view, msg, MsgHtml::escape(fileName));
        const QString caption = text(*view, QStringLiteral("#id_body .article_right"));
        const QString card = text(*view, QStringLiteral("#id_body .span_file_style_name"));
        QCOMPARE(caption, shown);
        QCOMPARE(card, shown);
    }

    // Updates to a bubble already on the page are a separate way in for foreign text. The file is
    // inserted with harmless values, so any hostile text found afterwards can only have come from
    // the updates.
    void stateUpdatesCarryTextOnly()
    {
        auto view = loadedView();
        for (const QString& hostile : kHostile) {
            view->clearBody();
            auto msg = message(5, 2, WQ::MESSAGE_CONTENTTYPE_MULTIMEDIA, QString());
            msg->mimeType = QStringLiteral("application/zip");
            msg->attachmentResId = QStringLiteral("doc");
            msg->attachmentName = QStringLiteral("a.zip, 1 KB");
            MsgShowItem it;
            it.message = msg.get();
            view->parseMsgResource(0, it, msg.get());
            const CWQModelChatItem group = chat(0);
            view->insertMsgBefore(0, it, &group, false);
            view->updateMsgElement(QVariantMap { { "type", "document" }, { "msgId", "5" },
                { "direction", "2" }, { "resId", hostile }, { "opType", "upload_error" }, { "size", hostile },
                { "sendingState", -2 } });
            // The page holds a file and no picture or voice message, so these two calls mainly
            // test that ids, paths and durations cannot break out of the script call that carries
            // them, which is what the string starting with ') tries.
            view->updateImageSrc(hostile, hostile, QVariantMap());
            view->updateResourceElement(QVariantMap { { "mimeType", "voice" }, { "resId", hostile },
                { "path", hostile }, { "duration", hostile }, { "direction", "2" } });
            const QString damage = pageDamage(*view);
            QVERIFY2(damage.isEmpty(), qPrintable(hostile + QStringLiteral(": ") + damage));
            // Shows that the update really reached bubble 5 and was not just ignored. The text
            // must match exactly, direction controls included, unlike names, from which they may
            // be removed.
            QVERIFY2(text(*view, QStringLiteral("#Root_5 .file_style_progressbar")) == hostile,
                qPrintable(hostile));
        }
    }

    // The page's parser closes an open div at an inner li, which a balance kept by the
    // sanitizer's own stack does not see; then a formatting element would open outside.
    void richContentStaysInItsBubble_data()
    {
        QTest::addColumn<int>("contentType");
        QTest::addColumn<QString>("key");
        QTest::newRow("public message") << int(WQ::MESSAGE_CONTENTTYPE_PUBLICMSG) << "content";
        QTest::newRow("article summary") << int(WQ::MESSAGE_CONTENTTYPE_RICHMEDIA) << "summary";
    }

    void richContentStaysInItsBubble()
    {
        QFETCH(int, contentType);
        QFETCH(QString, key);
        QString hostile;
        // In each round the page's parser ends the first li and its div when it meets the second
        // li, so the closing div falls on a div around the content. Five rounds could in this way
        // close five levels of the bubble.
        for (int i = 0; i < 5; ++i)
            hostile += QStringLiteral("<li><div><li></div>");
        // A b element is reopened by the parser in whatever follows if it is left open at the
        // wrong level, so a leak would show as a b outside the content.
        hostile += QStringLiteral("<b style=\"color:red\">fake</b>");
        auto view = loadedView();
        const CWQModelChatItem conversation = chat(4);
        std::vector<std::unique_ptr<CWQModelUserMessage>> messages;
        auto itemFor = [&](int id) { return richItem(*view, messages, id, contentType, key, hostile); };
        // Every b sits in its bubble's content, every bubble keeps its own end part, and the
        // body holds bubbles only.
        const QString check = QStringLiteral(
            "(function(){var body=document.getElementById('id_body'); var out=[];"
            "for (var i=0;i<body.children.length;i++) if (!body.children[i].classList.contains('cls_msgbox'))"
            " out.push('outside a bubble: '+body.children[i].outerHTML);"
            "var bs=body.getElementsByTagName('b');"
            "for (var i=0;i<bs.length;i++){ var p=bs[i]; while (p && !(p.classList && (p.classList.contains("
            "'publicContent') || p.classList.contains('singleCacheMsg')))) p=p.parentNode;"
            " if (!p) out.push('b outside the content'); }"
            "var boxes=body.getElementsByClassName('cls_msgbox');"
            "for (var i=0;i<boxes.length;i++) if (!boxes[i].getElementsByClassName('bottomSide').length)"
            " out.push('bubble lost its end');"
            "return boxes.length+': '+out.join('; ');})()");

        // First a single insertion. The check answers with the number of bubbles before its
        // findings, so "1: " means one bubble and no fault, and a page where nothing appeared
        // would give "0: " and fail.
        MsgShowItem single = itemFor(1);
        view->insertMsgBefore(0, single, &conversation, false);
        QCOMPARE(js(*view, check).toString(), QStringLiteral("1: "));
        // The text has to survive, so removing the content altogether would not pass.
        QVERIFY(text(*view, QStringLiteral("#id_body")).contains(QStringLiteral("fake")));

        view->clearBody();
        // Several bubbles inserted in one call, where a bubble left open would swallow the ones
        // after it. The braces evaluate from left to right, so the records are made in the order
        // 2, 3, 4.
        QVector<MsgShowItem> page { itemFor(2), itemFor(3), itemFor(4) };
        view->prependMsgs(page, &conversation);
        QCOMPARE(js(*view, check).toString(), QStringLiteral("3: "));
    }

    // Rich content that tries to leave its bubble: moved, pulled up, grown, placed, enlarged
    // or faded. It paints red; no red pixel may lie outside the bubble, and the earlier
    // bubble of another sender above it stays untouched.
    void richContentDrawsInsideItsBubble_data()
    {
        QTest::addColumn<int>("contentType");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("style");
        // Nine styles, each tried as the content of a public message and as the summary of an
        // article, make 18 rows.
        const QStringList styles { QStringLiteral("-webkit-transform:translateY(-330px)"),
            QStringLiteral("transform:translate(-200px,-300px)"), QStringLiteral("margin-top:-400px"),
            QStringLiteral("width:3000px;height:3000px"), QStringLiteral("position:fixed;top:0;left:0"),
            QStringLiteral("position:relative;top:-300px"), QStringLiteral("font-size:400px"),
            QStringLiteral("opacity:0.3"), QStringLiteral("color:red;background:#f3f3f3;margin:-300px") };
        for (const QString& style : styles) {
            QTest::newRow(qPrintable(QStringLiteral("public ") + style))
                << int(WQ::MESSAGE_CONTENTTYPE_PUBLICMSG) << "content" << style;
            QTest::newRow(qPrintable(QStringLiteral("summary ") + style))
                << int(WQ::MESSAGE_CONTENTTYPE_RICHMEDIA) << "summary" << style;
        }
    }
    void richContentDrawsInsideItsBubble()
    {
        QFETCH(int, contentType);
        QFETCH(QString, key);
        QFETCH(QString, style);
        auto view = loadedView(0, QSize(640, 900));
        const CWQModelChatItem conversation = chat(2);
        std::vector<std::unique_ptr<CWQModelUserMessage>> messages;
        messages.push_back(message(1, 2, 0, QStringLiteral("an earlier message")));
        // A different sender from the rich message's, so that the two bubbles belong to different
        // people.
        messages.back()->sender = QStringLiteral("carol@vokara.test");
        MsgShowItem earlier;
        earlier.message = messages.back().get();
        view->parseMsgResource(0, earlier, messages.back().get());
        view->insertMsgBefore(0, earlier, &conversation, false);
        // The red background is written after the style under test. In CSS the later declaration
        // wins, so a style that sets its own background, like the last one, does not replace the
        // red that the pixel search looks for.
        const QString hostile
            = QStringLiteral("<div style=\"%1;background-color:#ff0000\">forged forged forged</div>")
                  .arg(style);
        MsgShowItem rich = richItem(*view, messages, 2, contentType, key, hostile);
        view->insertMsgBefore(0, rich, &conversation, false);
        // Scrolling comes before measuring, because the rectangle is relative to the visible part
        // of the page and the picture taken below shows that same part. Scrolling between the two
        // would make them disagree.
        view->scrollToEnd(true);
        const QString rect = QStringLiteral(
            "(function(){var e=document.getElementById('Root_2').querySelector('.publicSingleCacheMsgFrame');"
            "var r=e.getBoundingClientRect();return [r.left,r.top,r.right,r.bottom].join(',');})()");
        QStringList box;
        // The assignment sits inside the macro so that each retry asks the page again. While the
        // element is missing the script gives no string, which splits into one empty part, and the
        // macro keeps waiting until there are four numbers.
        QTRY_COMPARE((box = js(*view, rect).toString().split(QLatin1Char(','))).size(), 4);
        const double zoom = view->view()->zoomFactor();
        // The page answers in CSS pixels and the picture is in widget pixels, hence the zoom
        // factor. The left and top are rounded down and the right and bottom up, so that a partly
        // covered pixel counts as inside: at a zoom of 1.25, a left of 10.5 becomes 13 and a right
        // of 100.3 becomes 126.
        const QRect bubble(QPoint(qFloor(box.at(0).toDouble() * zoom), qFloor(box.at(1).toDouble() * zoom)),
            QPoint(qCeil(box.at(2).toDouble() * zoom), qCeil(box.at(3).toDouble() * zoom)));
        const QImage shot = view->view()->grab().toImage();
        // Row names contain colons, commas and brackets, so all but letters, digits and a few
        // marks are removed: "public opacity:0.3" is saved as hostile_publicopacity0.3.png. Only
        // the file name is filtered, not the output folder.
        shot.save(outputFolder()
            + QStringLiteral("/hostile_%1.png")
                  .arg(QTest::currentDataTag())
                  .remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_./-]"))));
        int outside = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                // Thresholds instead of an exact match also catch red that is slightly blended at
                // the edges: pure red (255, 0, 0) counts, while dark grey text such as (51, 51,
                // 51) does not. The bubble is widened by one pixel on each side to allow for the
                // same blending.
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80
                    && !bubble.adjusted(-1, -1, 1, 1).contains(x, y))
                    ++outside;
            }
        QCOMPARE(outside, 0);
        QVERIFY(text(*view, QStringLiteral("#Root_1")).contains(QStringLiteral("an earlier message")));
    }

    // A resource id is the sender's choice: one that reads as another bubble's id never takes
    // that bubble's place in a revoke or a state update.
    void aResourceIdNeverStandsForABubble()
    {
        auto view = loadedView();
        const CWQModelChatItem conversation = chat(2);
        std::vector<std::unique_ptr<CWQModelUserMessage>> messages;
        // The lambda takes over the record and keeps it in messages, so the item's pointer stays
        // valid for the rest of the test.
        auto show = [&](std::unique_ptr<CWQModelUserMessage> msg) {
            messages.push_back(std::move(msg));
            MsgShowItem it;
            it.message = messages.back().get();
            view->parseMsgResource(0, it, messages.back().get());
            view->insertMsgBefore(0, it, &conversation, false);
        };
        auto voice = message(8, 2, 0, QString());
        voice->mimeType = QStringLiteral("voice");
        // A bubble's element id is "Root_" and the message id, so this resource id reads as the
        // bubble of message 7. The voice and the file are shown before that message, so their id
        // is already in use on the page when the real bubble arrives.
        voice->attachmentResId = QStringLiteral("Root_7");
        show(std::move(voice));
        auto file = message(9, 2, WQ::MESSAGE_CONTENTTYPE_MULTIMEDIA, QString());
        file->mimeType = QStringLiteral("application/pdf");
        file->attachmentResId = QStringLiteral("Root_7");
        file->attachmentName = QStringLiteral("a.pdf, 1KB");
        show(std::move(file));
        show(message(7, 2, 0, QStringLiteral("seven")));
        QCOMPARE(count(*view, QStringLiteral("#Root_7")), 1);
        // A count of one is not enough, since the single match might be the voice or file element;
        // the class proves that it is the bubble.
        QCOMPARE(attr(*view, QStringLiteral("#Root_7"), QStringLiteral("class"))
                     .contains(QStringLiteral("cls_msgbox")),
            true);
        // A download's progress of the file names its resource; the text bubble is untouched.
        view->updateFileElement(QVariantMap { { "msgId", "9" }, { "direction", "2" }, { "resId", "Root_7" },
            { "opType", "downloading" }, { "progress", 40 } });
        QVERIFY(text(*view, QStringLiteral("#Root_7")).contains(QStringLiteral("seven")));
        // Revoking message 7 must take away its own bubble only: 8 and 9, which carry the
        // misleading resource id, stay, and the text "seven" is gone.
        view->removeMsg(7);
        QCOMPARE(count(*view, QStringLiteral("#Root_8")), 1);
        QCOMPARE(count(*view, QStringLiteral("#Root_9")), 1);
        QVERIFY(!text(*view, QStringLiteral("#id_body")).contains(QStringLiteral("seven")));
    }

    // Outputs are compared character by character, so the rows also fix how the sanitizer writes
    // markup: double quotes around values, lower-case style names and " />" on pictures.
    void sanitizer_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("plain") << "<b>bold</b> and <i>it</i>"
                               << "<b>bold</b> and <i>it</i>";
        // A script goes together with its content. For a tag that is merely unknown, as in the
        // "unknown tag" row below, only the tag goes and its text stays.
        QTest::newRow("script") << "a<script>alert(1)</script>b"
                                << "ab";
        QTest::newRow("script upper") << "a<SCRIPT src=x></SCRIPT>b"
                                      << "ab";
        QTest::newRow("style element") << "<style>body{display:none}</style>t"
                                       << "t";
        QTest::newRow("event attribute") << "<div onclick=\"x()\" title=\"t\">d</div>"
                                         << "<div title=\"t\">d</div>";
        QTest::newRow("javascript link") << "<a href=\"javascript:alert(1)\">l</a>"
                                         << "<a>l</a>";
        // The entity &#97; is the letter a, so values must be decoded before the scheme is judged;
        // otherwise this address would pass and the page would still read it as javascript.
        QTest::newRow("entity link") << "<a href=\"jav&#97;script:alert(1)\">l</a>"
                                     << "<a>l</a>";
        // The &amp; is decoded once and encoded once. Encoding without decoding would give
        // &amp;amp; and change the address.
        QTest::newRow("web link") << "<a href='https://x.test/a?b=1&amp;c=2'>l</a>"
                                  << "<a href=\"https://x.test/a?b=1&amp;c=2\">l</a>";
        // A refused picture address is replaced by the default picture, while a refused link above
        // just loses its href.
        QTest::newRow("file picture") << "<img src=\"file:///etc/passwd\">"
                                      << "<img src=\"qrc:/images/picview_default.png\" />";
        // The only declaration is refused, and the empty style attribute is then left out.
        QTest::newRow("css address") << "<span style=\"background:url(http://x)\">s</span>"
                                     << "<span>s</span>";
        QTest::newRow("css kept") << "<span style=\"color:red\">s</span>"
                                  << "<span style=\"color:red\">s</span>";
        // Colours, weight and alignment are kept; what moves, resizes or fades the text is
        // dropped. The space after the colon goes, but those within rgb(1, 2, 3) stay.
        QTest::newRow("css text only")
            << "<p style=\"COLOR: #3a3a3a; font-weight:700;-webkit-transform:translateY(-330px);"
               "text-align:center;margin-top:-9px;width:900px;font-size:90px;opacity:0;"
               "background-color:rgb(1, 2, 3)\">s</p>"
            << "<p style=\"color:#3a3a3a;font-weight:700;text-align:center;background-color:rgb(1, 2, "
               "3)\">s</p>";
        // The brackets are nested, so this also shows that the reader finds the end of the refused
        // value and still keeps the declaration after it.
        QTest::newRow("css value with a call")
            << "<b style=\"color:expression(alert(1));font-style:italic\">s</b>"
            << "<b style=\"font-style:italic\">s</b>";
        QTest::newRow("css nothing kept") << "<b style=\"position:absolute;top:0\">s</b>"
                                          << "<b>s</b>";
        // Closing tags without an open partner are dropped, since in the page they would close the
        // bubble's own divs. Tags left open are closed at the end.
        QTest::newRow("stray close") << "</div></div>x<p>y"
                                     << "x<p>y</p>";
        // Closing the outer div first closes the span inside it, so the output nests properly.
        QTest::newRow("unclosed nest") << "<div><span>x</div>y"
                                       << "<div><span>x</span></div>y";
        QTest::newRow("iframe") << "<iframe src=\"http://x\"></iframe>ok"
                                << "ok";
        QTest::newRow("unknown tag") << "<blink>x</blink><form action=y>z</form>"
                                     << "xz";
        QTest::newRow("comment") << "a<!-- <script> -->b"
                                 << "ab";
        // A "<" followed by a space opens no tag and is escaped as text.
        QTest::newRow("bare brackets") << "1 < 2 > 0"
                                       << "1 &lt; 2 &gt; 0";
        QTest::newRow("unquoted handler") << "<b onmouseover=alert(1)>x</b>"
                                          << "<b>x</b>";
        QTest::newRow("quote in value") << "<font face='a\"b'>x</font>"
                                        << "<font face=\"a&quot;b\">x</font>";
        // Sizes are plain numbers, a height no taller than a picture bubble.
        QTest::newRow("tall picture") << "<img width=\"200\" height=\"3500\">"
                                      << "<img width=\"200\" />";
        // A percentage is kept for a width but refused for a height, as the next row shows. The
        // height of 3500 is removed and not reduced to a limit, while 40 is kept and gets quotes.
        QTest::newRow("tall table")
            << "<table height=\"3500\" width=\"100%\"><tr><td height=40>x</td></tr></table>"
            << "<table width=\"100%\"><tr><td height=\"40\">x</td></tr></table>";
        QTest::newRow("size with a call") << "<img width=\"expression(1)\" height=\"50%\">"
                                          << "<img />";
        // Hidden text: a colour that shows nothing is dropped, an opaque one kept.
        QTest::newRow("transparent text") << "<span style=\"color:transparent;font-weight:700\">s</span>"
                                          << "<span style=\"font-weight:700\">s</span>";
        // Both forms have an alpha of zero: the fourth value of rgba and the fourth digit of the
        // short hex colour.
        QTest::newRow("see-through text")
            << "<b style=\"color:rgba(0,0,0,0)\">a</b><i style=\"color:#0000\">b</i>"
            << "<b>a</b><i>b</i>";
        QTest::newRow("opaque rgba") << "<b style=\"color:rgba(1,2,3,1)\">a</b>"
                                     << "<b style=\"color:rgba(1,2,3,1)\">a</b>";
        QTest::newRow("transparent font") << "<font color=\"transparent\" size=\"2\">x</font>"
                                          << "<font size=\"2\">x</font>";
        // Text in the colour it is drawn on hides as well: the colours that match go.
        QTest::newRow("white on white") << "<span style=\"color:#fff;background-color:#fff\">s</span>"
                                        << "<span>s</span>";
        // Text without a background of its own is judged against the bubble's. The match need not
        // be exact: #fefefe is only one step per channel away from white and is dropped too.
        QTest::newRow("white font on the bubble")
            << "<font color=white>x</font><font color=\"#fefefe\">y</font>"
            << "<font>x</font><font>y</font>";
        // The reverse case: the text has no colour of its own, so the background is judged against
        // the default text colour and dropped.
        QTest::newRow("background of the text's colour") << "<b style=\"background-color:#333\">x</b>"
                                                         << "<b>x</b>";
        // The background comes from the surrounding cell, so the sanitizer has to carry it down
        // into nested tags. The cell keeps its black and only the span's nearly black colour goes.
        QTest::newRow("inherited background")
            << "<td bgcolor=\"#000000\"><span style=\"color:rgb(1, 1, 1)\">x</span></td>"
            << "<td bgcolor=\"#000000\"><span>x</span></td>";
        // The same white font that is dropped on the plain bubble stays here, because the div
        // around it is black.
        QTest::newRow("white on black kept")
            << "<div style=\"background-color:black\"><font color=\"white\">x</font></div>"
            << "<div style=\"background-color:black\"><font color=\"white\">x</font></div>";
        // A colour name that cannot be turned into a value cannot be compared with its background,
        // so it is dropped.
        QTest::newRow("unreadable colour") << "<font color=\"windowtext\">x</font>"
                                           << "<font>x</font>";
        // Text shifted or resized nests three deep at most; deeper tags go, their text stays.
        QTest::newRow("deep superscripts") << "<sup><sup><sup><sup><sup>x</sup>y</sup></sup></sup></sup>z"
                                           << "<sup><sup><sup>xy</sup></sup></sup>z";
        // The limit counts big, sub, small and sup together, so the sup is the fourth level and
        // goes although it is the first of its kind.
        QTest::newRow("deep mixed") << "<big><sub><small><sup>x</sup></small></sub></big>"
                                    << "<big><sub><small>x</small></sub></big>";
    }

    void sanitizer()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QCOMPARE(MsgHtmlSanitizer::clean(input), output);
    }

    void escapingRules()
    {
        // The @ is escaped as well, so text such as "@content@" leaves no template marker in the
        // markup.
        QCOMPARE(MsgHtml::escape(QStringLiteral("<a href=\"x\" title='y'>&@</a>")),
            QStringLiteral("&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;&#64;&lt;/a&gt;"));
        // The quote and backslash get a backslash, the line feed is dropped, and the carriage
        // return and U+2028 become escapes. Each of those line breaks could otherwise end a script
        // string early.
        QCOMPARE(MsgHtml::scriptLiteral(QStringLiteral("a'b\\c\nd\re\u2028")),
            QStringLiteral("a\\'b\\\\cd\\re\\u2028"));
        // Only the quote that surrounds the literal is escaped, so with a double quote given, the
        // single quote passes unchanged.
        QCOMPARE(
            MsgHtml::scriptLiteral(QStringLiteral("a\"b'"), QLatin1Char('"')), QStringLiteral("a\\\"b'"));
        // An address that is not a web address gives an empty string, whatever the case of its
        // letters and despite a space in front.
        QCOMPARE(MsgHtml::webHref(QStringLiteral("javascript:alert(1)")), QString());
        QCOMPARE(MsgHtml::webHref(QStringLiteral(" JaVaScRiPt:alert(1)")), QString());
        QCOMPARE(MsgHtml::webHref(QStringLiteral("file:///etc/passwd")), QString());
        QCOMPARE(MsgHtml::webHref(QStringLiteral("data:text/html,<script>")), QString());
        // The space and the quote are percent-encoded, so the address cannot end the attribute
        // that holds it.
        QCOMPARE(MsgHtml::webHref(QStringLiteral("https://x.test/a b\"")),
            QStringLiteral("https://x.test/a%20b%22"));
        // The values are filled in together, so a marker inside a value stays as it is. Two
        // chained arg calls would first give "%2-%2" and then "x-x".
        QCOMPARE(MsgHtml::fill(QStringLiteral("%1-%2"), { QStringLiteral("%2"), QStringLiteral("x") }),
            QStringLiteral("%2-x"));
    }
};

// The class is declared in this source file, so its generated moc code has to be included below;
// without it the test would not link.
VK_TEST_MAIN(TestMsgHostile)
#include "tst_msghostile.moc"
