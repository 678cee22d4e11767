/*
 * Checks the texts and rules CWQGlobal derives from plain values: time texts, message summaries,
 * dialog icons, the forward rule and the shown form of names. Most tests are table driven: a slot
 * ending in _data fills the rows, and the slot of the same name runs once for each row. The
 * expected texts are the untranslated source strings, odd spellings included. The one test that
 * installs a translator therefore takes it out again before the later slots run.
 */
#include "core/CWQGlobal.h"
#include "core/CWQSettingsGlobal.h"
#include "support/VkTest.h"

#include <QFile>
#include <QImage>
#include <QTranslator>

namespace {
// Read as local time, like the "now" values of the rows, so the results do not hang on the time
// zone of the machine.
qint64 at(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi)).toMSecsSinceEpoch();
}
}

class TestGlobal : public QObject {
    Q_OBJECT
private slots:
    // The time is in milliseconds since the epoch. listText is expected for mode 1 and paneText
    // for mode 2; "now" is handed in so that the rows do not depend on the clock.
    void timeText_data()
    {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("listText");
        QTest::addColumn<QString>("paneText");
        // A Wednesday morning.
        const QDateTime now(QDate(2026, 3, 11), QTime(10, 0));
        // Zero stands for no time and gives an empty text, not a date in 1970.
        QTest::newRow("zero") << qint64(0) << now << QString() << QString();
        QTest::newRow("today") << at(2026, 3, 11, 9, 5) << now << "Ante meridiem09:05"
                               << "Ante meridiem09:05";
        // The half of the day is put before a 24-hour clock, so this is 00:30 and not 12:30.
        QTest::newRow("half past midnight") << at(2026, 3, 11, 0, 30) << now << "Ante meridiem00:30"
                                            << "Ante meridiem00:30";
        // Two hours after "now", yet on the same date, so it still counts as today. Noon itself
        // belongs to the second half of the day.
        QTest::newRow("noon, in the future") << at(2026, 3, 11, 12, 0) << now << "Post meridiem12:00"
                                             << "Post meridiem12:00";
        QTest::newRow("last minute") << at(2026, 3, 11, 23, 59) << now << "Post meridiem23:59"
                                     << "Post meridiem23:59";
        // Less than 24 hours back, 19 hours and 55 minutes, but on the date before: calendar days
        // decide, not elapsed time. The list form drops the clock and the pane form keeps it.
        QTest::newRow("yesterday") << at(2026, 3, 10, 14, 5) << now << "Yestoday"
                                   << "Yestoday Post meridiem14:05";
        QTest::newRow("sunday") << at(2026, 3, 8, 14, 5) << now << "Sunday"
                                << "Sunday Post meridiem14:05";
        // Six days back is the furthest that still gets a weekday name.
        QTest::newRow("six days") << at(2026, 3, 5, 8, 0) << now << "Thursday"
                                  << "Thursday Ante meridiem08:00";
        // Seven days back is a Wednesday again, the same weekday as "now", so the name would be
        // ambiguous and the date takes over. The list form uses slashes, the pane form dashes.
        QTest::newRow("a week") << at(2026, 3, 4, 9, 0) << now << "03/04"
                                << "03-04 Ante meridiem09:00";
        QTest::newRow("last year") << at(2015, 3, 7, 9, 5) << now << "2015/03/07"
                                   << "2015-03-07 Ante meridiem09:05";
        // Only nine hours and one date apart, but a different year is decided before "yesterday",
        // so the full date appears.
        QTest::newRow("new year's eve on new year's day")
            << at(2025, 12, 31, 23, 0) << QDateTime(QDate(2026, 1, 1), QTime(8, 0)) << "2025/12/31"
            << "2025-12-31 Post meridiem23:00";
    }
    void timeText()
    {
        QFETCH(qint64, time);
        QFETCH(QDateTime, now);
        QFETCH(QString, listText);
        QFETCH(QString, paneText);
        QCOMPARE(CWQGlobal::getTimeText(time, 1, now), listText);
        QCOMPARE(CWQGlobal::getTimeText(time, 2, now), paneText);
    }

    void stripTrailingUrl_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stripped");
        // The cut is made at the last "http" and takes the blank before it along; the earlier link
        // stays.
        QTest::newRow("two links") << "see http://a and http://b"
                                   << "see http://a and";
        // No word boundary is asked for: "http" at the end of a longer word is cut as well.
        QTest::newRow("inside a word") << "nohttp"
                                       << "no";
        QTest::newRow("no link") << "plain text"
                                 << "plain text";
    }
    void stripTrailingUrl()
    {
        QFETCH(QString, text);
        QFETCH(QString, stripped);
        QCOMPARE(CWQGlobal::stripTrailingUrl(text), stripped);
    }

    // The shipped Chinese catalogue of the context, as the examples of the time texts show them.
    void chineseTexts()
    {
        QTranslator translator;
        // The catalogue is looked up under the build directory, so VK_BINARY_DIR has to be set in
        // the environment of the run.
        QVERIFY(translator.load(qEnvironmentVariable("VK_BINARY_DIR") + "/tests/core/core_cn.qm"));
        // A failed check below returns before the removal at the end; the destructor of
        // QTranslator then takes it out, so later tests still see the source strings.
        QCoreApplication::installTranslator(&translator);
        const QDateTime now(QDate(2026, 3, 11), QTime(10, 0));
        QCOMPARE(CWQGlobal::getTimeText(at(2026, 3, 11, 9, 5), 1, now), QString::fromUtf8("上午09:05"));
        QCOMPARE(CWQGlobal::getTimeText(at(2026, 3, 10, 9, 5), 2, now), QString::fromUtf8("昨天 上午09:05"));
        QCOMPARE(
            CWQGlobal::getTimeText(at(2026, 3, 8, 14, 5), 2, now), QString::fromUtf8("星期天 下午14:05"));
        QCOMPARE(CWQGlobal::getMessageSummary("", 2, "", "", ""), QString::fromUtf8("[图文消息]"));
        QCOMPARE(CWQGlobal::getMessageSummary("", 25, "", "", "voice"), QString::fromUtf8("[通知]语音"));
        // Category 9 gives the prefix, then comes the text. The resource id "r" without a media
        // type counts as a document and gets a line of its own.
        QCOMPARE(
            CWQGlobal::getChatItemSummary("x", 0, "", "r", 9, ""), QString::fromUtf8("[位置上报]x\n[文档]"));
        QCoreApplication::removeTranslator(&translator);
    }

    void iconsAndLineBreaks()
    {
        QCOMPARE(CWQGlobal::getDialogTypeIcon(3), QStringLiteral(":/images/chat_gonghao.png"));
        QCOMPARE(CWQGlobal::getDialogTypeIcon(4), QStringLiteral(":/images/chat_gonghao.png"));
        QCOMPARE(CWQGlobal::getDialogTypeIcon(-3), QStringLiteral(":/images/chat_tongzhi.png"));
        QCOMPARE(CWQGlobal::getDialogTypeIcon(0), QStringLiteral(":/images/chat_group.png"));
        QCOMPARE(CWQGlobal::getDialogTypeIcon(1), QStringLiteral(":/images/chat_qunfa.png"));
        QCOMPARE(CWQGlobal::getDialogTypeIcon(-1), QStringLiteral(":/images/chat_persional.png"));
        // The icons are compiled in with the core library (registered with the settings store).
        CWQSettingsGlobal::instance();
        // Kind 2 has no expected path above; here it just has to lead to a picture that loads.
        for (int kind : { 3, -3, 0, 1, 2 })
            QVERIFY2(!QImage(CWQGlobal::getDialogTypeIcon(kind)).isNull(), qPrintable(QString::number(kind)));
        QVERIFY(!QImage(QStringLiteral(":/images/location_icon.png")).isNull());
        QVERIFY(QFile::exists(QStringLiteral(":/lang/tap.wav")));
        // Each break character becomes one blank, so "\r\n" leaves two.
        QCOMPARE(CWQGlobal::removeLineBreaks(QStringLiteral("a\r\nb\nc")), QStringLiteral("a  b c"));
        // Every line separator a row's one line would break at.
        QCOMPARE(CWQGlobal::removeLineBreaks(QString::fromUtf8("a\rb\u2028c\u2029d\u0085e\vf\fg")),
            QStringLiteral("a b c d e f g"));
    }

    void messageSummary_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("contentType");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("resId");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("summary");
        // Content types 2, 3, 7 and 19 have a fixed label; the content "x" does not show.
        QTest::newRow("rich media") << "x" << 2 << ""
                                    << ""
                                    << ""
                                    << "[Rich Media]";
        QTest::newRow("html") << "x" << 3 << ""
                              << ""
                              << ""
                              << "[html]";
        QTest::newRow("group card") << "x" << 7 << ""
                                    << ""
                                    << ""
                                    << "[Group card]";
        QTest::newRow("tarn card") << "x" << 19 << ""
                                   << ""
                                   << ""
                                   << "[Tarn card]";
        QTest::newRow("mail empty") << "" << 5 << ""
                                    << ""
                                    << ""
                                    << "No Message";
        // For type 5 the content may be a JSON list. The empty first title adds nothing, and the
        // line break in the second turns into a blank.
        QTest::newRow("mail titles") << "[{\"title\":\"\"},{\"title\":\"A\\nB\"}]" << 5 << ""
                                     << ""
                                     << ""
                                     << "A B";
        // Valid JSON without a title falls back to the content as it stands.
        QTest::newRow("mail without title") << "[{\"x\":1}]" << 5 << ""
                                            << ""
                                            << ""
                                            << "[{\"x\":1}]";
        // Content that does not parse is treated as plain text, which includes cutting the link at
        // its end.
        QTest::newRow("mail not json") << "[{broken http://x" << 5 << ""
                                       << ""
                                       << ""
                                       << "[{broken";
        QTest::newRow("mail text") << "read this http://x/y" << 5 << ""
                                   << ""
                                   << ""
                                   << "read this";
        QTest::newRow("notice text") << "a\nb" << 25 << ""
                                     << ""
                                     << ""
                                     << "[Notice]a b";
        // A notice without text is named after its attachment: the media type decides first, and a
        // resource id without one makes it a document. With neither, the bare prefix remains.
        QTest::newRow("notice voice") << "" << 25 << ""
                                      << ""
                                      << "voice"
                                      << "[Notice]voice";
        QTest::newRow("notice image") << "" << 25 << ""
                                      << ""
                                      << "image/png"
                                      << "[Notice]Image";
        QTest::newRow("notice document") << "" << 25 << ""
                                         << "r1"
                                         << ""
                                         << "[Notice]Document";
        QTest::newRow("notice bare") << "" << 25 << ""
                                     << ""
                                     << ""
                                     << "[Notice]";
        QTest::newRow("picture") << "" << 0 << ""
                                 << "r1"
                                 << "image/png"
                                 << "[Image]";
        // Any extra content, even an empty JSON object, makes the message an image and hides its
        // text "hi".
        QTest::newRow("extra content") << "hi" << 0 << "{}"
                                       << ""
                                       << ""
                                       << "[Image]";
        QTest::newRow("voice") << "" << 0 << ""
                               << "r1"
                               << "voice"
                               << "[Voice Message]";
        // A resource whose media type is neither picture nor voice is called a document.
        QTest::newRow("document") << "" << 0 << ""
                                  << "r1"
                                  << "application/pdf"
                                  << "[Document]";
        QTest::newRow("empty") << "" << 0 << ""
                               << ""
                               << ""
                               << "No Message";
        // The two blanks come from "\r\n", as in removeLineBreaks.
        QTest::newRow("text") << "one\r\ntwo" << 0 << ""
                              << ""
                              << ""
                              << "one  two";
    }
    void messageSummary()
    {
        QFETCH(QString, content);
        QFETCH(int, contentType);
        QFETCH(QString, extra);
        QFETCH(QString, resId);
        QFETCH(QString, mime);
        QFETCH(QString, summary);
        QCOMPARE(CWQGlobal::getMessageSummary(content, contentType, extra, resId, mime), summary);
    }

    // Unlike the message summary, this form may span lines: an optional category prefix, the text,
    // then the label of the attachment on a new line.
    void chatItemSummary_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("contentType");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("summary");
        QTest::newRow("card") << "x" << 7 << "" << 0 << ""
                              << "[Group card]";
        QTest::newRow("notice keeps line breaks") << "a\nb" << 25 << "" << 0 << ""
                                                  << "[Notice]a\nb";
        // With neither prefix nor text before it, the label starts without a line break.
        QTest::newRow("picture alone") << "" << 0 << "" << 0 << "image/png"
                                       << "[Image]";
        QTest::newRow("text and picture") << "look" << 0 << "" << 0 << "image/png"
                                          << "look\n[Image]";
        QTest::newRow("vote") << "which?" << 0 << "" << 3 << ""
                              << "[Vote]which?";
        // The prefix alone is enough to push the label to the next line, though the text is empty.
        QTest::newRow("location report with voice") << "" << 0 << "" << 9 << "voice"
                                                    << "[Location report]\n[Voice Message]";
        // Category 7 is no content type 7: the first row's card label comes from the content type,
        // while this category adds nothing.
        QTest::newRow("conference has no prefix") << "call" << 0 << "" << 7 << ""
                                                  << "call";
    }
    void chatItemSummary()
    {
        QFETCH(QString, content);
        QFETCH(int, contentType);
        QFETCH(QString, extra);
        QFETCH(int, category);
        QFETCH(QString, mime);
        QFETCH(QString, summary);
        // The resource id is left empty for all rows, so the attachment label here comes from the
        // media type alone.
        QCOMPARE(
            CWQGlobal::getChatItemSummary(content, contentType, extra, QString(), category, mime), summary);
    }

    void forwardRule_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("contentType");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<bool>("allowed");
        // This is the base case. Each refused row below changes just one of the three values, so a
        // failure points to the rule behind it.
        QTest::newRow("message") << 0 << 0 << "" << true;
        QTest::newRow("location report") << 9 << 0 << "" << true;
        QTest::newRow("location share") << 8 << 0 << "" << false;
        for (int category : { 1, 2, 3, 4, 7 })
            QTest::addRow("category %d", category) << category << 0 << "" << false;
        QTest::newRow("call") << 0 << 4 << "" << false;
        QTest::newRow("notice") << 0 << 25 << "" << false;
        QTest::newRow("voice") << 0 << 0 << "voice" << false;
        // A media type does not block forwarding by itself; voice does.
        QTest::newRow("picture") << 0 << 0 << "image/png" << true;
    }
    void forwardRule()
    {
        QFETCH(int, category);
        QFETCH(int, contentType);
        QFETCH(QString, mime);
        QFETCH(bool, allowed);
        QCOMPARE(CWQGlobal::canForwardMessage(category, contentType, mime), allowed);
    }

    // The one form a name from the server or another user is shown in: nothing invisible acts,
    // markup stays as typed, one line.
    void displayName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QString::fromUtf8("张三") << QString::fromUtf8("张三");
        QTest::newRow("markup as typed") << "RD <b>&amp; @name@"
                                         << "RD <b>&amp; @name@";
        QTest::newRow("picture as typed") << "<img src=\"/local/file.png\">"
                                          << "<img src=\"/local/file.png\">";
        // With the override acting, the name would be drawn as "Q3fdp.exe". Dropping the character
        // shows the true order.
        QTest::newRow("override") << QString::fromUtf8("Q3\u202eexe.pdf") << "Q3exe.pdf";
        QTest::newRow("isolates and marks") << QString::fromUtf8("\u2067a\u2069\u200e\u061cb") << "ab";
        QTest::newRow("zero-width characters")
            << QString::fromUtf8("A\u200bd\u200cm\u2060in\ufeff") << "Admin";
        // Here "\r\n" gives a single blank, as runs of white space are folded, where
        // removeLineBreaks leaves two.
        QTest::newRow("lines and tabs") << "a\r\nb\tc\u2028d"
                                        << "a b c d";
        // Other control characters vanish without a blank in their place, unlike the tab above.
        QTest::newRow("controls") << QString::fromUtf8("a\u0007b\u001bc") << "abc";
        QTest::newRow("blanks") << "  Team   one  "
                                << "Team one";
        QTest::newRow("emoji") << QString::fromUtf8("\U0001F600 Fun") << QString::fromUtf8("\U0001F600 Fun");
        QTest::newRow("only invisible") << QString::fromUtf8("\u200b\u202e") << "";
        // Default-ignorable characters that are no format characters draw nothing either.
        QTest::newRow("variation selector") << QString::fromUtf8("re\ufe0fport") << "report";
        QTest::newRow("grapheme joiner") << QString::fromUtf8("Ad\u034fmin") << "Admin";
        QTest::newRow("hangul fillers") << QString::fromUtf8("\u3164Li\uffa0\u115f") << "Li";
        QTest::newRow("mongolian selector and khmer vowel") << QString::fromUtf8("a\u180bb\u17b4c") << "abc";
        const QString longName = QString(300, QLatin1Char('n')) + QStringLiteral("-end");
        // The kept head is shortened by the tail and by one more for the ellipsis, so the result
        // is exactly kMaxShownNameChars long. The end of the name stays readable.
        QTest::newRow("long name elided in its middle")
            << longName
            << QString(CWQGlobal::kMaxShownNameChars - CWQGlobal::kElidedTailChars - 1, QLatin1Char('n'))
                + QChar(0x2026) + longName.right(CWQGlobal::kElidedTailChars);
        // Lengths count UTF-16 units, two for each emoji: 51 pairs, the ellipsis and 12 pairs make
        // 102 + 1 + 24 = 127. A cut through the middle of a pair would leave half a character, so
        // the cuts fall between pairs.
        QTest::newRow("long name of emoji keeps whole pairs") << QString::fromUtf8("\U0001F600").repeated(200)
                                                              << QString::fromUtf8("\U0001F600").repeated(51)
                + QChar(0x2026) + QString::fromUtf8("\U0001F600").repeated(12);
        // This selector takes two UTF-16 units, so it is recognised only when the pair is judged
        // as one code point.
        QTest::newRow("supplementary selector") << QString::fromUtf8("x\U000E0100y") << "xy";
        // Lookalike dots are no dots, as in file names: no name passes for an address.
        QTest::newRow("one dot leader") << QString::fromUtf8("www\u2024bank\u2024com") << "www_bank_com";
        QTest::newRow("fullwidth and small stops") << QString::fromUtf8("a\uff0eb\ufe52c") << "a_b_c";
        // The surrogate pair is replaced as a whole: one underscore, not two.
        QTest::newRow("supplementary lookalike") << QString::fromUtf8("x\U00010A50y") << "x_y";
    }
    void displayName()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(CWQGlobal::displayName(name), shown);
    }

    // A name of nothing visible is never shown empty: the account's number stands in.
    void displayNameWithAStandIn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("hangul filler only") << QString::fromUtf8("\u3164\u3164") << "10001";
        QTest::newRow("zero-width and override") << QString::fromUtf8("\u200b\u202e \u2060") << "10001";
        QTest::newRow("empty") << QString() << "10001";
        // One visible character is enough to keep the name; the filler before it is dropped as
        // usual.
        QTest::newRow("visible name") << QString::fromUtf8("\u3164Li") << "Li";
    }
    void displayNameWithAStandIn()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(CWQGlobal::displayName(name, CWQGlobal::accountNumber(QStringLiteral("10001@local.vokara"))),
            shown);
    }

    void htmlToPlainText()
    {
        // The end of a paragraph separates words like a blank, and the line break with its indent
        // folds into one blank. The outer blanks are trimmed.
        QCOMPARE(
            CWQGlobal::htmlToPlainText(QStringLiteral("  <p>Hello <b>big</b>\n   world</p><p>again</p> ")),
            QStringLiteral("Hello big world again"));
        QVERIFY(CWQGlobal::htmlToPlainText(QString()).isEmpty());
    }
};

VK_TEST_MAIN(TestGlobal)
#include "tst_global.moc"
