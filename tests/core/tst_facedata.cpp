/*
 * Checks the table of chat faces: its counts, its lookups by name and by index, and the pictures
 * its addresses point to. The tests of the shipped table share the CKLFaceData singleton and only
 * read from it. The tests of faulty or absent input build a table of their own from a given path,
 * so the shared one is not disturbed. The singleton is destroyed once, after the last test.
 */
#include "core/CKLFaceData.h"
#include "support/VkTest.h"

#include <QFile>

namespace {
QString url(const QString& file)
{
    return QStringLiteral("qrc:///face/images/face_images/") + file;
}
// An invalid variant turns into an empty map, so a failed lookup shows up as an empty text in the
// comparison.
QVariantMap face(const QVariant& value)
{
    return value.toMap();
}
}

class TestFaceData : public QObject {
    Q_OBJECT
private slots:
    void shippedTable()
    {
        CKLFaceData* table = CKLFaceData::instance();
        QCOMPARE(table->getFaceGroupCount(), 1);
        QCOMPARE(table->getFaceCount(0), 143);
        // The one group has index 0; an index past the end or below zero counts no faces and
        // raises no error.
        QCOMPARE(table->getFaceCount(1), 0);
        QCOMPARE(table->getFaceCount(-1), 0);
        QCOMPARE(table->getFaceGroupIconFilePath(0), url(QStringLiteral("em_0.png")));
        QVERIFY(table->getFaceGroupIconFilePath(1).isEmpty());
        QVERIFY(table->getFaceGroupIconFilePath(-1).isEmpty());
    }

    void lookups()
    {
        CKLFaceData* table = CKLFaceData::instance();
        const QVariantMap smile = face(table->getFaceItemVar(QStringLiteral("[微笑]")));
        QCOMPARE(smile.value("textFace").toString(), QStringLiteral("[微笑]"));
        QCOMPARE(smile.value("fileName").toString(), url(QStringLiteral("em_0.png")));
        QVERIFY(!table->getFaceItemVar(QStringLiteral("[nothing]")).isValid());

        // With 143 faces the last index is 142, and 143 is the first one refused below.
        const QVariantMap last = face(table->getFaceItemVarByIndex(0, 142));
        QCOMPARE(last.value("textFace").toString(), QStringLiteral("[无语]"));
        QCOMPARE(last.value("fileName").toString(), url(QStringLiteral("em_142.png")));
        QCOMPARE(
            face(table->getFaceItemVarByIndex(0, 88)).value("textFace").toString(), QStringLiteral("[NO]"));
        QVERIFY(!table->getFaceItemVarByIndex(0, 143).isValid());
        QVERIFY(!table->getFaceItemVarByIndex(1, 0).isValid());
        QVERIFY(!table->getFaceItemVarByIndex(-1, 0).isValid());
        // This form returns a pointer, so a bad index gives null where the variant form gives an
        // invalid variant.
        QVERIFY(!table->getFaceItemByIndex(0, -1));

        // The slots answer by name too, as the web views call them.
        QVariant byName;
        QVERIFY(QMetaObject::invokeMethod(
            table, "getFaceItemVarByIndex", Q_RETURN_ARG(QVariant, byName), Q_ARG(int, 0), Q_ARG(int, 1)));
        QCOMPARE(face(byName).value("textFace").toString(), QStringLiteral("[撇嘴]"));
    }

    void everyPictureIsCompiledIn()
    {
        CKLFaceData* table = CKLFaceData::instance();
        for (int i = 0; i < table->getFaceCount(0); ++i) {
            const CKLFaceItem* item = table->getFaceItemByIndex(0, i);
            QVERIFY(item);
            const QString resource = QUrl(item->fileUrl).path().prepend(QLatin1Char(':'));
            QVERIFY2(QFile::exists(resource), qPrintable(resource));
            // A file can exist and still not decode, so the picture is loaded as well.
            QVERIFY(!QImage(resource).isNull());
        }
    }

    void defectsAreSkipped()
    {
        CKLFaceData table(VkTest::sourcePath(QStringLiteral("tests/core/data/face/defects.json")));
        // The empty group is not counted; the bad entries are left out of their group.
        QCOMPARE(table.getFaceGroupCount(), 2);
        QCOMPARE(table.getFaceCount(0), 3);
        QCOMPARE(table.getFaceCount(1), 1);
        // A later duplicate replaces the picture of the earlier one.
        QCOMPARE(face(table.getFaceItemVar(QStringLiteral("[a]"))).value("fileName").toString(),
            url(QStringLiteral("a2.png")));
        // The duplicate takes over the place of the earlier entry: index 0 and the name "[a]" both
        // give a2.png.
        QCOMPARE(face(table.getFaceItemVarByIndex(0, 0)).value("fileName").toString(),
            url(QStringLiteral("a2.png")));
        QCOMPARE(face(table.getFaceItemVarByIndex(0, 2)).value("textFace").toString(), QStringLiteral("[c]"));
        QCOMPARE(table.getFaceGroupIconFilePath(0), url(QStringLiteral("i1.png")));
        // Group 1 exists in this table, so the empty path means it has no icon, not that the index
        // is out of range.
        QVERIFY(table.getFaceGroupIconFilePath(1).isEmpty());
    }

    void missingFileGivesEmptyTable()
    {
        CKLFaceData table(QStringLiteral(":/no/such/emotion.json"));
        QCOMPARE(table.getFaceGroupCount(), 0);
        QVERIFY(!table.getFaceItemVarByIndex(0, 0).isValid());
    }

    // Qt Test calls this slot once after all the others, when no test uses the shared table any
    // more.
    void cleanupTestCase() { CKLFaceData::destroyInstance(); }
};

VK_TEST_MAIN(TestFaceData)
#include "tst_facedata.moc"
