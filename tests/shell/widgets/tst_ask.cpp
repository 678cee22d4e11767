// Boxes, file dialogs and menus that answer by callback: who gets the answer, and what
// happens to a box whose asker leaves while it is open.
#include "support/VkTest.h"
#include "support/WhenUp.h"

#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQMessageBoxDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the user types into the file dialog's name field; a name it lists is selected.
void typeName(QFileDialog* dialog, const QString& name)
{
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
}

// The file dialog's list as it shows, once it lists `name`.
QAbstractItemView* listShowing(QFileDialog* dialog, const QString& name)
{
    for (auto* view : dialog->findChildren<QAbstractItemView*>()) {
        QAbstractItemModel* model = view->model();
        if (view->isVisible() && model && model->rowCount(view->rootIndex()) > 0
            && !model->match(
                         model->index(0, 0, view->rootIndex()), Qt::DisplayRole, name, 1, Qt::MatchExactly)
                    .isEmpty())
            return view;
    }
    return nullptr;
}

}

class TestAsk : public QObject {
    Q_OBJECT

private slots:
    void questionAnswers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("answer");
        QTest::newRow("ok") << "ok"
                            << "confirmed";
        QTest::newRow("cancel") << "cancel"
                                << "cancelled";
        QTest::newRow("close button") << "close"
                                      << "cancelled";
        QTest::newRow("escape") << "escape"
                                << "cancelled";
    }

    // The asker returns at once; the answer comes to its callback, and the box goes.
    void questionAnswers()
    {
        QFETCH(QString, how);
        QFETCH(QString, answer);
        QWidget owner;
        owner.show();
        QString heard;
        QPointer<CWQMessageBoxDialog> box = CWQAsk::question(
            &owner, QStringLiteral("Remove the chat?"), &owner, [&heard] { heard = "confirmed"; },
            [&heard] { heard = "cancelled"; });
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(QApplication::activeModalWidget(), box.data());
        QVERIFY(heard.isEmpty());
        if (how == "ok")
            box->m_btnOK->click();
        else if (how == "cancel")
            box->m_btnCancel->click();
        else if (how == "close")
            box->m_btnClose->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
        QCOMPARE(heard, answer);
        QTRY_VERIFY(box.isNull());
    }

    // A notification that retires the asking page while its question is open takes the box
    // with it; an answer never reaches what is gone.
    void askerLeavesWhileOpen()
    {
        bool called = false;
        auto* owner = new QWidget;
        owner->show();
        QPointer<CWQMessageBoxDialog> owned
            = CWQAsk::question(owner, QStringLiteral("Dismiss?"), owner, [&called] { called = true; });
        QVERIFY(QTest::qWaitForWindowExposed(owned));
        owner->deleteLater();
        QTRY_VERIFY(owned.isNull());

        // Without an owner the box is the application's, and goes with its asker.
        auto* asker = new QObject;
        QPointer<CWQMessageBoxDialog> loose
            = CWQAsk::question(nullptr, QStringLiteral("Exit?"), asker, [&called] { called = true; });
        QCOMPARE(loose->windowModality(), Qt::ApplicationModal);
        delete asker;
        QTRY_VERIFY(loose.isNull());
        QVERIFY(!called);

        // An information without a callback needs no asker.
        QPointer<CWQMessageBoxDialog> info = CWQAsk::inform(nullptr, QStringLiteral("Saved."));
        QVERIFY(QTest::qWaitForWindowExposed(info));
        info->m_btnOK->click();
        QTRY_VERIFY(info.isNull());
    }

    // A window's box or file dialog asked for by another object (a part of the window) goes
    // when that part goes, though the window stays: its answer could reach no one.
    void askerOtherThanTheOwnerLeaves_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a question") << "question";
        QTest::newRow("a file dialog") << "file";
    }

    void askerOtherThanTheOwnerLeaves()
    {
        QFETCH(QString, kind);
        QWidget window;
        window.show();
        auto* part = new QWidget(&window);
        bool called = false;
        QPointer<QDialog> dialog;
        if (kind == "question")
            dialog = CWQAsk::question(&window, QStringLiteral("Upload?"), part, [&called] { called = true; });
        else
            dialog = CWQAsk::openFile(&window, QString(), QDir::tempPath(), QString(), part,
                [&called](const QString&) { called = true; });
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->parentWidget(), &window);
        delete part;
        QTRY_VERIFY(dialog.isNull());
        QVERIFY(!called);
        QVERIFY(window.isVisible());
    }

    void saveFileAnswers()
    {
        QTemporaryDir dir;
        const QString proposed = dir.filePath(QStringLiteral("report.pdf"));
        QWidget owner;
        QString chosen;
        QPointer<QFileDialog> dialog = CWQAsk::saveFile(&owner, QStringLiteral("Save As"), proposed,
            QString(), &owner, [&chosen](const QString& path) { chosen = path; });
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog->selectedFiles().value(0), proposed);
        QVERIFY(chosen.isEmpty());
        QMetaObject::invokeMethod(dialog, "accept");
        QCOMPARE(chosen, proposed);
        QTRY_VERIFY(dialog.isNull());

        QPointer<QFileDialog> cancelled = CWQAsk::openFiles(&owner, QString(), dir.path(), QString(), &owner,
            [&chosen](const QStringList&) { chosen = QStringLiteral("called"); });
        QCOMPARE(cancelled->fileMode(), QFileDialog::ExistingFiles);
        QMetaObject::invokeMethod(cancelled, "reject");
        QCOMPARE(chosen, proposed);
        QTRY_VERIFY(cancelled.isNull());
    }

    // A proposal in a folder that does not exist (~/Pictures in a fresh home) starts in the
    // nearest folder above it, the name kept; no proposal starts where the user was, never in the
    // process's working folder.
    void fileDialogStartsInAFolderThatExists_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("proposed"); // under the test's folder
        QTest::addColumn<QString>("folder"); // "" : anywhere but the working folder
        QTest::addColumn<QString>("selected");
        QTest::newRow("save, missing folders") << true << "Pictures/2026/a.png" << "." << "a.png";
        QTest::newRow("save, existing folder") << true << "b.png" << "." << "b.png";
        QTest::newRow("open, missing folder") << false << "Pictures" << "." << "";
        QTest::newRow("open, existing folder") << false << "." << "." << "";
        QTest::newRow("open, nothing proposed") << false << "" << "" << "";
    }
    void fileDialogStartsInAFolderThatExists()
    {
        QFETCH(bool, save);
        QFETCH(QString, proposed);
        QFETCH(QString, folder);
        QFETCH(QString, selected);
        QTemporaryDir dir;
        QWidget owner;
        const QString path = proposed.isEmpty() ? QString() : QDir::cleanPath(dir.filePath(proposed));
        QPointer<QFileDialog> dialog = save
            ? CWQAsk::saveFile(&owner, QString(), path, QString(), &owner, [](const QString&) {})
            : CWQAsk::openFile(&owner, QString(), path, QString(), &owner, [](const QString&) {});
        if (folder.isEmpty())
            QVERIFY(dialog->directory() != QDir::current());
        else
            QCOMPARE(dialog->directory().absolutePath(), QDir(dir.filePath(folder)).absolutePath());
        if (!selected.isEmpty())
            QCOMPARE(dialog->selectedFiles().value(0), dir.filePath(selected));
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_VERIFY(dialog.isNull());
    }

    // The date column of a file dialog's list holds the dates as the locale writes them, inside
    // the dialog.
    // Its size and date columns are wide enough for what they show, and the date ends inside.
    void fileDialogShowsWholeSizesAndDates()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("report.pdf")), QByteArray(193, 'x')));
        QWidget owner;
        owner.show();
        QPointer<QFileDialog> dialog
            = CWQAsk::openFile(&owner, QString(), dir.path(), QString(), &owner, [](const QString&) {});
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(view);
        QTRY_VERIFY(view->model()->rowCount(view->rootIndex()) == 1);
        for (const int column : { 1, 3 }) {
            const QString text = view->model()->index(0, column, view->rootIndex()).data().toString();
            QVERIFY(!text.isEmpty());
            const int needs = static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column);
            QVERIFY2(view->header()->sectionSize(column) >= needs,
                qPrintable(QStringLiteral("\"%1\" needs %2, the column is %3")
                               .arg(text)
                               .arg(needs)
                               .arg(view->header()->sectionSize(column))));
        }
        const int end = view->header()->sectionViewportPosition(3) + view->header()->sectionSize(3);
        QVERIFY2(end <= view->viewport()->width(),
            qPrintable(QStringLiteral("the date ends at %1 of %2").arg(end).arg(view->viewport()->width())));
        dialog->grab().save(QDir::currentPath() + QStringLiteral("/file-dialog.png"));
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_VERIFY(dialog.isNull());
    }

    void saveFileAsksBeforeReplacing_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("replaced") << true;
        QTest::newRow("not replaced") << false;
    }

    // A file that exists is replaced only after our own question, which answers by callback
    // (Qt's would run a loop inside the dialog's accept()); No brings the dialog back.
    void saveFileAsksBeforeReplacing()
    {
        QFETCH(bool, replace);
        QTemporaryDir dir;
        const QString existing = dir.filePath(QStringLiteral("report.pdf"));
        QVERIFY(writeFile(existing, "old"));
        QWidget owner;
        owner.show();
        QString chosen;
        QPointer<QFileDialog> dialog = CWQAsk::saveFile(&owner, QStringLiteral("Save As"), existing,
            QString(), &owner, [&chosen](const QString& path) { chosen = path; });
        QMetaObject::invokeMethod(dialog, "accept");
        QVERIFY(chosen.isEmpty());
        QPointer<CWQMessageBoxDialog> box
            = qobject_cast<CWQMessageBoxDialog*>(QApplication::activeModalWidget());
        QVERIFY(box);
        QCOMPARE(box->messageLabel()->text(), QStringLiteral("report.pdf already exists. Replace it?"));
        QTRY_VERIFY(dialog.isNull());
        if (replace) {
            box->m_btnOK->click();
            QCOMPARE(chosen, existing);
            return;
        }
        box->m_btnCancel->click();
        QVERIFY(chosen.isEmpty());
        auto* again = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(again);
        QCOMPARE(again->selectedFiles().value(0), existing);
        delete again;
    }

    void dialogOutlivesQtsOwnLoops_data()
    {
        QTest::addColumn<QString>("inner");
        QTest::addColumn<QString>("goes");
        QTest::newRow("file not found, owner goes") << "missing"
                                                    << "owner";
        QTest::newRow("file not found, asker goes") << "missing"
                                                    << "asker";
        QTest::newRow("list menu, owner goes") << "menu"
                                               << "owner";
        QTest::newRow("delete question, owner goes") << "delete"
                                                     << "owner";
        QTest::newRow("delete question, sign-out") << "delete"
                                                   << "all";
    }

    // Qt's file dialog runs loops of its own below an exec(). When what it belongs to goes
    // meanwhile, its window closes with the Escape answer (nothing is deleted), and the dialog
    // goes only once that loop has returned; under the sanitizers a dialog freed below its own
    // frames fails.
    void dialogOutlivesQtsOwnLoops()
    {
        QFETCH(QString, inner);
        QFETCH(QString, goes);
        QTemporaryDir dir;
        const QString kept = dir.filePath(QStringLiteral("kept.txt"));
        QVERIFY(writeFile(kept, "kept"));
        QPointer<QWidget> owner = new QWidget;
        owner->show();
        QPointer<QObject> asker = new QObject;
        bool called = false;
        QPointer<QFileDialog> dialog
            = CWQAsk::openFile(goes == "asker" ? nullptr : owner.data(), QString(), dir.path(), QString(),
                goes == "asker" ? asker.data() : owner.data(), [&called](const QString&) { called = true; });
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        WhenUp away(
            []() -> QWidget* {
                if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                    return menu;
                return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            },
            [&](QWidget*) {
                if (goes == "owner")
                    delete owner;
                else if (goes == "asker")
                    delete asker;
                else
                    CWQAsk::closeAll();
            });
        if (inner == "missing") {
            typeName(dialog, QStringLiteral("missing.txt"));
            QMetaObject::invokeMethod(dialog, "accept");
        } else {
            QAbstractItemView* list = nullptr;
            QVERIFY(
                VkTest::waitUntil([&] { return (list = listShowing(dialog, QStringLiteral("kept.txt"))); }));
            typeName(dialog, QStringLiteral("kept.txt"));
            QVERIFY(list->selectionModel()->hasSelection());
            if (inner == "menu") {
                const QPoint at = list->visualRect(list->selectionModel()->selectedRows().value(0)).center();
                QContextMenuEvent request(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
                QApplication::sendEvent(list->viewport(), &request);
            } else {
                QApplication::setActiveWindow(dialog);
                list->setFocus();
                QTest::keyClick(list, Qt::Key_Delete);
            }
        }
        QVERIFY(VkTest::waitUntil([&] { return away.done(); }));
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(readFile(kept), QByteArray("kept"));
        QVERIFY(!called);
        delete owner;
        delete asker;
    }

    // The chosen action still fires, and the menu is gone afterwards.
    // A question asked on a file dialog's choice, with no owner named, opens over the window the
    // user was in, not over the file dialog that is still active while it hands out the choice.
    void questionAfterAFileDialogIsOverTheWindowBehindIt()
    {
        QTemporaryDir dir;
        const QString existing = dir.filePath(QStringLiteral("report.pdf"));
        QVERIFY(writeFile(existing, "old"));
        QWidget window;
        window.setGeometry(40, 30, 420, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        QPointer<QFileDialog> dialog = CWQAsk::saveFile(
            nullptr, QStringLiteral("Save As"), existing, QString(), &window, [](const QString&) {});
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QApplication::setActiveWindow(dialog);
        QCOMPARE(QApplication::activeWindow(), dialog.data());
        QVERIFY(dialog->geometry().center() != window.geometry().center());
        QMetaObject::invokeMethod(dialog, "accept");
        QPointer<CWQMessageBoxDialog> box
            = qobject_cast<CWQMessageBoxDialog*>(QApplication::activeModalWidget());
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        const QPoint off = box->geometry().center() - window.geometry().center();
        QVERIFY2(off.manhattanLength() <= 2,
            qPrintable(QStringLiteral("%1, %2 off the window's centre").arg(off.x()).arg(off.y())));
        box->m_btnOK->click();
        QTRY_VERIFY(box.isNull());
    }

    void menuPopsUpAndGoes()
    {
        QWidget owner;
        owner.show();
        auto* menu = new QMenu(&owner);
        QAction* remove = menu->addAction(QStringLiteral("Remove"));
        bool removed = false;
        connect(remove, &QAction::triggered, &owner, [&removed] { removed = true; });
        QPointer<QMenu> shown = menu;
        CWQAsk::popup(menu, owner.mapToGlobal(QPoint(5, 5)));
        QTRY_VERIFY(menu->isVisible());
        menu->setActiveAction(remove);
        QTest::keyClick(menu, Qt::Key_Return);
        QVERIFY(removed);
        QTRY_VERIFY(shown.isNull());
    }
};

VK_TEST_MAIN(TestAsk)
#include "tst_ask.moc"
