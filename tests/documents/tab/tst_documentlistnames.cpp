// The document lists draw a name from the server in its display form: a file or folder whose
// name holds a right-to-left override is drawn as the same name without it, never reordered
// into another ending.
#include "documents/tab/CWQComDocmentDelegate.h"
#include "documents/tab/CWQComDocumentModel.h"
#include "documents/tab/CWQDocListState.h"
#include "documents/tab/CWQDocmentModel.h"
#include "documents/tab/CWQDocumentDelgate.h"
#include "support/VkTest.h"

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

namespace {

// One row of the delegate, with the record at `record`, painted into a picture.
QImage paintRow(QStyledItemDelegate& delegate, const void* record)
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), qulonglong(quintptr(record)), Qt::DisplayRole);
    QImage image(420, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    delegate.paint(&painter, option, model.index(0, 0));
    painter.end();
    return image;
}

} // namespace

class TestDocumentListNames : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { CWQDocListState::reset(); }

    void namesAreDrawnInTheirDisplayForm_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        const QString override = QString::fromUtf8("Q3\u202efdp.exe");
        for (int list = 0; list < 3; ++list) {
            const char* kind = list == 0 ? "my documents" : list == 1 ? "library folder" : "library file";
            QTest::addRow("%s, override", kind) << list << override << "Q3fdp.exe";
        }
    }
    void namesAreDrawnInTheirDisplayForm()
    {
        QFETCH(int, list);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        CWQDocumentDelgate documents(nullptr);
        CWQComDocmentDelegate library(nullptr);
        auto paintNamed = [&](const QString& title) {
            if (list == 0) {
                CWQDocListState::docListMode = CWQDocListState::MyDocuments;
                CWQDocItem item;
                item.documentName = title;
                item.showSize = QStringLiteral("1 KB");
                return paintRow(documents, &item);
            }
            CWQDocListState::libraryLevel
                = list == 1 ? CWQDocListState::Folders : CWQDocListState::FolderFiles;
            CWQLibFolderItem folder;
            folder.title = title;
            CWQLibFileItem file;
            file.title = title;
            return list == 1 ? paintRow(library, &folder) : paintRow(library, &file);
        };
        const QImage hostile = paintNamed(name);
        QVERIFY(paintNamed(shown) != paintNamed(shown + QLatin1Char('x'))); // the name is drawn at all
        QVERIFY(hostile == paintNamed(shown));
    }
};

VK_TEST_MAIN(TestDocumentListNames)
#include "tst_documentlistnames.moc"
