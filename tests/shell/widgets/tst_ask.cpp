// Boxes, file dialogs and menus that answer by callback: who gets the answer, and what
// happens to a box whose asker leaves while it is open.
#include "support/VkTest.h"

#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQMessageBoxDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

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

    // The chosen action still fires, and the menu is gone afterwards.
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
