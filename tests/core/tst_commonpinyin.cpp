/*
 * Checks the conversion of text to upper-case pinyin at two levels. names() sends whole strings
 * through toPinyin(), while codes() and everyHanziHasASyllable() call getPinyinOfCode() with a
 * number built as zone * 100 + position, so 1601 is zone 16, position 1. Qt Test runs a function
 * that has a _data partner once per row, and the partner supplies the columns fetched by name. The
 * cases share no state.
 */
#include "core/CWQCommonPinyin.h"
#include "support/VkTest.h"

#include <QSet>

namespace {

bool isSyllable(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return false;
    }
    return true;
}

} // namespace

class TestCommonPinyin : public QObject {
    Q_OBJECT
private slots:
    void names_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pinyin");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("two level-1 characters") << QString::fromUtf8("张三") << "ZHANGSAN";
        QTest::newRow("three characters") << QString::fromUtf8("王小明") << "WANGXIAOMING";
        QTest::newRow("compound surname") << QString::fromUtf8("诸葛亮") << "ZHUGELIANG";
        QTest::newRow("level-2 given name") << QString::fromUtf8("欧阳婧") << "OUYANGJING";
        QTest::newRow("level-2 surnames") << QString::fromUtf8("邝佟栾阚") << "KUANGTONGLUANKAN";
        QTest::newRow("level-2 characters") << QString::fromUtf8("司马懿赵芸鑫淼") << "SIMAYIZHAOYUNXINMIAO";
        QTest::newRow("mixed text") << QString::fromUtf8("Tom李2号 abc") << "TOMLI2HAO ABC";
        QTest::newRow("digits and blanks stay") << QString::fromUtf8("3 组 01") << "3 ZU 01";
        // From 0x60 up, the ASCII characters drop by 0x20 just as lower-case letters do: the
        // backtick (0x60) becomes @ (0x40) and ~ (0x7E) becomes ^ (0x5E), while _ (0x5F) stays.
        QTest::newRow("ASCII punctuation") << "a_b`c{d|e}f~"
                                           << "A_B@C[D\\E]F^";
        QTest::newRow("capitals stay") << "ABC-xyz"
                                       << "ABC-XYZ";
        // Zones 1 to 9 hold symbols: they give the character of their own code.
        QTest::newRow("full-width comma")
            << QString::fromUtf8("张，三") << "ZHANG" + QString(QChar(312)) + "SAN";
        // Its GB2312 bytes are A3 C1; less A0 each, that is zone 3, position 33, so code 333.
        QTest::newRow("full-width letter") << QString::fromUtf8("Ａ") << QString(QChar(333));
        // GBK extension characters have no zone-position code and drop out.
        QTest::newRow("GBK extension") << QString::fromUtf8("朱镕基") << "ZHUJI";
        QTest::newRow("GBK extension lead") << QString::fromUtf8("堃") << "";
        QTest::newRow("ER range") << QString::fromUtf8("而二") << "ERER";
        // 4337 reads CI although its neighbours 4336 and 4338 read SI; codes_data() pins all
        // three.
        QTest::newRow("CI inside SI") << QString::fromUtf8("伺四") << "CISI";
    }
    void names()
    {
        QFETCH(QString, text);
        QFETCH(QString, pinyin);
        QCOMPARE(CWQCommon::toPinyin(text), pinyin);
    }

    void unencodableTextNeverFails()
    {
        // Characters GBK lacks become the codec's replacement byte, never a syllable.
        const QString result = CWQCommon::toPinyin(QString::fromUtf8("한😀张"));
        QVERIFY(result.endsWith("ZHANG"));
        // The last character gives the five letters of ZHANG, so chopping five leaves what the
        // first two characters produced. How many replacement characters that is stays open.
        const QString replaced = result.chopped(5);
        // An empty remainder would let the loop below pass without testing anything.
        QVERIFY(!replaced.isEmpty());
        for (QChar c : replaced)
            QVERIFY(!c.isLetter());
    }

    void codes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("syllable");
        QTest::newRow("first") << 1601 << "A";
        // The ER range crosses a zone border: 2288 to 2294 ends zone 22 and 2301 opens zone 23,
        // with no characters at the numbers between.
        QTest::newRow("ER first") << 2288 << "ER";
        QTest::newRow("ER last") << 2301 << "ER";
        QTest::newRow("SI before CI") << 4336 << "SI";
        QTest::newRow("CI") << 4337 << "CI";
        QTest::newRow("SI after CI") << 4338 << "SI";
        QTest::newRow("ZHANG") << 5337 << "ZHANG";
        QTest::newRow("last level 1") << 5589 << "ZUO";
        // Characters out of the level-1 order carry their own readings.
        QTest::newRow("bi") << 1738 << "BI";
        QTest::newRow("cou") << 2053 << "COU";
        QTest::newRow("dai") << 2101 << "DAI";
        QTest::newRow("ga 1") << 2433 << "GA";
        QTest::newRow("ga 2") << 2434 << "GA";
        QTest::newRow("xie") << 4808 << "XIE";
        QTest::newRow("level 2 first") << 5601 << "CHU";
        QTest::newRow("level 2 WU") << 5603 << "WU";
        QTest::newRow("level 2 GE") << 5610 << "GE";
        QTest::newRow("level 2 M") << 6328 << "M";
        QTest::newRow("level 2 last") << 8794 << "ZHA";
        // A number that is no hanzi position comes back as the single character with that number.
        // Zone 55 ends at 89, positions stop at 94 and the table stops at 8794, so 5590, 5695,
        // 8795 and 8801 take this path too.
        QTest::newRow("symbol") << 312 << QString(QChar(312));
        QTest::newRow("unused level-1 slot") << 5590 << QString(QChar(5590));
        QTest::newRow("position 95") << 5695 << QString(QChar(5695));
        QTest::newRow("after the table") << 8795 << QString(QChar(8795));
        QTest::newRow("zone 88") << 8801 << QString(QChar(8801));
    }
    void codes()
    {
        QFETCH(int, code);
        QFETCH(QString, syllable);
        QCOMPARE(CWQCommon::getPinyinOfCode(code), syllable);
    }

    // Every GB2312 hanzi has a syllable, and level 2 uses only the client's syllables.
    void everyHanziHasASyllable()
    {
        QSet<QString> level1;
        for (int zone = 16; zone <= 55; ++zone) {
            // Zone 55 is filled up to position 89, which makes 39 * 94 + 89 = 3755 characters in
            // level 1. Going on to 5590 would fail, as it gives no syllable.
            for (int position = 1; position <= (zone == 55 ? 89 : 94); ++position) {
                const QString syllable = CWQCommon::getPinyinOfCode(zone * 100 + position);
                QVERIFY2(isSyllable(syllable), qPrintable(QString::number(zone * 100 + position)));
                level1.insert(syllable);
            }
        }
        // The set drops repeats, so this pins the number of different syllables, not of
        // characters.
        QCOMPARE(level1.size(), 393 + 2); // with COU and GA of the out-of-order characters
        QSet<QString> allowed = level1;
        for (const char* extra : { "CEN", "DIA", "LV", "M", "N", "NOU" })
            allowed.insert(QLatin1String(extra));
        for (int zone = 56; zone <= 87; ++zone) {
            for (int position = 1; position <= 94; ++position) {
                const QString syllable = CWQCommon::getPinyinOfCode(zone * 100 + position);
                QVERIFY2(allowed.contains(syllable),
                    qPrintable(QString("%1 gives %2").arg(zone * 100 + position).arg(syllable)));
            }
        }
    }
};

VK_TEST_MAIN(TestCommonPinyin)
#include "tst_commonpinyin.moc"
