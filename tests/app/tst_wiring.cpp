// The program's own wiring, run as main runs it: every seam holds its production class, every
// shell hook of a built subsystem is set, and the calls that used to end in do-nothing
// defaults reach the real modules of a platform signed in on the local server.
#include "app/CWQProgramWiring.h"

#include "../shell/SignedInPlatform.h"
#include "chat/CWQChatGroupHooks.h"
#include "chat/CWQChatListServices.h"
#include "chat/CWQChatModuleServices.h"
#include "chat/CWQChatNoticeHooks.h"
#include "chat/CWQClipBoardInfo.h"
#include "chat/MsgViewModuleServices.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSeam.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQStoreLookup.h"
#include "core/CWQTextConverters.h"
#include "core/CWQUnopenedFileNotice.h"
#include "core/CWQWebFetch.h"
#include "groups/CWQGroupNoticeHooks.h"
#include "groups/CWQGroupServices.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQBuilderSeams.h"
#include "modules/CWQModuleReqResource.h"
#include "modules/CWQResourceStoreAdapter.h"
#include "notices/CWQNoticeServices.h"
#include "records/CWQModelResourceInfo.h"
#include "records/CWQModelUserMessage.h"
#include "shell/CWQFeedBackWidget.h"
#include "shell/CWQRegistryLink.h"
#include "shell/CWQShellHooks.h"
#include "shell/CWQShellWidgetServices.h"
#include "shell/CWQUnopenedFileBox.h"
#include "store/CWQResourceDB.h"
#include "store/CWQStoreLookupImpl.h"
#include "support/ClientEnd.h"
#include "support/LocalServerFixture.h"
#include "support/NotifySpy.h"
#include "support/VkTest.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThreadPool>

#include <functional>
#include <memory>

// QTest data columns keep their values in QVariant, so the check function type has to be declared
// as a metatype before addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(std::function<bool()>)

class TestWiring : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests, and its order matters: client settings are prepared first, the
    // wiring goes in next, and only then does the server start and a platform sign in through the
    // installed classes. If a check here fails, QtTest runs none of the test functions.
    void initTestCase()
    {
        LocalServerFixture::prepareClientSettings();
        // Has to stay ahead of install(): with every seam still empty at this point, whatever the
        // later tests find in a seam was put there by the wiring and not by some static
        // initialiser.
        QCOMPARE(CWQSeamList::emptySeams().size(), CWQSeamList::allSeams().size());
        CWQProgramWiring::install();
        m_server = std::make_unique<LocalServerFixture>();
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        CWQUniPlatManager* platform = SignedInPlatform::start(*m_server);
        QVERIFY(platform);
        m_plat = platform->uPlatId();
        // The store opens on the way online.
        QVERIFY(VkTest::waitUntil([platform] { return platform->databaseStatus().usable(); }, 60000));
    }
    void cleanupTestCase()
    {
        // Pool tasks are drained before the builder and the server are taken down, so none is
        // still running while they are destroyed. The builder goes first, while the server still
        // exists.
        QVERIFY(
            VkTest::waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 60000));
        VkTest::destroyBuilder();
        m_server.reset();
    }

    // Each row pairs a seam's name with a check that runs only when its row is tested. A
    // dynamic_cast gives null both for an empty seam and for an object of another class, so either
    // case turns into false.
    void everySeamHoldsItsProductionClass_data()
    {
        QTest::addColumn<QString>("seam");
        QTest::addColumn<std::function<bool()>>("isProduction");
        auto row = [](const char* seam, std::function<bool()> check) {
            QTest::newRow(seam) << QString::fromLatin1(seam) << check;
        };
        row("CWQPlatformDirectory",
            [] { return dynamic_cast<CWQBuilderDirectory*>(CWQPlatformDirectory::installed()); });
        row("CWQProtocolLink", [] { return dynamic_cast<CWQBuilderLink*>(CWQProtocolLink::installed()); });
        row("CWQWebFetch", [] { return dynamic_cast<CWQHttpWebFetch*>(CWQWebFetch::installed()); });
        row("CWQResourceStore",
            [] { return dynamic_cast<CWQResourceStoreAdapter*>(CWQResourceStore::installed()); });
        row("CWQStoreLookup", [] { return dynamic_cast<CWQStoreLookupImpl*>(CWQStoreLookup::installed()); });
        row("CWQWidgetServices",
            [] { return dynamic_cast<CWQShellWidgetServices*>(CWQWidgetServices::installed()); });
        row("CWQChatPaneServices",
            [] { return dynamic_cast<CWQChatModuleServices*>(CWQChatPaneServices::installed()); });
        row("MsgViewServices",
            [] { return dynamic_cast<MsgViewModuleServices*>(MsgViewServices::installed()); });
        // This seam is checked by behaviour instead of by class: the installed converter must turn
        // a sample address into the same HTML as CWQModelUserMessage::textToHtml. The null test
        // comes first so that an empty seam fails the row instead of crashing it.
        row("CWQTextConverters", [] {
            const QString text = QStringLiteral("www.a.com");
            return CWQTextConverters::installed()
                && CWQTextConverters::installed()->textToHtml(text, true)
                == CWQModelUserMessage::textToHtml(text, true);
        });
        row("CWQUnopenedFileNotice",
            [] { return dynamic_cast<CWQUnopenedFileBox*>(CWQUnopenedFileNotice::installed()); });
        // The last three rows ask only that something is installed; they do not look at its class.
        row("CWQChatListServices", [] { return CWQChatListServices::installed() != nullptr; });
        row("CWQGroupServices", [] { return CWQGroupServices::installed() != nullptr; });
        row("CWQNoticeServices", [] { return CWQNoticeServices::installed() != nullptr; });
    }
    void everySeamHoldsItsProductionClass()
    {
        QFETCH(QString, seam);
        QFETCH(std::function<bool()>, isProduction);
        // Guards the table itself: a row whose name is not a known seam fails even if its cast
        // succeeds.
        QVERIFY(CWQSeamList::allSeams().contains(seam));
        QVERIFY2(isProduction(), qPrintable(seam));
    }

    // Goes by the seam list and not by the table above, so a new seam that has no row there must
    // still be filled.
    void noSeamIsLeftEmpty() { QCOMPARE(CWQSeamList::emptySeams(), QStringList()); }

    // The program wires itself in one place: the subsystems' install() are called from the wiring
    // only (what the sign-in window needs, and the rest), and only they install seams and shell hooks.
    void nothingElseInstalls()
    {
        // Folder names are appended directly to the root and its length is cut off again below, so
        // it has to end in a slash for names such as "app/CWQProgramWiring.cpp" to come out right.
        const QString root = VkTest::sourcePath(QString());
        const QStringList seams = CWQSeamList::allSeams();
        // Captures the class name in a call such as "CWQGroupsSubsystem::install(". The lookbehind
        // skips definitions written "void CWQGroupsSubsystem::install(", and the word boundary
        // stops the match from starting at the second letter of that name, which would get round
        // the lookbehind.
        const QRegularExpression install(QStringLiteral("(?<!void )\\b(\\w+)::install\\("));
        // Matches an assignment such as "hooks.name = " with single spaces around the sign; a
        // comparison with "==" does not match.
        const QRegularExpression hook(QStringLiteral("(hooks|CWQShellHooks::instance\\(\\))\\.\\w+ = "));
        const QStringList subsystems { "CWQServiceStartup", "CWQShellWidgetServices", "CWQChatSubsystem",
            "CWQQRCodeSubsystem", "CWQDocumentsSubsystem", "CWQContactsSubsystem", "CWQGroupsSubsystem", "CWQNoticesSubsystem" };
        // The files allowed to install a seam. Moving a seam's installation to another file means
        // changing this list too.
        const QStringList seamInstallers { "modules/CWQBuilderSeams.cpp", "store/CWQStoreLookupImpl.cpp",
            "records/CWQModelUserMessageHtml.cpp", "shell/CWQShellWidgetServices.cpp",
            "chat/CWQChatSubsystem.cpp", "groups/CWQGroupsSubsystem.cpp", "notices/CWQNoticesSubsystem.cpp" };
        QStringList strays;
        // Only the folders named here are searched, with their subfolders, so a new source folder
        // has to be added to be covered.
        for (const QString& folder : { "platform", "core", "records", "protocol", "store", "modules", "shell",
                 "chat", "contacts", "groups", "notices", "documents", "terminator", "app" }) {
            QDirIterator files(
                root + folder, { QStringLiteral("*.cpp") }, QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QString name = file.fileName().mid(root.size());
                const QString text = QString::fromUtf8(file.readAll());
                // Every install call in the file is looked at, and a callee may be a subsystem, a
                // seam or neither; calls on other classes are ignored.
                for (auto match = install.globalMatch(text); match.hasNext();) {
                    const QString callee = match.next().captured(1);
                    if (subsystems.contains(callee) && name != QLatin1String("app/CWQProgramWiring.cpp")
                        && name != QLatin1String("app/CWQProgramWiringServices.cpp"))
                        strays << name + QStringLiteral(": ") + callee;
                    if (seams.contains(callee) && !seamInstallers.contains(name))
                        strays << name + QStringLiteral(": ") + callee;
                }
                // One match is enough, so a file is reported once however many hooks it sets.
                if (hook.match(text).hasMatch() && !name.endsWith(QLatin1String("Subsystem.cpp"))
                    && name != QLatin1String("shell/CWQShellHooks.cpp"))
                    strays << name + QStringLiteral(": a shell hook");
            }
        }
        QVERIFY2(strays.isEmpty(), qPrintable(strays.join(QLatin1Char('\n'))));
    }

    // Only the hooks whose windows are not built yet stay empty, and they are listed.
    void onlyHooksOfUnbuiltWindowsAreEmpty()
    {
        // Both lists are sorted because only their content counts. The comparison works both ways:
        // an unlisted empty hook fails, and so does a listed hook that has since been set, so the
        // list must shrink as windows are built.
        QStringList empty = CWQShellHooks::instance().emptyHooks();
        QStringList listed = CWQProgramWiring::hooksNotBuiltYet();
        empty.sort();
        listed.sort();
        QCOMPARE(empty, listed);
        // The three hook sets below have no list of exceptions: each hook in them must be set.
        for (const CWQHookBase* hook : CWQChatGroupHooks::instance().all())
            QVERIFY2(hook->isSet(), hook->name());
        for (const CWQHookBase* hook : CWQChatNoticeHooks::instance().all())
            QVERIFY2(hook->isSet(), hook->name());
        for (const CWQHookBase* hook : CWQGroupNoticeHooks::instance().all())
            QVERIFY2(hook->isSet(), hook->name());
    }

    // A downloaded voice clip gets its WAV copy and length from the resource module.
    void voiceClipGetsItsWavAndLength()
    {
        CWQModelResourceInfo record;
        record.resourceId = QStringLiteral("wiring-clip");
        record.fileName = QStringLiteral("clip.amr");
        record.mimeType = QStringLiteral("voice");
        // Asked for only after the id, name and type are filled in, because the record is the sole
        // input for the path.
        record.localPath = CWQModuleReqResource::getResLocalPath(record);
        QVERIFY(!record.localPath.isEmpty());
        // QFile::copy neither creates folders nor overwrites a file, so the folder is made and any
        // clip from an earlier run removed first.
        QDir().mkpath(QFileInfo(record.localPath).absolutePath());
        QFile::remove(record.localPath);
        QVERIFY(QFile::copy(
            qEnvironmentVariable("VK_SOURCE_DIR") + QStringLiteral("/tests/core/data/tone_nb.amr"),
            record.localPath));
        // Taken from the copied file, so the stored record agrees with what is on disk.
        record.size = record.fileSize = QFileInfo(record.localPath).size();
        CWQResourceDB::addResource(m_plat, &record);

        MsgViewServices* views = MsgViewServices::instance();
        QVERIFY(views->resFileExists(m_plat, record.resourceId, true));
        const QVariantMap wav = views->decryptResFile(m_plat, record.resourceId);
        // The path is accepted either as a file URL or as a plain path.
        QVERIFY2(QFile::exists(QUrl(wav.value("wavFile").toString()).toLocalFile())
                || QFile::exists(wav.value("wavFile").toString()),
            qPrintable(wav.value("wavFile").toString()));
        QVERIFY(wav.value("duration").toString().endsWith(QLatin1String("''")));
    }

    // A link message asks the server for its preview; the answer comes back as a notification.
    void linkPreviewIsAskedFor()
    {
        // The spy is created before the request so that a quick answer cannot be missed.
        NotifySpy answers(&CWQNotifyCenter::notifyRefresh);
        MsgViewServices::instance()->queryHtmlMicroCard(
            m_plat, QStringLiteral("https://example.test/page.html"), 4242, QStringLiteral("peer"), 0);
        QVERIFY(VkTest::waitUntil(
            [&] {
                // Other refreshes may arrive meanwhile, so an answer counts only if its type is
                // the preview one and its map carries the message id 4242 sent above.
                for (const QList<QVariant>& answer : answers)
                    if (answer.at(1).value<WQNR::NOTIFY_TYPE>() == WQNR::NOTIFY_REFRESH_HTML_MICROCARD
                        && answer.at(4).toMap().value("msgId").toULongLong() == 4242)
                        return true;
                return false;
            },
            60000));
    }

    // Deciphered copies go when the controller's clean-up runs (hourly and at exit).
    void decipheredCopiesAreCleared()
    {
        const QString folder = CWQSettingsGlobal::instance()->getDecPath();
        QVERIFY(QDir().mkpath(folder));
        QFile copy(folder + QStringLiteral("/secret.pdf"));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write("plain");
        // Closed before the clean-up, since Windows does not normally delete a file that is still
        // open.
        copy.close();
        CWQRegistryLink::clearDecDir();
        QVERIFY(!copy.exists());
    }

    // The public-account page's "input" entry opens the feedback window.
    void publicAccountFeedbackOpens()
    {
        CWQChatListServices::instance()->openFeedback();
        // The lambda is called on the spot inside the macro, which evaluates the expression again
        // on each try, so a window that appears later is still found. It must be visible, not
        // merely created.
        QTRY_VERIFY_WITH_TIMEOUT(
            [] {
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (qobject_cast<CWQFeedBackWidget*>(window) && window->isVisible())
                        return true;
                return false;
            }(),
            60000);
    }

    void clipboardWindowGoesAtExit()
    {
        // QPointer turns null when its object is destroyed. It is checked straight after the hook,
        // with no return to the event loop, so the hook has to delete the window at once;
        // deleteLater would not pass.
        QPointer<CWQClipBoardInfo> info = CWQClipBoardInfo::instance();
        CWQShellHooks::instance().deleteClipBoardInfo();
        QVERIFY(info.isNull());
    }

private:
    // Held by pointer so that cleanup can end the server at a chosen moment, after the builder.
    std::unique_ptr<LocalServerFixture> m_server;
    // Zero until sign-in; the voice clip and link preview tests pass it to name the signed-in
    // platform.
    quint64 m_plat = 0;
};

VK_TEST_MAIN(TestWiring)
#include "tst_wiring.moc"
