#pragma once

#include "chat/ChatTestSupport.h"

#include "notices/CWQNoticeServices.h"
#include "notices/NoticeShowItem.h"
#include "records/ContactRecords.h"
#include "records/NoticeRecords.h"

#include <QHash>

namespace NoticeTest {

// A notice of one creator, as the store gives it.
inline NoticeHandle notice(qint64 id, qint64 sortedTime, int selfStatus = 0, int status = 0)
{
    // The entity and the creator are filled through the pointers the new detail already holds, so
    // both must be there once it is constructed.
    NoticeHandle detail(new CWQModelNoticDetail);
    CWQModelNoticeEntity& e = *detail->noticeEntity;
    e.noticeId = id;
    e.noticeUniId = QStringLiteral("%1@vokara.test").arg(id);
    e.title = QStringLiteral("Title %1").arg(id);
    e.content = QStringLiteral("Content %1").arg(id);
    e.creatorUniId = QStringLiteral("creator@vokara.test");
    // Follows the id and not sortedTime: notice 3 is created at 1700000000003 whatever its place
    // in the sort order, so a test can tell the two times apart.
    e.createTime = 1700000000000 + id;
    e.sortedTime = sortedTime;
    e.selfMemberStatus = selfStatus;
    e.status = status;
    e.receiverMemberCount = 3;
    CWQModelNoticeMember& c = *detail->creatorMember;
    c.userUniId = e.creatorUniId;
    c.name = QStringLiteral("Creator");
    c.company = QStringLiteral("Vokara");
    c.branchPath = QStringLiteral("Vokara/Sales");
    c.position = QStringLiteral("Manager");
    return detail;
}

// Shares the handle instead of copying the notice, so a later change to the detail is seen through
// the item too, while the name stays as it was taken here.
inline NoticeShowItem item(const NoticeHandle& detail)
{
    NoticeShowItem it;
    it.notice = detail;
    it.name = detail->creatorMember->name;
    it.headIconPath = QStringLiteral("qrc:/images/chat_persional.png");
    return it;
}

// Answers the boxes and dialogs a user would, at once, and records what the pages asked.
class FakeNoticeServices : public CWQNoticeServices {
public:
    QStringList boxes;
    // With 1 a box is confirmed; another value cancels it, if the box offers a cancel.
    int boxAnswer = 1;
    // Left empty, it plays a user who dismisses the save dialog.
    QString saveAnswer;
    QStringList saveDialogs;
    QStringList shownFolders;
    QStringList cards;
    QStringList downloads;
    QList<QVariantMap> downloadMaps;
    QStringList rowRequests;
    QStringList selected;
    int creates = 0;
    QString userUniId = QStringLiteral("me@vokara.test");
    QString documents;
    // Sizes by resource id. A resource counts as being on disk when it has an entry here, even one
    // of size 0.
    QHash<QString, quint64> onDisk;
    QHash<QString, QString> paths;

    // Stays 0 until the test sets it to the platform its store uses.
    quint64 platId = 0;

    quint64 currentPlatId() override { return platId; }
    QString currentUserUniId() override { return userUniId; }
    bool isOnline() override { return true; }
    void messageBox(QWidget*, const QString& text, bool withCancel, const QObject*,
        std::function<void()> confirmed, std::function<void()> cancelled) override
    {
        boxes << text;
        // The condition groups as (boxAnswer == 1 || !withCancel), so a box without a cancel
        // button is confirmed even when boxAnswer is 0. An empty callback is skipped below.
        const std::function<void()>& answer = boxAnswer == 1 || !withCancel ? confirmed : cancelled;
        if (answer)
            answer();
    }
    void saveFileAs(
        const QString& fileName, const QObject*, std::function<void(const QString&)> chosen) override
    {
        saveDialogs << fileName;
        // The dialog is recorded either way, but chosen runs only when there is a path to give it.
        if (!saveAnswer.isEmpty())
            chosen(saveAnswer);
    }
    void showInFolder(const QString& path) override { shownFolders << path; }
    QString documentsFolder() override { return documents; }
    bool resourceOnDisk(quint64, const QString& resId, quint64* size) override
    {
        // The size is optional for the caller; an unknown resource reports 0 along with the false
        // result.
        if (size)
            *size = onDisk.value(resId);
        return onDisk.contains(resId);
    }
    QString resourcePath(quint64, const QString& resId) override { return paths.value(resId); }
    bool openResource(quint64, const QString& resId, const QObject*, std::function<void(bool)>) override
    {
        // Success is told by the return value alone: the callback is not run, so a page waiting
        // for it gets no answer from this fake.
        return paths.contains(resId);
    }
    void getResource(
        quint64, const QString& resId, const QString&, const QVariantMap&, const QVariantMap& retMap) override
    {
        // Nothing is fetched. The id and the return map are kept at the same index in their lists,
        // so a test can match a request with the data it carried.
        downloads << resId;
        downloadMaps << retMap;
    }
    void cancelTransfer(quint64, const QString&) override { }
    void requestNoticeRow() override { rowRequests << QStringLiteral("DIALOGID_NOTICE"); }
    void selectConversation(const QString& dialogId) override { selected << dialogId; }
    void forwardNotice(QWidget*, qint64, const QString&) override { }
    void createNotice() override { ++creates; }
    void showContactCard(const CWQModelMicroCard& card) override { cards << card.userUniId; }
};

} // namespace NoticeTest
