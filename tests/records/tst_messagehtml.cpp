/*
 * Pins down the exact HTML made from message text, and the way back from HTML to text. Table rows
 * give one input and its full expected markup, covering escaping, links, map locations and
 * emoticons, and which of them wins when they overlap. A second group of tests feeds in hostile
 * text, strips the tags the converter is expected to make, and requires that no markup characters
 * remain. The last test checks that CWQUtil hands the same work to these converters once they are
 * installed. Installation is shared by the whole process, so that test also undoes it.
 */
#include "core/CWQCommonText.h"
#include "core/CWQTextConverters.h"
#include "core/CWQUtil.h"
#include "records/CWQModelUserMessage.h"
#include "support/VkTest.h"

namespace {
// The exact markup expected for the first emoticon. Attribute order and spacing count, because the
// results are compared as whole strings.
const QString kFace0
    = QStringLiteral("<img style=\"vertical-align:-6px;margin-left:2px;border:0;padding:0;\" "
                     "height=28 width=28 src=\"qrc:///face/images/face_images/em_0.png\"/>");

QString locationMarkup(const QString& coordinates, const QString& name)
{
    // The coordinates appear twice in the address, hence the repeated %1. Passing both arguments
    // in one arg call replaces them together, so a %1 inside a name would not be filled in.
    return QStringLiteral(" <img  style='margin-top:-5px;' src='qrc:///images/location_icon.png'><a href=\""
                          "https://maps.google.com/maps?q=loc:%1&amp;key=%1\">    %2</a>")
        .arg(coordinates, name);
}

// Both arguments are inserted as they are, so a row must pass text that is already escaped.
QString link(const QString& href, const QString& text)
{
    return QStringLiteral("<a href='%1'>%2</a>").arg(href, text);
}
}

class TestMessageHtml : public QObject {
    Q_OBJECT
private slots:
    // Supplies the label shown for a location without a name. The row \"location with empty name\"
    // relies on it, so it has to be set before the conversions run.
    void initTestCase() { CWQCommon::supplementMap()->insert("Position", QString::fromUtf8("位置")); }

    void textToHtml_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("linksOnly");
        QTest::addColumn<QString>("html");

        QTest::newRow("empty") << QString() << false << QString();
        QTest::newRow("every special character")
            << "a < b > c ' d & e \" f" << false << "a &lt; b &gt; c &#39; d &amp; e &quot; f";
        QTest::newRow("script tag") << "<script>alert(1)</script>" << false
                                    << "&lt;script&gt;alert(1)&lt;/script&gt;";
        // Text that looks like an entity is escaped once more: the & of &lt; becomes &amp;, so the
        // reader sees the characters that were typed.
        QTest::newRow("entity stays literal") << "&lt;b&gt;" << false << "&amp;lt;b&amp;gt;";
        // Carriage return and line feed are each turned into a break, so the pair gives two and
        // the lone line feed gives one.
        QTest::newRow("CR LF gives two breaks") << "a\r\nb\nc" << false << "a<br /><br />b<br />c";

        // The scheme is added to the href only; the visible text stays as typed.
        QTest::newRow("www gets a scheme")
            << "see www.example.com now" << false
            << "see " + link("http://www.example.com", "www.example.com") + " now";
        QTest::newRow("bare domain not linked") << "example.com" << false << "example.com";
        QTest::newRow("unknown top-level domain") << "http://a.invalidtld" << false << "http://a.invalidtld";
        // The check for program files is case-sensitive: .exe stays plain text while .EXE becomes
        // a link.
        QTest::newRow("program not linked, upper case linked")
            << "http://a.com/x.exe http://a.com/x.EXE" << false
            << "http://a.com/x.exe " + link("http://a.com/x.EXE", "http://a.com/x.EXE");
        QTest::newRow("IPv4 with port and path")
            << "http://192.168.1.10:8080/p/q?x=1 done" << false
            << link("http://192.168.1.10:8080/p/q?x=1", "http://192.168.1.10:8080/p/q?x=1") + " done";
        QTest::newRow("two links") << "http://a.com and https://b.org/z" << false
                                   << link("http://a.com", "http://a.com") + " and "
                + link("https://b.org/z", "https://b.org/z");
        // The href is wrapped in single quotes, so a raw apostrophe would close it and let
        // onmouseover become an attribute. As &#39; it stays part of the address.
        QTest::newRow("apostrophe cannot leave the href")
            << "http://a.com/'onmouseover='alert(1)" << false
            << link("http://a.com/&#39;onmouseover=&#39;alert(1)",
                   "http://a.com/&#39;onmouseover=&#39;alert(1)");
        // The link stops before the slash, so \"/\" and the escaped rest follow it as plain text.
        QTest::newRow("quote and tag end the link")
            << "http://a.com/\"><script>" << false
            << link("http://a.com", "http://a.com") + "/&quot;&gt;&lt;script&gt;";
        QTest::newRow("ampersand in a link")
            << "http://a.com/?x=1&y=2" << false
            << link("http://a.com/?x=1&amp;y=2", "http://a.com/?x=1&amp;y=2");
        QTest::newRow("javascript scheme not linked")
            << "javascript:alert(1)" << false << "javascript:alert(1)";

        QTest::newRow("location with empty name")
            << "{|12.5,45.25}" << false << locationMarkup("12.5,45.25", QString::fromUtf8("位置"));
        // Two tags in one text show that a match ends at its own closing brace and that names and
        // coordinates are not mixed up.
        QTest::newRow("each location keeps its own")
            << "{A|1.5,2.5} {B|3.5,4.5}" << false
            << locationMarkup("1.5,2.5", "A") + " " + locationMarkup("3.5,4.5", "B");
        QTest::newRow("location name escaped")
            << "{<b>'x'</b>|1.5,2.5}" << false << locationMarkup("1.5,2.5", "&lt;b&gt;&#39;x&#39;&lt;/b&gt;");
        // The name is not searched for links. A link inside it would put one anchor within
        // another.
        QTest::newRow("location name that is a link stays text")
            << "{www.a.com|1.5,2.5}" << false << locationMarkup("1.5,2.5", "www.a.com");
        // Four digits before the decimal point are not accepted as a coordinate, so the whole tag
        // stays as typed.
        QTest::newRow("bad coordinates stay text") << "{A|1234.5,2.5}" << false << "{A|1234.5,2.5}";

        QTest::newRow("emoticon inside a word")
            << QString::fromUtf8("x[微笑]y") << false << "x" + kFace0 + "y";
        QTest::newRow("emoticon in a location name stays text") << QString::fromUtf8(
            "{[微笑]|1.5,2.5}") << false << locationMarkup("1.5,2.5", QString::fromUtf8("[微笑]"));
        // With linksOnly set, the location tag and the emoticon code stay as typed and the www
        // address is still linked.
        QTest::newRow("links only leaves tags and faces")
            << QString::fromUtf8("{A|1.5,2.5} [微笑] www.a.com") << true
            << QString::fromUtf8("{A|1.5,2.5} [微笑] ") + link("http://www.a.com", "www.a.com");
    }
    void textToHtml()
    {
        QFETCH(QString, text);
        QFETCH(bool, linksOnly);
        QFETCH(QString, html);
        QCOMPARE(CWQModelUserMessage::textToHtml(text, linksOnly), html);
    }

    void cutBeforeEscaping()
    {
        // The limit of 2000 applies to the typed characters: 2500 signs are cut to 2000 and then
        // grow to 8000 characters. Cutting after escaping would leave only 500 signs, and could
        // split an entity in other texts.
        const QString html = CWQModelUserMessage::textToHtml(QString(2500, QLatin1Char('<')), false);
        QCOMPARE(html, QString("&lt;").repeated(2000));
    }

    // Whatever the input, the fragment opens only the tags we make.
    void hostileInputsMakeNoForeignTags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("img onerror") << "<img src=x onerror=alert(1)>";
        QTest::newRow("link with tag") << "http://a.com/<img src=x>";
        QTest::newRow("quote breakout in location") << "{\"><script>x</script>|1.5,2.5}";
        QTest::newRow("face in a url") << QString::fromUtf8("http://a.com/?q=[微笑]'\"");
        QTest::newRow("nested brackets") << "<<a href='javascript:x'>>";
        // 7 + 990 * 2 + 3 makes 1990 characters, just under the cut at 2000, so the link matcher
        // gets the whole host.
        QTest::newRow("long host") << "http://" + QString("a.").repeated(990) + "com";
    }
    void hostileInputsMakeNoForeignTags()
    {
        QFETCH(QString, text);
        QString html = CWQModelUserMessage::textToHtml(text, false);
        // Describes the tags the converter may produce. The attribute values exclude quotes and
        // angle brackets, so a tag that was broken open by the input does not match and is left
        // for the check below.
        static const QRegularExpression ours(
            "<a href='[^'<>\"]*'>|</a>|<br />|<img style=\"[^\"<>]*\" height=\\d+ width=\\d+ "
            "src=\"qrc:[^\"<>]*\"/>"
            "| <img  style='margin-top:-5px;' src='qrc:///images/location_icon.png'><a href=\"[^\"<>]*\">");
        html.remove(ours);
        // Escaped text holds none of these four characters, so one that is left over must come
        // from markup outside the list.
        QVERIFY2(!html.contains('<') && !html.contains('>') && !html.contains('"') && !html.contains('\''),
            qPrintable(html));
    }

    void htmlToText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString() << QString();
        // Tags other than the known images and location openings pass through unchanged; this is
        // not a general HTML stripper.
        QTest::newRow("plain") << "just <b>text</b> 1,2"
                               << "just <b>text</b> 1,2";
        // The images of different faces with text between them: each goes back to its own code.
        QTest::newRow("faces") << "<img src=\"qrc:///face/images/face_images/em_1.png\" /> mid <img alt=\"\" "
                                  "src=\"qrc:///face/images/face_images/em_0.png\"> end"
                               << QString::fromUtf8("[撇嘴] mid [微笑] end");
        // Only the icon, the anchor and the span opening are removed. The closing tags stay behind
        // in the result.
        QTest::newRow("location opening removed")
            << "<img  style='margin-top:-5px;' src=\"qrc:///images/location_icon.png\" /><a "
               "href=\"https://maps.google.com/maps?q=loc:1.5,2.5&amp;key=1.5,2.5\"><span style=\" "
               "color:#0000ff;\">Home</span></a>"
            << "Home</span></a>";
    }
    void htmlToText()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(CWQModelUserMessage::htmlToText(html), text);
    }

    void facesComeBackFromOurOwnMarkup()
    {
        const QString text = QString::fromUtf8("[微笑][撇嘴] x [无语]");
        QCOMPARE(CWQModelUserMessage::htmlToText(CWQModelUserMessage::textToHtml(text, false)), text);
    }

    // The views reach the converters through CWQUtil once start-up has installed them.
    void offeredThroughUtil()
    {
        const QString text = QString::fromUtf8("<b> www.a.com [微笑]");
        // Before installation CWQUtil only escapes: the address is not linked and the emoticon
        // code stays. This holds because no earlier test installs the converters.
        QCOMPARE(CWQUtil::textToHtml(text, false), QString::fromUtf8("&lt;b&gt; www.a.com [微笑]"));
        CWQModelUserMessage::installTextConverters();
        QCOMPARE(CWQUtil::textToHtml(text, false), CWQModelUserMessage::textToHtml(text, false));
        QCOMPARE(CWQUtil::textToHtml(text, true), CWQModelUserMessage::textToHtml(text, true));
        const QString html = CWQModelUserMessage::textToHtml(text, false);
        // The location replacement offered by CWQUtil is the same conversion as htmlToText,
        // emoticons included.
        QCOMPARE(CWQUtil::replaceLocationTags(html), CWQModelUserMessage::htmlToText(html));
        CWQTextConverters::uninstall();
    }
};

VK_TEST_MAIN(TestMessageHtml)
#include "tst_messagehtml.moc"
