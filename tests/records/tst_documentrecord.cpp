/*
 * Checks that a document record survives two trips: through a variant map, and through the JSON
 * text made by variantToJson. The JSON tests parse that text with Qt's own parser and feed the
 * resulting map to fromMap, so writer and reader are checked against each other. Domain handling
 * differs from the other fields: a record without a domain writes no recordDomain key.
 */
#include "records/CKLModelDocument.h"
#include "support/VkTest.h"
#include "tests/records/RecordMaps.h"

#include <QJsonDocument>
#include <QJsonObject>

class TestDocumentRecord : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QVariantMap>("in");
        QTest::addColumn<QVariantMap>("out");
        const QVariantMap full { { "recordDomain", "d1" }, { "id", 7 }, { "creatorLoginName", "cl" },
            { "documentName", "Plan.pdf" }, { "mimeType", "application/pdf" }, { "showSize", "1.2M" },
            { "resourceId", "r1" }, { "createTime", 100 }, { "modifyTime", 200 } };
        QTest::newRow("full") << full << full;
        // The expected output for an empty input: eight keys with zero or empty values, and no
        // recordDomain.
        const QVariantMap empty { { "id", 0 }, { "creatorLoginName", "" }, { "documentName", "" },
            { "mimeType", "" }, { "showSize", "" }, { "resourceId", "" }, { "createTime", 0 },
            { "modifyTime", 0 } };
        QTest::newRow("missing keys") << QVariantMap() << empty;
    }
    void roundTrip()
    {
        QFETCH(QVariantMap, in);
        QFETCH(QVariantMap, out);
        // An empty string means no difference, so a failure prints the text that describes the
        // mismatch.
        QCOMPARE(RecordMaps::difference(RecordMaps::roundTrip<CKLModelDocument>(in), out), QString());
    }

    void json_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Plan.pdf";
        // Quotes and backslashes must be escaped in the JSON, or the parse in the test slot would
        // fail.
        QTest::newRow("quotes and backslashes") << "a \"b\" \\c\\ d";
        QTest::newRow("non-Latin") << QString::fromUtf8("计划 – Übersicht.docx");
    }
    void json()
    {
        QFETCH(QString, name);
        CKLModelDocument document;
        document.id = 7;
        document.documentName = name;
        document.recordDomain = "d1";
        const QString text = document.variantToJson();
        // The text must be compact: one line, with no space after a colon. The sample names
        // contain neither sequence, so a match could come only from the layout.
        QVERIFY(!text.contains('\n'));
        QVERIFY(!text.contains(": "));
        QJsonParseError error;
        const QJsonDocument parsed = QJsonDocument::fromJson(text.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        CKLModelDocument back;
        back.fromMap(parsed.object().toVariantMap());
        QCOMPARE(back.documentName, name);
        QCOMPARE(back.id, qint64(7));
        QCOMPARE(back.recordDomain, QString("d1"));
    }

    void jsonOfNewRecord()
    {
        const QJsonObject object
            = QJsonDocument::fromJson(CKLModelDocument().variantToJson().toUtf8()).object();
        QCOMPARE(object.size(), 8);
        // The -1 and \"x\" fallbacks are returned when a key is missing or has another type, so
        // getting 0 and an empty string proves that both keys were written.
        QCOMPARE(object.value("id").toInt(-1), 0);
        QCOMPARE(object.value("documentName").toString("x"), QString());
        QVERIFY(!object.contains("recordDomain"));
    }
};

VK_TEST_MAIN(TestDocumentRecord)
#include "tst_documentrecord.moc"
