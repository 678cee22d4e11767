// The Document page as the program installs it, against the local server with its document
// library: the root rows, the department library (folders, back row, a PDF and a picture,
// deletion asked first with a 64-bit id), my documents (upload with progress, search,
// deletion) and the favourite messages (listed, forwarded, downloaded, saved, removed).
#include "../../modules/TwoUserRig.h"
#include "../PdfFixtures.h"

#include "app/CWQProgramWiring.h"
#include "chat/CWQForwardMsgDialog.h"
#include "chat/MsgShowWidget.h"
#include "contacts/CWQSearchBox.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "documents/CWQDocumentResources.h"
#include "documents/CWQMyDocuments.h"
#include "documents/CWQPictureShowDialog.h"
#include "documents/pdf/CWQDocViewPdfFormWidget.h"
#include "documents/tab/CWQComDocumentModel.h"
#include "documents/tab/CWQComDocumentTableview.h"
#include "documents/tab/CWQDocAndFavListDlg.h"
#include "documents/tab/CWQDocListState.h"
#include "documents/tab/CWQDocNavView.h"
#include "documents/tab/CWQDocmentModel.h"
#include "documents/tab/CWQDocmentTableView.h"
#include "documents/tab/CWQDocumentDelgate.h"
#include "documents/tab/CWQDocumentTableWidget.h"
#include "documents/tab/CWQUploadRule.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqFavorite.h"
#include "modules/CWQModuleReqLibBase.h"
#include "modules/CWQModuleReqResource.h"
#include "protocol/packets/DocumentPackets.h"
#include "protocol/packets/FavoritePackets.h"
#include "protocol/packets/MessagePackets.h"
#include "records/CWQModelRealServerInfo.h"
#include "records/CWQModelUserMessage.h"
#include "records/ConversationRecords.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQShellHooks.h"
#include "shell/CWQStartup.h"
#include "shell/widgets/CWQAnimate.h"
#include "shell/widgets/CWQMessageBoxDialog.h"
#include "shell/widgets/CWQTableModel.h"
#include "support/FakeLauncher.h"
#include "support/LocalTestClient.h"
#include "support/VkTest.h"
#include "tools/localserver/CWQLocalDemoFiles.h"
#include "tools/localserver/CWQLocalHttpServer.h"
#include "tools/localserver/CWQLocalServer.h"
#include "tools/localserver/CWQLocalWebServices.h"

#include <QFileDialog>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMovie>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QWebFrame>
#include <QWebView>

namespace {
const quint64 kPlatA = 7601;
const quint64 kPlatB = 7602;
const QString kUserA = QStringLiteral("10001@local.vokara");
const QString kUserB = QStringLiteral("10002@local.vokara");
const int kWait = 60000;

QString screenshotFolder()
{
    const QString folder
        = qEnvironmentVariable("VK_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Answers the modal windows as a user would: message boxes (counted, answered with
// boxAnswer), the file dialogs (the files set here), the overwrite question (yes) and the
// next popup menu (the action named in menuAction).
class ModalAnswers : public QObject {
public:
    ModalAnswers()
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswers::answer);
        m_timer.start(50);
    }

    QStringList boxes;
    int boxAnswer = 1;
    QString openFile;
    QString saveFile;
    QString menuAction;
    QStringList menuTexts;
    QString forwardTo;
    QStringList questions;
    int forwards = 0;

private:
    void answer()
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu && menu->isVisible() && !menuAction.isEmpty()) {
            menuTexts.clear();
            for (QAction* action : menu->actions())
                menuTexts << action->text();
            for (QAction* action : menu->actions()) {
                if (action->text() == menuAction) {
                    menuAction.clear();
                    // Chosen after this answer returns: the action may open a modal window,
                    // which this timer must be free to answer.
                    menu->setActiveAction(action);
                    QTimer::singleShot(0, menu, [menu] { QTest::keyClick(menu, Qt::Key_Return); });
                    return;
                }
            }
        }
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            if (auto* box = qobject_cast<CWQMessageBoxDialog*>(window)) {
                boxes << box->messageLabel()->text();
                box->done(boxAnswer);
            } else if (auto* dialog = qobject_cast<QFileDialog*>(window)) {
                if (++m_dialogTicks % 100 == 0)
                    qWarning() << "file dialog still open:" << dialog->selectedFiles()
                               << dialog->directory().path() << QApplication::activePopupWidget()
                               << QApplication::activeModalWidget();
                const QFileInfo file(dialog->acceptMode() == QFileDialog::AcceptOpen ? openFile : saveFile);
                // Typed, as a user would: the dialog's file list may not have seen a new file yet.
                dialog->setDirectory(file.absolutePath());
                if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    edit->setText(file.absoluteFilePath());
                else
                    dialog->selectFile(file.absoluteFilePath());
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            } else if (auto* question = qobject_cast<QMessageBox*>(window)) {
                questions << question->text();
                QAbstractButton* yes = question->button(QMessageBox::Yes);
                (yes ? yes : question->button(QMessageBox::Ok))->click();
            } else if (auto* forward = qobject_cast<CWQForwardMsgDialog*>(window)) {
                // Without the conversation the test fails instead of waiting for ever.
                if (++m_forwardTicks > 1200) {
                    m_forwardTicks = 0;
                    forward->reject();
                    return;
                }
                // The conversation with the other demo user, once the list is filled.
                const QAbstractItemModel* rows = forward->table()->model();
                for (int row = 0; rows && row < rows->rowCount(); ++row) {
                    const QModelIndex index = rows->index(row, 0);
                    const CWQModelChatItem* chat = CWQTableModel::recordOf<CWQModelChatItem>(index);
                    if (chat && chat->dialogId == forwardTo) {
                        ++forwards;
                        QTimer::singleShot(
                            0, forward, [forward, index] { forward->on_tvForwardChat_clicked(index); });
                        return;
                    }
                }
            }
        }
    }

    QTimer m_timer;
    int m_forwardTicks = 0;
    int m_dialogTicks = 0;
};

} // namespace

class TestDocumentsTabEndToEnd : public QObject, public TwoUserRig {
    Q_OBJECT

public:
    TestDocumentsTabEndToEnd()
        : TwoUserRig(kPlatA, kPlatB)
    {
    }

private slots:
    void initTestCase()
    {
        prepareClients(5000);
        qApp->setQuitOnLastWindowClosed(false);
        // The program's own wiring, as app/main.cpp installs it.
        CWQProgramWiring::install();
        QVERIFY2(startRig({}, Window::Later), qPrintable(m_server->error()));
        QVERIFY(m_server->startWeb());
        // The platforms name the local server's web part as their document library.
        for (quint64 uPlatId : { kPlatA, kPlatB }) {
            CWQModelRealServerInfo info = MessageSignInLink::account(uPlatId, m_server->port());
            info.serverAttr.knowledgeBaseServer
                = QStringLiteral("http://127.0.0.1:%1").arg(m_server->http()->port());
            // Enciphered files come from the resource download server the server names.
            CWQModelRealServerInfo named;
            named.fromMap(m_server->server()->ownServerInfo());
            info.serverAttr.resDownloadServer = named.serverAttr.resDownloadServer;
            CWQBuilder::instance()->createPlat(info);
        }
        QVERIFY(signIn(kPlatB));
        QVERIFY(signIn(kPlatA));
        CWQBuilder::instance()->switchLoginedServer(kPlatA);
        CWQBuilder::instance()->setMainWinShowed(true);
        QCOMPARE(CWQBuilder::instance()->getCurrentUPlatId(), kPlatA);
        // The library's demo files get their content on the resource server.
        const QString pdf = PdfFixtures::writeDocument(m_state->filePath(QStringLiteral("handbook.pdf")), 2);
        m_server->server()->resources().files().putResource(QStringLiteral("lib-res-1"), fileBytes(pdf),
            QStringLiteral("handbook.pdf"), QStringLiteral("application/pdf"));
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(40, 120, 200));
        const QString png = m_state->filePath(QStringLiteral("roadmap.png"));
        picture.save(png);
        m_server->server()->resources().files().putResource(QStringLiteral("lib-res-3"), fileBytes(png),
            QStringLiteral("roadmap.png"), QStringLiteral("image/png"));

        // The conversation list, which sends what the forward dialog hands it.
        m_conversations.reset(CWQShellHooks::instance().createChatTab());
        m_libraryKnownAtStart = CWQBuilder::instance()->getLibbaseEnabled(kPlatA);
        QWidget* made = CWQShellHooks::instance().createDocumentsTab();
        m_page = qobject_cast<CWQDocAndFavListDlg*>(made);
        QVERIFY(m_page);
        m_page->resize(1000, 680);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
    }

    void cleanupTestCase()
    {
        delete m_page;
        m_conversations.reset();
        stopRig();
    }

    // What the main window calls on its Document page exists; "My Department" joins the root
    // rows once the library reports folders, however often that is reported.
    void rootRowsAndTheMainWindowsCalls()
    {
        CWQDocmentModel* model = documents()->documentModel();
        QCOMPARE(CWQDocListState::docListMode, int(CWQDocListState::RootRows));
        // The sign-in may have learnt already that the library is enabled.
        QCOMPARE(model->rowCount(), m_libraryKnownAtStart ? 3 : 2);
        QVERIFY(QMetaObject::invokeMethod(m_page, "onQueryFiles"));
        CWQBuilder::instance()->module<CWQModuleReqLibBase>()->queryLibbaseFolderCount(kPlatA);
        QTRY_VERIFY_WITH_TIMEOUT(CWQBuilder::instance()->getLibbaseEnabled(kPlatA), kWait);
        for (int i = 0; i < 2; ++i)
            QVERIFY(QMetaObject::invokeMethod(m_page, "resetDocumentList"));
        QCOMPARE(model->rowCount(), 3);
        QStringList titles;
        for (const CWQDocRootItem* item : model->rootItems())
            titles << item->title;
        QCOMPARE(titles, QStringList({ "My Document", "My Department", "Favorite message" }));
        shot(QStringLiteral("documentstab_root"));
    }

    // A library that does not answer stops the loading animation and says so, in its own
    // words; coming back asks again. A folder whose files do not come keeps its way back.
    void aFailedLibraryAnswerIsShown()
    {
        CWQLocalHttpServer* http = m_server->http();
        // A key answered empty ends the wait as a failure, and the next visit asks again.
        http->addRoute(libraryPath("authtoskey.do"), libraryAnswering(QStringLiteral("OK"), QString()));
        clickRow(documents(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(department() && department()->hasFailed(), kWait);
        QVERIFY(!department()->loadingAnimation()->isVisible());
        QCOMPARE(department()->failureLabel()->text(),
            QStringLiteral("The department library could not be loaded."));
        m_server->server()->webServices()->install(*http);
        navView()->form->m_btn_pre->click();

        http->addRoute(libraryPath("queryFolderList.do"), failingLibrary("The library is being maintained"));
        clickRow(documents(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(department() && department()->hasFailed(), kWait);
        QVERIFY(!department()->loadingAnimation()->isVisible());
        QVERIFY(!department()->loadingAnimation()->movie()
            || department()->loadingAnimation()->movie()->state() == QMovie::NotRunning);
        QVERIFY(department()->failureLabel()->isVisible());
        QCOMPARE(department()->failureLabel()->text(),
            QStringLiteral("The department library could not be loaded.\nThe library is being maintained"));
        shot(QStringLiteral("documentstab_library_failed"));
        m_server->server()->webServices()->install(*http);
        navView()->form->m_btn_pre->click();
        clickRow(documents(), 1);
        QVERIFY(department()->loadingAnimation()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(department()->libraryModel()->folders().size(), 2, kWait);
        QVERIFY(!department()->failureLabel()->isVisible());
        QVERIFY(!department()->hasFailed());

        http->addRoute(libraryPath("queryFileList.do"), failingLibrary(QString()));
        clickRow(department(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(department()->hasFailed(), kWait);
        QVERIFY(!department()->loadingAnimation()->isVisible());
        QCOMPARE(department()->failureLabel()->text(),
            QStringLiteral("The department library could not be loaded."));
        const QList<CWQLibFileItem*>& files = department()->libraryModel()->files();
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first()->fileType, QStringLiteral("goback"));
        shot(QStringLiteral("documentstab_library_folder_failed"));
        m_server->server()->webServices()->install(*http);
        clickRow(department(), 0);
        QCOMPARE(CWQDocListState::libraryLevel, int(CWQDocListState::Folders));
        navView()->form->m_btn_pre->click();
        QCOMPARE(CWQDocListState::docListMode, int(CWQDocListState::RootRows));
    }

    // Folders, a folder's files under the back row, the back row, a PDF in the viewer and a
    // picture in the picture viewer; a repeated key lists no folder twice; a file whose id
    // is beyond 32 bits is deleted after the user agrees.
    void departmentLibrary()
    {
        clickRow(documents(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(department() && department()->libraryModel()->folders().size() == 2, kWait);
        QVERIFY(!documents()->isVisible());
        QCOMPARE(navView()->form->m_btn_document->text(), QStringLiteral("My Department"));
        QVERIFY(!navView()->form->m_btn_update->isVisible());
        shot(QStringLiteral("documentstab_library"));

        // A second key answer at the folder level asks for nothing.
        const int keys = m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_LIBBASE_GETSKEY).size();
        const int folderAnswers = m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_LIBBASE_FOLDER_GET).size();
        CWQBuilder::instance()->module<CWQModuleReqLibBase>()->queryLibbaseSKey(kPlatA);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_LIBBASE_GETSKEY).size(), keys + 1, kWait);
        QCoreApplication::processEvents();
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_LIBBASE_FOLDER_GET).size(), folderAnswers);
        QCOMPARE(department()->libraryModel()->folders().size(), 2);

        openFolder(0);
        const QList<CWQLibFileItem*>& files = department()->libraryModel()->files();
        QCOMPARE(files.size(), 4); // the back row and the three policies
        QCOMPARE(files.first()->fileType, QStringLiteral("goback"));
        QVERIFY(!navView()->isVisible());
        QVERIFY(files.at(1)->id > qint64(std::numeric_limits<qint32>::max()));
        shot(QStringLiteral("documentstab_library_folder"));

        // The PDF is downloaded and shown.
        clickRow(department(), 1);
        QVERIFY(m_page->docViewer());
        QTRY_VERIFY_WITH_TIMEOUT(viewerShowsPages() && viewerDrewText(), kWait);
        shot(QStringLiteral("documentstab_library_pdf"));

        // Deleting asks first: refused, nothing is sent; agreed, the file is gone for good.
        const qint64 id = files.at(2)->id;
        m_answers.boxAnswer = 0;
        m_answers.boxes.clear();
        m_answers.menuAction = QStringLiteral("Delete document");
        rightClickRow(department(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(m_answers.boxes.size(), 1, kWait);
        QCOMPARE(m_answers.menuTexts, QStringList { "Delete document" });
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_LIBBASE_FILE_REMOVE).size(), 0);
        m_answers.boxAnswer = 1;
        m_answers.menuAction = QStringLiteral("Delete document");
        rightClickRow(department(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_LIBBASE_FILE_REMOVE).size(), 1, kWait);
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_LIBBASE_FILE_REMOVE).first().code, 0);
        // The back row's right half does nothing; its arrow half leads back to the folders.
        QTest::mouseClick(department()->viewport(), Qt::LeftButton, {},
            department()->visualRect(department()->model()->index(0, 0)).center() + QPoint(80, 0));
        QCOMPARE(CWQDocListState::libraryLevel, int(CWQDocListState::FolderFiles));
        clickRow(department(), 0);
        QCOMPARE(CWQDocListState::libraryLevel, int(CWQDocListState::Folders));
        QVERIFY(navView()->isVisible());
        QVERIFY(!m_page->docViewer());
        openFolder(0);
        QCOMPARE(department()->libraryModel()->files().size(), 3);
        for (const CWQLibFileItem* file : department()->libraryModel()->files())
            QVERIFY(file->id != id);
        clickRow(department(), 0);

        // The picture of the second folder opens in the controller's picture viewer.
        openFolder(1);
        clickRow(department(), 1);
        auto* viewer
            = qobject_cast<CWQPictureShowDialog*>(CWQDeamonWidget::instance()->getPictureShowDialog());
        QVERIFY(viewer);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->isVisible(), kWait);
        viewer->hide();
        clickRow(department(), 0);
        navView()->form->m_btn_pre->click();
        QCOMPARE(CWQDocListState::docListMode, int(CWQDocListState::RootRows));
        QVERIFY(documents()->isVisible());
    }

    // An upload shows its progress and becomes a document; search filters the stored rows;
    // the PDF opens in the viewer; deletion asks first and closes the viewer.
    void myDocumentsUploadSearchAndDelete()
    {
        clickRow(documents(), 0);
        QCOMPARE(CWQDocListState::docListMode, int(CWQDocListState::MyDocuments));
        QVERIFY(m_page->documentWidget()->searchBox->isVisible());
        QVERIFY(navView()->form->m_btn_update->isVisible());
        m_answers.openFile
            = PdfFixtures::writeDocument(m_state->filePath(QStringLiteral("报告 report.pdf")), 3);
        m_log->clear();
        navView()->form->m_btn_update->click();
        QTRY_COMPARE_WITH_TIMEOUT(documents()->documentModel()->documents().size(), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_DOC_CREATE).isEmpty(), kWait);
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_DOC_CREATE).size(), 1);
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_DOC_CREATE).first().code, 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            firstDocument() && firstDocument()->id > 0 && firstDocument()->progress == -1, kWait);
        QCOMPARE(firstDocument()->uploadState, int(CWQDocItem::Normal));
        bool sawProgress = false;
        for (const NotifyLog::Resource& report : m_log->resources())
            sawProgress = sawProgress || report.map.value(QStringLiteral("currSize")).toULongLong() > 0;
        QVERIFY(sawProgress);
        QVERIFY(documents()->pendingUploads.isEmpty());

        // The server's list replaces the rows from the store.
        QVERIFY(QMetaObject::invokeMethod(m_page, "onQueryFiles"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_DOC_QUERY).isEmpty(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(documents()->documentModel()->documents().size(), 1, kWait);

        setSearch(QStringLiteral("nothing like it"));
        QCOMPARE(documents()->documentModel()->documents().size(), 0);
        QVERIFY(documents()->emptyLabel()->isVisible());
        setSearch(QStringLiteral("report"));
        QCOMPARE(documents()->documentModel()->documents().size(), 1);
        setSearch(QString());
        QCOMPARE(documents()->documentModel()->documents().size(), 1);

        clickRow(documents(), 0);
        QVERIFY(m_page->docViewer());
        QTRY_VERIFY_WITH_TIMEOUT(viewerShowsPages() && viewerDrewText(), kWait);
        shot(QStringLiteral("documentstab_mydocument"));
        // The same row keeps the viewer as it is.
        CWQDocViewPdfFormWidget* shown = m_page->docViewer();
        clickRow(documents(), 0);
        QCOMPARE(m_page->docViewer(), shown);

        m_answers.boxes.clear();
        m_answers.boxAnswer = 0;
        m_answers.menuAction = QStringLiteral("delete new Doc");
        rightClickRow(documents(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_answers.boxes.size(), 1, kWait);
        QCOMPARE(documents()->documentModel()->documents().size(), 1);
        m_answers.boxAnswer = 1;
        m_answers.menuAction = QStringLiteral("delete new Doc");
        rightClickRow(documents(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_DOC_DELETE).isEmpty(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(documents()->documentModel()->documents().size(), 0, kWait);
        QVERIFY(!m_page->docViewer());
        QVERIFY(documents()->emptyLabel()->isVisible());
        navView()->form->m_btn_document->click();
        QCOMPARE(CWQDocListState::docListMode, int(CWQDocListState::RootRows));
    }

    // A file that cannot be uploaded is refused with its reason; nothing is stored.
    void emptyFileIsRefused()
    {
        clickRow(documents(), 0);
        const QString empty = m_state->filePath(QStringLiteral("empty.txt"));
        writeFile(empty, QByteArray());
        m_answers.openFile = empty;
        m_answers.boxes.clear();
        navView()->form->m_btn_update->click();
        QTRY_COMPARE_WITH_TIMEOUT(
            m_answers.boxes, QStringList { "The file size should not be 0 byte.!" }, kWait);
        QCOMPARE(documents()->documentModel()->documents().size(), 0);
        navView()->form->m_btn_pre->click();
    }

    // The resource module's rule decides what may be uploaded: 1 <= size < 104857600.
    void uploadSizeRule_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("refusal");
        const QString tooBig = QStringLiteral("The file size should not beyond 100MB.!");
        const QString empty = QStringLiteral("The file size should not be 0 byte.!");
        QTest::newRow("missing") << qint64(-1) << empty;
        QTest::newRow("empty") << qint64(0) << empty;
        QTest::newRow("one byte") << qint64(1) << QString();
        QTest::newRow("just below") << qint64(104857599) << QString();
        QTest::newRow("the limit") << qint64(104857600) << tooBig;
        QTest::newRow("above") << qint64(104857601) << tooBig;
    }

    void uploadSizeRule()
    {
        QFETCH(qint64, size);
        QFETCH(QString, refusal);
        QCOMPARE(CWQUploadRule::refusal(size), refusal);
    }

    // An upload the resource server refuses marks its row failed; "retry" uploads it again
    // and the document is created.
    void failedUploadIsRetried()
    {
        clickRow(documents(), 0);
        const QString file = m_state->filePath(QStringLiteral("minutes.txt"));
        // Above one part (1 MiB), so the refused parts make it fail.
        writeFile(file, QByteArray(2500000, 'm'));
        m_answers.openFile = file;
        m_log->clear();
        m_server->server()->resources().files().refuseParts(1000000);
        navView()->form->m_btn_update->click();
        QTRY_COMPARE_WITH_TIMEOUT(documents()->documentModel()->documents().size(), 1, kWait);
        // The transfer retries by itself until it gives up; only then is the row's retry the
        // user's alone.
        QTRY_VERIFY_WITH_TIMEOUT(uploadGaveUp(), kWait);
        QVERIFY(firstDocument());
        QCOMPARE(firstDocument()->uploadState, int(CWQDocItem::Failed));
        QVERIFY(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_DOC_CREATE).isEmpty());
        shot(QStringLiteral("documentstab_upload_failed"));

        m_server->server()->resources().files().refuseParts(0);
        const QRect rowRect = documents()->visualRect(documents()->model()->index(0, 0));
        QTest::mouseClick(
            documents()->viewport(), Qt::LeftButton, {}, CWQDocumentDelgate::retryArea(rowRect).center());
        QTRY_VERIFY_WITH_TIMEOUT(!m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_DOC_CREATE).isEmpty(), kWait);
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_DOC_CREATE).first().code, 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            firstDocument() && firstDocument()->id > 0 && firstDocument()->progress == -1, kWait);
        QCOMPARE(firstDocument()->uploadState, int(CWQDocItem::Normal));
        navView()->form->m_btn_pre->click();
    }

    // A document the server refuses to create after its upload: the row carries its type from
    // the start, is never shown as done, says why and waits for its retry, also at the next
    // load; the retry creates it and it opens.
    void aRefusedCreationWaitsForItsRetry()
    {
        clickRow(documents(), 0);
        m_answers.openFile = PdfFixtures::writeDocument(m_state->filePath(QStringLiteral("refused.pdf")), 1);
        m_answers.boxes.clear();
        m_log->clear();
        int creations = 0;
        const QMetaObject::Connection watching = connect(m_server->server(), &CWQLocalServer::requestReceived,
            this, [&creations](quint32 command, quint16, const QVariantMap&) {
                creations += command == PTCL_DOCUMENT_CREATE;
            });
        m_server->server()->setRefused(PTCL_DOCUMENT_CREATE, 55);
        navView()->form->m_btn_update->click();
        QTRY_VERIFY_WITH_TIMEOUT(firstDocument() && firstDocument()->documentName == "refused.pdf", kWait);
        QCOMPARE(firstDocument()->mimeType, QStringLiteral("application/pdf"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_DOC_CREATE).isEmpty(), kWait);
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_DOC_CREATE).first().code, 55);
        QTRY_COMPARE_WITH_TIMEOUT(m_answers.boxes,
            QStringList { "The document could not be created: Refused by the server" }, kWait);
        QCOMPARE(firstDocument()->uploadState, int(CWQDocItem::Failed));
        clickRow(documents(), 0);
        QVERIFY(!m_page->docViewer());
        shot(QStringLiteral("documentstab_creation_refused"));

        // As at the next start: the row still waits for the user, and nothing was asked again.
        m_server->server()->setRefused(PTCL_DOCUMENT_CREATE, 0);
        documents()->reloadDocuments();
        QVERIFY(firstDocument());
        QCOMPARE(firstDocument()->documentName, QStringLiteral("refused.pdf"));
        QCOMPARE(firstDocument()->uploadState, int(CWQDocItem::Failed));
        QCOMPARE(creations, 1);

        m_log->clear();
        const QRect rowRect = documents()->visualRect(documents()->model()->index(0, 0));
        QTest::mouseClick(
            documents()->viewport(), Qt::LeftButton, {}, CWQDocumentDelgate::retryArea(rowRect).center());
        QTRY_VERIFY_WITH_TIMEOUT(!m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_DOC_CREATE).isEmpty(), kWait);
        disconnect(watching);
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_DOC_CREATE).first().code, 0);
        QCOMPARE(creations, 2);
        QTRY_VERIFY_WITH_TIMEOUT(firstDocument() && firstDocument()->id > 0, kWait);
        QCOMPARE(firstDocument()->uploadState, int(CWQDocItem::Normal));
        documents()->reloadDocuments();
        QCOMPARE(firstDocument()->uploadState, int(CWQDocItem::Normal));
        QCOMPARE(documentNames().count(QStringLiteral("refused.pdf")), 1);
        clickRow(documents(), 0);
        QVERIFY(m_page->docViewer());
        QTRY_VERIFY_WITH_TIMEOUT(viewerShowsPages(), kWait);
        navView()->form->m_btn_pre->click();
    }

    // An upload keeps its name through a reload, during the transfer and after it; one that
    // reached the server while its document stayed uncreated (the request unanswered, as when
    // the program ended) is created again under that name.
    void anUnfinishedUploadKeepsItsName()
    {
        clickRow(documents(), 0);
        const QString name = QStringLiteral("议程 agenda.txt");
        const QString file = m_state->filePath(name);
        writeFile(file, QByteArray(3000, 'a'));
        m_answers.openFile = file;
        m_log->clear();
        QStringList createdNames;
        const QMetaObject::Connection watching = connect(m_server->server(), &CWQLocalServer::requestReceived,
            this, [&createdNames](quint32 command, quint16, const QVariantMap& body) {
                if (command == PTCL_DOCUMENT_CREATE)
                    createdNames << body.value(QStringLiteral("documentName")).toString();
            });
        m_server->server()->setSilent(PTCL_DOCUMENT_CREATE, true);
        navView()->form->m_btn_update->click();
        QTRY_VERIFY_WITH_TIMEOUT(firstDocument() && firstDocument()->documentName == name, kWait);
        const QString resId = firstDocument()->resourceId;
        documents()->reloadDocuments();
        QVERIFY(firstDocument());
        QCOMPARE(firstDocument()->resourceId, resId);
        QCOMPARE(firstDocument()->documentName, name);
        // The file is on the server; its document request goes unanswered.
        QTRY_VERIFY_WITH_TIMEOUT(!createdNames.isEmpty(), kWait);
        QVERIFY(!documents()->hasPendingUpload(resId));
        m_server->server()->setSilent(PTCL_DOCUMENT_CREATE, false);
        // While that request is on its way a reload asks nothing more: a second request would
        // make a second document of the same file.
        documents()->reloadDocuments();
        QCOMPARE(firstDocument()->documentName, name);
        QCOMPARE(firstDocument()->uploadState, int(CWQDocItem::Pending));
        auto createdWith = [this](bool success) {
            for (const NotifyLog::Entry& entry : m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_DOC_CREATE))
                if ((entry.code == 0) == success)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(
            createdWith(false) && !CWQMyDocuments::instance()->isCreating(kPlatA, resId), kWait);
        QVERIFY(!createdWith(true));
        QCOMPARE(createdNames.size(), 1);
        // Given up on, as when the program ended: the next reload asks again, once.
        documents()->reloadDocuments();
        QCOMPARE(firstDocument()->uploadState, int(CWQDocItem::Pending));
        QTRY_VERIFY_WITH_TIMEOUT(createdWith(true), kWait);
        disconnect(watching);
        QCOMPARE(createdNames, QStringList({ name, name }));
        const QList<QVariantMap> stored = CWQBuilder::instance()->querySql(
            kPlatA, QStringLiteral("select keyword from commonData where type = 6 and msgId != 0"));
        QStringList keywords;
        for (const QVariantMap& row : stored)
            keywords << row.value(QStringLiteral("keyword")).toString();
        QVERIFY2(keywords.contains(name), qPrintable(keywords.join(QLatin1Char(','))));
        QVERIFY(!keywords.contains(QString()));
        navView()->form->m_btn_pre->click();
    }

    // The favourites page lists the server's favourites; a file favourite is downloaded and
    // saved over an existing file with the download kept; one is forwarded; removing the last
    // one shows the empty page.
    void favourites()
    {
        const QByteArray content("favourite file content\n");
        m_server->server()->resources().files().putResource(
            QStringLiteral("fav-res-1"), content, QStringLiteral("notes.txt"), QStringLiteral("text/plain"));
        keepFileAsFavourite(QStringLiteral("fav-res-1"), QStringLiteral("notes.txt"),
            QStringLiteral("text/plain"), QStringLiteral("23 B"));
        if (QTest::currentTestFailed())
            return;

        clickRow(documents(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(m_page->favoriteView() && m_page->favoriteView()->isVisible(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(favoriteIds().size() == 1, kWait);
        const quint64 favId = favoriteIds().first();
        shot(QStringLiteral("documentstab_favourites"));

        // Save as over an existing file: the chosen file receives the download; a stale file
        // of the same name in the documents folder is never copied over it.
        const QString stale = CWQSettingsGlobal::instance()->getDocPath() + QStringLiteral("/notes.txt");
        writeFile(stale, "stale copy");
        const QString target = m_state->filePath(QStringLiteral("chosen notes.txt"));
        writeFile(target, "old content of the chosen file");
        m_answers.saveFile = target;
        m_page->slotClickedFromWebkit(link(QStringLiteral("saveas"), favId));
        QTRY_COMPARE_WITH_TIMEOUT(fileBytes(target), content, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!downloadsOf(QStringLiteral("fav-res-1")).isEmpty(), kWait);
        QCoreApplication::processEvents();
        QCOMPARE(fileBytes(target), content);

        // A plain download into the documents folder.
        m_page->slotClickedFromWebkit(link(QStringLiteral("download"), favId));
        QTRY_VERIFY_WITH_TIMEOUT(downloadsOf(QStringLiteral("fav-res-1")).size() >= 2, kWait);

        // A save that cannot be written says so instead of passing for done.
        CWQModuleReqResource* resources = CWQBuilder::instance()->module<CWQModuleReqResource>();
        QTRY_VERIFY_WITH_TIMEOUT(
            !resources->getRealResPath(kPlatA, QStringLiteral("fav-res-1")).isEmpty(), kWait);
        m_answers.saveFile = QStringLiteral("/no-such-folder-of-this-test/notes.txt");
        m_page->slotClickedFromWebkit(link(QStringLiteral("saveas"), favId));
        QTRY_VERIFY_WITH_TIMEOUT(m_page->favoriteView()->tipLabel(), kWait);
        QCOMPARE(m_page->favoriteView()->tipLabel()->text(), QStringLiteral("Copy file failed!"));

        // Forward into the conversation with the other user: the conversation list sends it,
        // and the other user's client receives the file.
        QVERIFY(m_conversations);
        const int received = m_log->of(kPlatB, WQNR::NOTIFY_USERMESSAGE_RECV).size();
        m_answers.forwardTo = kUserB;
        m_answers.menuTexts.clear();
        m_answers.menuAction = QStringLiteral("Forward");
        m_answers.boxAnswer = 1;
        m_page->on_messageView_signalContextMenuForMsgId(QString::number(favId));
        QTRY_VERIFY_WITH_TIMEOUT(!m_log->of(kPlatA, WQNR::NOTIFY_FORWARD_MSG).isEmpty(), kWait);
        QCOMPARE(m_answers.menuTexts, QStringList({ "Forward", "Remove from Favorites" }));
        QVERIFY(m_answers.forwards >= 1);
        const QVariantMap payload = m_log->of(kPlatA, WQNR::NOTIFY_FORWARD_MSG).last().map;
        QCOMPARE(payload.value(QStringLiteral("msgId")).toULongLong(), favId);
        QTRY_VERIFY_WITH_TIMEOUT(m_log->of(kPlatB, WQNR::NOTIFY_USERMESSAGE_RECV).size() > received, kWait);
        QCOMPARE(m_log->of(kPlatB, WQNR::NOTIFY_USERMESSAGE_RECV)
                     .last()
                     .map.value(QStringLiteral("dialogId"))
                     .toString(),
            kUserA);

        // A removal the server refuses is told and keeps the favourite.
        m_server->server()->setRefused(PTCL_FAVORITE_REMOVE, 56);
        m_answers.boxes.clear();
        m_answers.menuAction = QStringLiteral("Remove from Favorites");
        m_page->on_messageView_signalContextMenuForMsgId(QString::number(favId));
        QTRY_COMPARE_WITH_TIMEOUT(m_answers.boxes,
            QStringList { "The favorite could not be removed: Refused by the server" }, kWait);
        m_server->server()->setRefused(PTCL_FAVORITE_REMOVE, 0);
        QVERIFY(m_page->favoriteView());
        QCOMPARE(favoriteIds(), QList<quint64> { favId });

        // Removing the last favourite shows the empty page.
        m_answers.menuAction = QStringLiteral("Remove from Favorites");
        m_page->on_messageView_signalContextMenuForMsgId(QString::number(favId));
        QTRY_VERIFY_WITH_TIMEOUT(!m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_FAV_REMOVE).isEmpty(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_page->emptyFavoriteLabel() && m_page->emptyFavoriteLabel()->isVisible(), kWait);
        QVERIFY(!m_page->favoriteView());
        shot(QStringLiteral("documentstab_favourites_empty"));
    }

    // Save as of an enciphered favourite already on disk hands over the file the user can open,
    // deciphered first; a failed decipherment is told and leaves the chosen file alone. Its open
    // deciphers it first, then hands the plain copy to the desktop.
    void anEncipheredFavouriteIsSavedPlain()
    {
        const QString resId = QStringLiteral("lib-res-5");
        const QString title = QStringLiteral("保密协议 NDA.pdf");
        const QByteArray plain = CWQLocalDemoFiles::draw(QStringLiteral("pdf"), title);
        QVERIFY(plain.startsWith("%PDF"));
        keepFileAsFavourite(
            resId, title, QStringLiteral("application/pdf"), QStringLiteral("%1 B").arg(plain.size()));
        if (QTest::currentTestFailed())
            return;
        clickRow(documents(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(favoriteIds().size() == 1, kWait);
        const quint64 favId = favoriteIds().first();

        // Downloaded as stored: enciphered, no plain copy yet.
        CWQModuleReqResource* resources = CWQBuilder::instance()->module<CWQModuleReqResource>();
        m_page->slotClickedFromWebkit(link(QStringLiteral("download"), favId, resId));
        QTRY_VERIFY_WITH_TIMEOUT(!resources->getRealResPath(kPlatA, resId).isEmpty(), kWait);
        const QVariantMap cipher = resources->getEncryptionStatus(kPlatA, resId).toMap();
        QCOMPARE(cipher.value(QStringLiteral("status")).toInt(), 1);
        QVERIFY(fileBytes(resources->getRealResPath(kPlatA, resId)) != plain);

        // A plain copy that cannot be written: the save says so.
        const QString blocked = cipher.value(QStringLiteral("decFilePath")).toString();
        QVERIFY(QDir().mkpath(blocked));
        const QString target = m_state->filePath(QStringLiteral("chosen NDA.pdf"));
        writeFile(target, "old content of the chosen file");
        m_answers.saveFile = target;
        m_page->slotClickedFromWebkit(link(QStringLiteral("saveas"), favId, resId));
        QTRY_VERIFY_WITH_TIMEOUT(m_page->favoriteView()->tipLabel()
                && m_page->favoriteView()->tipLabel()->text() == QStringLiteral("Copy file failed!"),
            kWait);
        QCOMPARE(fileBytes(target), QByteArray("old content of the chosen file"));

        QVERIFY(QDir(blocked).removeRecursively());
        m_page->slotClickedFromWebkit(link(QStringLiteral("saveas"), favId, resId));
        QTRY_COMPARE_WITH_TIMEOUT(fileBytes(target), plain, kWait);

        // Downloaded and saved as: the chosen file gets the plain form too, deciphered anew.
        QVERIFY(QFile::remove(blocked));
        const QString downloaded = m_state->filePath(QStringLiteral("downloaded NDA.pdf"));
        m_answers.saveFile = downloaded;
        m_page->slotClickedFromWebkit(link(QStringLiteral("download-saveas"), favId, resId));
        QTRY_COMPARE_WITH_TIMEOUT(fileBytes(downloaded), plain, kWait);
        // The record still names the stored form, elsewhere: deciphered again it is the plain file.
        const QString stored = resources->getRealResPath(kPlatA, resId);
        QVERIFY(!stored.isEmpty() && QFileInfo(stored) != QFileInfo(downloaded));
        QVERIFY(fileBytes(stored) != plain);
        QVERIFY(QFile::remove(blocked));
        m_answers.saveFile = m_state->filePath(QStringLiteral("again NDA.pdf"));
        m_page->slotClickedFromWebkit(link(QStringLiteral("saveas"), favId, resId));
        QTRY_COMPARE_WITH_TIMEOUT(fileBytes(m_answers.saveFile), plain, kWait);

        // Opened from the disk: a failed decipherment is told and opens nothing; a whole one
        // hands the plain copy to the desktop.
        QTemporaryDir bin;
        QVERIFY(!FakeLauncher::write(bin.path(), 0).isEmpty());
        const QByteArray path = qgetenv("PATH");
        const auto restorePath = qScopeGuard([path] { qputenv("PATH", path); });
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        QVERIFY(QFile::remove(blocked) && QDir().mkpath(blocked));
        m_page->slotClickedFromWebkit(link(QStringLiteral("open"), favId, resId));
        QTRY_VERIFY_WITH_TIMEOUT(m_page->favoriteView()->tipLabel()
                && m_page->favoriteView()->tipLabel()->text()
                    == QStringLiteral("The file could not be opened"),
            kWait);
        QVERIFY(QDir(blocked).removeRecursively());
        m_page->slotClickedFromWebkit(link(QStringLiteral("open"), favId, resId));
        const QStringList opened {
            QUrl::fromLocalFile(QFileInfo(blocked).absoluteFilePath()).toString(QUrl::FullyEncoded)
        };
        QTRY_COMPARE_WITH_TIMEOUT(FakeLauncher::asked(bin.path()), opened, kWait);
        QCOMPARE(fileBytes(blocked), plain);

        // Every local form gone: the folder link says the file is not there, and opening it
        // fetches it and then opens it.
        const QString documentsCopy = resources->userCopyPath(kPlatA, resId);
        QVERIFY(!documentsCopy.isEmpty());
        for (const QString& path : { blocked, documentsCopy, resources->getRealResPath(kPlatA, resId) })
            QVERIFY2(QFile::remove(path), qPrintable(path));
        m_page->slotClickedFromWebkit(link(QStringLiteral("openDir"), favId, resId));
        QTRY_VERIFY_WITH_TIMEOUT(m_page->favoriteView()->tipLabel()
                && m_page->favoriteView()->tipLabel()->text()
                    == QStringLiteral("The file does not exist, probably was deleted or moved to elsewhere"),
            kWait);
        m_page->slotClickedFromWebkit(link(QStringLiteral("open"), favId, resId));
        QTRY_COMPARE_WITH_TIMEOUT(FakeLauncher::asked(bin.path()).size(), 2, kWait);
        QCOMPARE(fileBytes(QUrl(FakeLauncher::asked(bin.path()).last()).toLocalFile()), plain);

        m_answers.menuAction = QStringLiteral("Remove from Favorites");
        m_answers.boxAnswer = 1;
        m_page->on_messageView_signalContextMenuForMsgId(QString::number(favId));
        QTRY_VERIFY_WITH_TIMEOUT(!m_page->favoriteView(), kWait);
    }

    // The library's enciphered document opened in the viewer: the download folder gets the PDF
    // the user can open (never the stored form under its name), and the viewer's folder button
    // shows that file.
    void theLibrarysEncipheredDocumentLeavesAPlainCopy()
    {
        struct FolderSpy : CWQDocumentResources {
            QStringList shown;
            void showInFolder(const QString& path) override { shown << path; }
        } spy;
        CWQDocumentResources::install(&spy);
        const auto uninstall = qScopeGuard([] { CWQDocumentResources::install(nullptr); });
        const QString resId = QStringLiteral("lib-res-5");
        const QString title = QStringLiteral("保密协议 NDA.pdf");
        const QByteArray plain = CWQLocalDemoFiles::draw(QStringLiteral("pdf"), title);
        const QString inDownloads = CWQSettingsGlobal::instance()->getDocPath() + QLatin1Char('/') + title;
        // Nothing of it on disk yet: the viewer downloads it.
        CWQModuleReqResource* resources = CWQBuilder::instance()->module<CWQModuleReqResource>();
        QFile::remove(resources->getRealResPath(kPlatA, resId));
        QFile::remove(resources->getEncryptionStatus(kPlatA, resId)
                          .toMap()
                          .value(QStringLiteral("decFilePath"))
                          .toString());
        QFile::remove(inDownloads);

        clickRow(documents(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(department() && department()->libraryModel()->folders().size() == 2, kWait);
        openFolder(0);
        int row = -1;
        const QList<CWQLibFileItem*>& files = department()->libraryModel()->files();
        for (int i = 0; i < files.size(); ++i)
            if (files.at(i)->value == resId)
                row = i;
        QVERIFY(row > 0);
        clickRow(department(), row);
        QVERIFY(m_page->docViewer());
        QTRY_VERIFY_WITH_TIMEOUT(viewerShowsPages(), kWait);
        QCOMPARE(fileBytes(inDownloads), plain);
        const QString stored = resources->getRealResPath(kPlatA, resId);
        QVERIFY(!stored.isEmpty() && fileBytes(stored) != plain);
        QVERIFY(!CWQUtil::isInsideFolder(CWQSettingsGlobal::instance()->getDocPath(), stored));
        m_page->docViewer()->form()->btnOpen->click();
        // Found off the window thread, then shown.
        QTRY_COMPARE_WITH_TIMEOUT(spy.shown, QStringList { inDownloads }, kWait);

        clickRow(department(), 0);
        navView()->form->m_btn_pre->click();
        QTRY_VERIFY_WITH_TIMEOUT(documents()->isVisible(), kWait);
    }

    // The user's documents and favourites live in the server's state folder: after the server
    // restarts, the tab lists them again as they were.
    void documentsAndFavouritesOutliveAServerRestart()
    {
        auto other = LocalTestClient::demoUser(m_server->port(), 1);
        QVERIFY(other);
        CKLPtclSendInstantMessage message;
        message.userMessage = CWQModelUserMessage::newOutgoingMessage(kUserA, 1);
        message.userMessage->message = QStringLiteral("kept across a restart");
        QVERIFY(other->request(message));
        other.reset();
        m_log->clear();
        CWQBuilder::instance()->module<CWQModuleReqFavorite>()->createFavorite(
            kPlatA, quint64(message.userMessageId), WQ::MESSAGE_CATEGORY_MESSAGE);
        QTRY_VERIFY_WITH_TIMEOUT(!m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_FAV_CREATE).isEmpty(), kWait);
        clickRow(documents(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_DOC_QUERY).isEmpty(), kWait);
        const QStringList kept = documentNames();
        QVERIFY(!kept.isEmpty());
        navView()->form->m_btn_pre->click();

        const int signIns = m_link.signIns(kPlatA);
        QVERIFY(m_server->recreate());
        QVERIFY(m_server->startWeb());
        QTRY_VERIFY_WITH_TIMEOUT(m_link.signIns(kPlatA) > signIns, kWait);
        m_log->clear();
        clickRow(documents(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_DOC_QUERY).isEmpty(), kWait);
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_DOC_QUERY).first().code, 0);
        QCOMPARE(documentNames(), kept);
        navView()->form->m_btn_pre->click();
        clickRow(documents(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(favoriteIds().size() == 1, kWait);
        QVERIFY(m_page->favoriteView()->view()->page()->mainFrame()->toPlainText().contains(
            QStringLiteral("kept across a restart")));
    }

    // The tab's texts in Chinese, from the program's compiled catalogue; a page made then
    // shows them (last: a new page resets the lists' shared state).
    void chineseTexts()
    {
        CWQStartup::initResources();
        QTranslator chinese;
        QVERIFY(chinese.load(QStringLiteral(":/lang/vokara_cn.qm")));
        QCoreApplication::installTranslator(&chinese);
        {
            CWQDocAndFavListDlg page;
            page.resize(1000, 680);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            CWQDocumentTableWidget* parts = page.documentWidget();
            QStringList titles;
            for (const CWQDocRootItem* item : parts->documentView->documentModel()->rootItems())
                titles << item->title;
            QCOMPARE(titles, QStringList({ "我的文档", "我的部门", "收藏消息" }));
            QCOMPARE(parts->searchBox->edit()->placeholderText(), QStringLiteral("搜索我的文档"));
            clickRow(parts->documentView, 0);
            QCOMPARE(parts->navView->form->m_btn_document->text(), QStringLiteral("我的文档"));
            QCoreApplication::processEvents();
            QVERIFY(page.grab().save(screenshotFolder() + QStringLiteral("/documentstab_mydocument_cn.png")));
        }
        QCoreApplication::removeTranslator(&chinese);
    }

private:
    CWQDocmentTableView* documents() const { return m_page->documentWidget()->documentView; }
    // Read afresh at each look: the model makes new rows whenever the list is answered.
    const CWQDocItem* firstDocument() const { return documents()->documentModel()->documents().value(0); }
    CWQComDocumentTableview* department() const { return m_page->documentWidget()->departmentView; }
    CWQDocNavView* navView() const { return m_page->documentWidget()->navView; }

    // A file message from the other user, kept as a favourite by this one.
    void keepFileAsFavourite(
        const QString& resId, const QString& fileName, const QString& mimeType, const QString& size)
    {
        auto other = LocalTestClient::demoUser(m_server->port(), 1);
        QVERIFY(other);
        CKLPtclSendInstantMessage message;
        message.userMessage = CWQModelUserMessage::newOutgoingMessage(kUserA, 1);
        message.userMessage->message = fileName;
        message.userMessage->contentType = WQ::MESSAGE_CONTENTTYPE_MULTIMEDIA;
        message.userMessage->mimeType = mimeType;
        message.userMessage->attachmentResId = resId;
        message.userMessage->attachmentName = fileName + QStringLiteral(", ") + size;
        QVERIFY(other->request(message));
        QCOMPARE(message.stateCode, 0);
        m_log->clear();
        CWQBuilder::instance()->module<CWQModuleReqFavorite>()->createFavorite(
            kPlatA, quint64(message.userMessageId), WQ::MESSAGE_CATEGORY_MESSAGE);
        QTRY_VERIFY_WITH_TIMEOUT(!m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_FAV_CREATE).isEmpty(), kWait);
    }

    void shot(const QString& name)
    {
        QCoreApplication::processEvents();
        QVERIFY(m_page->grab().save(screenshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    static void clickRow(QTableView* view, int row)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
            view->visualRect(view->model()->index(row, 0)).topLeft() + QPoint(20, 20));
    }

    static void rightClickRow(QTableView* view, int row)
    {
        QTest::mousePress(view->viewport(), Qt::RightButton, {},
            view->visualRect(view->model()->index(row, 0)).topLeft() + QPoint(20, 20));
    }

    void openFolder(int folder)
    {
        const int answers = m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_LIBBASE_FILE_GET).size();
        clickRow(department(), folder);
        QCOMPARE(CWQDocListState::libraryLevel, int(CWQDocListState::FolderFiles));
        QTRY_COMPARE_WITH_TIMEOUT(
            m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_LIBBASE_FILE_GET).size(), answers + 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!department()->libraryModel()->files().isEmpty(), kWait);
    }

    static QString libraryPath(const char* service)
    {
        return QStringLiteral("/dms/api/vkclient/") + QLatin1String(service);
    }

    // The library's answer when it refuses: a failure state with its description.
    static CWQLocalHttpServer::Route failingLibrary(const QString& description)
    {
        return libraryAnswering(QStringLiteral("FAIL"), description);
    }

    // An answer of the library with that state and description and nothing else.
    static CWQLocalHttpServer::Route libraryAnswering(const QString& state, const QString& description)
    {
        return [state, description](const CWQLocalHttpServer::Request&) {
            const QVariantMap response { { QStringLiteral("state"), state },
                { QStringLiteral("description"), description } };
            return CWQLocalHttpServer::Response { 200,
                QJsonDocument::fromVariant(QVariantMap { { QStringLiteral("response"), response } }).toJson(),
                "application/json; charset=utf-8" };
        };
    }

    void setSearch(const QString& text)
    {
        CWQSearchBox* box = m_page->documentWidget()->searchBox;
        box->edit()->setText(text);
        m_page->onSearch(text);
    }

    // The viewer's page count once the PDF is open ("/" and the count).
    bool viewerShowsPages() const
    {
        CWQDocViewPdfFormWidget* viewer = m_page->docViewer();
        auto* pages = viewer ? viewer->findChild<QLabel*>(QStringLiteral("pageCount")) : nullptr;
        return pages && pages->text().startsWith(QLatin1Char('/'));
    }

    // Black text inside the page area, below the viewer's header: the page is rendered.
    bool viewerDrewText() const
    {
        const QImage image = m_page->docViewer()->grab().toImage();
        for (int y = 120; y < image.height(); y += 2) {
            for (int x = 0; x < image.width(); x += 2) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() < 40 && c.green() < 40 && c.blue() < 40)
                    return true;
            }
        }
        return false;
    }

    QStringList documentNames() const
    {
        QStringList names;
        for (const CWQDocItem* item : documents()->documentModel()->documents())
            names << item->documentName;
        return names;
    }

    QList<quint64> favoriteIds() const
    {
        QList<quint64> ids;
        if (!m_page->favoriteView())
            return ids;
        const QString list = m_page->favoriteView()
                                 ->view()
                                 ->page()
                                 ->mainFrame()
                                 ->evaluateJavaScript(QStringLiteral(
                                     "Array.prototype.map.call(document.querySelectorAll('[id^=Root_]'),"
                                     "function(e){return e.id.substring(5);}).join(',')"))
                                 .toString();
        for (const QString& id : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
            ids << id.toULongLong();
        return ids;
    }

    static QUrl link(const QString& op, quint64 favId, const QString& resId = QStringLiteral("fav-res-1"))
    {
        return QUrl(QStringLiteral("custom://?id=document_%1_1&op=%2&resid=%3").arg(favId).arg(op, resId));
    }

    // The last report of the first document's upload is a failure its transfer does not retry.
    bool uploadGaveUp() const
    {
        const CWQDocItem* row = firstDocument();
        const QList<NotifyLog::Resource> reports = m_log->resources();
        for (auto report = reports.crbegin(); row && report != reports.crend(); ++report) {
            if (report->resId == row->resourceId)
                return report->status != 0 && report->map.contains(QStringLiteral("reqKeep"))
                    && !report->map.value(QStringLiteral("reqKeep")).toBool();
        }
        return false;
    }

    QList<NotifyLog::Resource> downloadsOf(const QString& resId) const
    {
        QList<NotifyLog::Resource> done;
        for (const NotifyLog::Resource& report : m_log->resources()) {
            if (report.resId == resId && !report.map.value(QStringLiteral("localPath")).toString().isEmpty())
                done << report;
        }
        return done;
    }

    ModalAnswers m_answers;
    CWQDocAndFavListDlg* m_page = nullptr;
    bool m_libraryKnownAtStart = false;
    std::unique_ptr<QWidget> m_conversations;
};

VK_TEST_MAIN(TestDocumentsTabEndToEnd)
#include "tst_documentstab_e2e.moc"
