/*
 * Runs a real chat pane on fake services, so a test can work its controls and read back what it
 * asked for. The fake keeps copies of sent, instant and posted records, and answers boxes and file
 * dialogs from preset fields unless realBoxes hands them to the base class. The fixture installs
 * the fakes before it builds the pane and removes them after the pane is gone, so the pane finds
 * them throughout its life. Once the fixture is built, a test sets the fields of its services and
 * then drives the pane.
 */
#pragma once

#include "ChatTestSupport.h"

#include "chat/CWQChatDetailView.h"
#include "chat/CWQChatPaneServices.h"

#include "core/CWQUtil.h"
#include "records/CWQModelUserMessage.h"
#include "support/VkTest.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <memory>

namespace ChatTest {

// Records what the pane asks of the modules: every stored or sent record is kept by value.
class FakePaneServices : public CWQChatPaneServices {
public:
    // Pairs the copied message with the type that was passed to sendMessage().
    struct Sent {
        CWQModelUserMessage msg;
        int type;
    };
    QList<Sent> stored;
    QList<CWQModelUserMessage> instant;
    QList<quint64> resentIds;
    QList<CWQModelResourceInfo> posted;
    QStringList boxes;
    QStringList opened;
    QStringList folders;
    QStringList cancelled;
    bool online = true;
    bool quitting = false;
    // 1 confirms a question; any other value drops the callback.
    int boxAnswer = 1;
    quint64 nextId = 100;

    quint64 currentPlatId() override { return 7; }
    QString currentUserUniId() override { return QStringLiteral("me@vokara.test"); }
    bool isOnline(quint64) override { return online; }
    bool isQuitting() override { return quitting; }
    quint64 sendMessage(quint64, CWQModelUserMessage* message, int type) override
    {
        // Takes ownership at once, so the message is freed however the function ends; tests read
        // the copy in stored.
        std::unique_ptr<CWQModelUserMessage> owned(message);
        // An id of 0 means not numbered yet: the first such message becomes 100 and the next 101,
        // while one arriving with 55 keeps 55 and leaves the counter alone. The id is written back
        // before the copy, so the stored record and the returned value agree.
        const quint64 id = owned->id ? quint64(owned->id) : nextId++;
        owned->id = qint64(id);
        stored.append({ *owned, type });
        return id;
    }
    void sendInstantMessage(quint64, CWQModelUserMessage* message) override
    {
        // Copied before the delete, because ownership of the message ends here.
        instant.append(*message);
        delete message;
    }
    void resendMessageById(quint64, quint64 id) override { resentIds.append(id); }
    bool generateResInfo(const QString& path, CWQModelResourceInfo& info) override
    {
        // The info is filled even for a missing file, which gives size 0 and a false result.
        // "hill0.png" becomes image/png with the id "res-hill0.png_1"; the ending is compared
        // case-sensitively, so "HILL0.PNG" counts as a zip.
        const QFileInfo file(path);
        info.fileName = file.fileName();
        info.size = file.size();
        info.mimeType = path.endsWith(QLatin1String(".png")) ? QStringLiteral("image/png")
                                                             : QStringLiteral("application/zip");
        info.resourceId = QStringLiteral("res-") + file.fileName() + QStringLiteral("_1");
        return file.isFile();
    }
    void postResource(quint64, const CWQModelResourceInfo& info) override { posted.append(info); }
    // Returned for any resource id, and the source that savePlainAs() copies.
    QString realResPath;
    QList<QVariantMap> downloads;
    QString getRealResPath(quint64, const QString&) override { return realResPath; }
    // The stored file (a download's own file when none is set) copied to the target.
    void savePlainAs(quint64, const QString&, const QString& target, const QObject*,
        std::function<void(bool)> done) override
    {
        // done runs before savePlainAs() returns, so the caller's state has to be in place before
        // the call.
        done(CWQUtil::copyFileOverwrite(realResPath.isEmpty() ? target : realResPath, target));
    }
    void getResource(
        quint64, const QString&, const QString&, const QVariantMap&, const QVariantMap& state) override
    {
        // Only the state map is kept. Nothing is fetched and no completion is announced, so a test
        // that needs one emits it itself.
        downloads << state;
    }
    void cancelTransfer(quint64, const QString& id) override { cancelled << id; }
    // With realBoxes the client's own boxes and dialogs open; otherwise a question is answered
    // at once with boxAnswer (1 OK) and a file dialog with the chosen paths.
    bool realBoxes = false;
    // An empty list plays a cancelled dialog: chosen is then not called. The single-file dialogs
    // take the first entry and ignore the rest.
    QStringList chosenFiles;
    void inform(const QString& text) override
    {
        boxes << text;
        if (realBoxes)
            CWQChatPaneServices::inform(text);
    }
    void question(const QString& text, const QObject* context, std::function<void()> confirmed,
        const QString& okText) override
    {
        boxes << text;
        if (realBoxes)
            CWQChatPaneServices::question(text, context, std::move(confirmed), okText);
        else if (boxAnswer == 1)
            confirmed();
    }
    void getOpenFilePaths(QWidget* parent, int kind, const QObject* context,
        std::function<void(const QStringList&)> chosen) override
    {
        if (realBoxes)
            CWQChatPaneServices::getOpenFilePaths(parent, kind, context, std::move(chosen));
        else if (!chosenFiles.isEmpty())
            chosen(chosenFiles);
    }
    void getOpenFilePath(
        QWidget* parent, const QObject* context, std::function<void(const QString&)> chosen) override
    {
        if (realBoxes)
            CWQChatPaneServices::getOpenFilePath(parent, context, std::move(chosen));
        else if (!chosenFiles.isEmpty())
            chosen(chosenFiles.first());
    }
    void saveFile(
        const QString& source, const QObject* context, std::function<void(const QString&)> chosen) override
    {
        if (realBoxes)
            CWQChatPaneServices::saveFile(source, context, std::move(chosen));
        else if (!chosenFiles.isEmpty())
            chosen(chosenFiles.first());
    }
    // Each entry is a map whose "name" is what searchMembers() matches against.
    QVariantList members;
    QStringList memberKeys;
    QStringList sortedKeys;
    QList<QVariantMap> newChats;
    QVariantList searchMembers(quint64, const QString&, const QString& key) override
    {
        // The key is logged even when nothing matches. With members Alice and Bob, "AL" finds
        // Alice, and an empty key finds both.
        memberKeys << key;
        QVariantList found;
        for (const QVariant& member : members)
            if (member.toMap().value(QStringLiteral("name")).toString().contains(key, Qt::CaseInsensitive))
                found << member;
        return found;
    }
    void getSortedChatItems(quint64, const QString& key, bool forwardUsage) override
    {
        // Only lookups made for forwarding are logged, and no rows are sent back.
        if (forwardUsage)
            sortedKeys << key;
    }
    void openForwardToNewChat(const QVariantMap& payload) override { newChats << payload; }
    QStringList forwardTargets;
    void ensureForwardTarget(const QString& dialogId, int, const QVariantMap&) override
    {
        forwardTargets << dialogId;
    }
    QString ownDisplayName() override { return QStringLiteral("Me"); }
    QWidget* mainWindow() override { return nullptr; }
    void openLocalFile(const QString& path) override { opened << path; }
    void showInFolder(const QString& path) override { folders << path; }
};

// A pane bound to a conversation with its page loaded and the fakes installed.
struct PaneFixture {
    // The order of these members matters. views comes first, so the settings are loaded and the
    // view services installed before the rest is built, and it is destroyed last. chat stands
    // before pane, so the address given to setChatItem() stays valid while the pane lives.
    InstalledServices views;
    FakePaneServices services;
    CWQModelChatItem chat;
    std::unique_ptr<CWQChatDetailView> pane;

    explicit PaneFixture(int dialogType = 2)
    {
        CWQChatPaneServices::install(&services);
        // Type 0 gets a group's "Qun-" id; any other type gets the id of a single person.
        chat.dialogId
            = dialogType == 0 ? QStringLiteral("Qun-1@vokara.test") : QStringLiteral("bob@vokara.test");
        chat.dialogType = qint8(dialogType);
        chat.name = QStringLiteral("Bob");
        chat.isStored = 1;
        pane = std::make_unique<CWQChatDetailView>();
        pane->resize(560, 520);
        pane->show();
        // The spy is attached before setChatItem(), because the page may become ready during that
        // call. A spy made later would miss the signal and wait out the whole limit.
        QSignalSpy ready(pane->view(), &WebkitWidget::signalWebkitInitFinished);
        pane->setChatItem(&chat);
        if (ready.isEmpty())
            ready.wait(VkTest::kWaitLimitMs);
        // Handles what was posted while the page came up, so a test does not begin with it
        // pending.
        QCoreApplication::processEvents();
    }
    ~PaneFixture()
    {
        // Left to member destruction, the pane would go only after this body, when its services
        // were already uninstalled.
        pane.reset();
        CWQChatPaneServices::install(nullptr);
    }
};

} // namespace ChatTest
