#pragma once

#include "store/CWQBaseDB.h"

#include <QVariantList>

class CWQModelNoticDetail;
class CWQModelNoticeEntity;
class CWQModelNoticeMember;

// The notices of a platform (table notice) and their members (table noticeMember): which notices the
// user sees, in which order, and how many are unread. A notice is visible only with its creator's
// member row. Details returned are new and owned by the caller.
class CWQNoticeDB : public CWQBaseDB {
    Q_OBJECT
public:
    using CWQBaseDB::CWQBaseDB;

    void checkTable(quint64 uPlatId) override;
    void createTable(dbContext* context) override;
    void dropTable(dbContext* context) override;

    // The writes below answer false only when a statement failed (a skipped record is no failure).
    // Replaces the whole row of the notice; ids not above 0 are not stored.
    static bool addNotice(quint64 uPlatId, const CWQModelNoticeEntity* entity);
    // Replaces the member's earlier row of the same notice; ids not above 0 are not stored.
    static bool addNoticeMember(quint64 uPlatId, const CWQModelNoticeMember* member);
    // Updates counters and times of a stored notice (keeping its texts and local read count, which is
    // handed back in the entity) or adds it; selfMemberStatus -1 keeps the stored one.
    static bool updateNotice(quint64 uPlatId, CWQModelNoticeEntity* entity);
    // Counts one more reply, the user's own, which is read; earlier unread replies stay unread.
    static void updateReplyCount(quint64 uPlatId, const QString& noticeUniId);
    // Only ever raises the stored time.
    static void updateSortedTime(quint64 uPlatId, const QString& noticeUniId, qint64 sortedTime);
    static void updateNoticeReadReplyCount(quint64 uPlatId, const QString& noticeUniId);
    // Removes the notice and, when that succeeded, its members.
    static bool removeNotice(quint64 uPlatId, const QString& noticeUniId);

    // Visible notices strictly older than sortedTime (0: no bound), newest first, at most count
    // (0: all); each entry holds a new detail's address as qulonglong. Notices of one time are
    // ordered by noticeUniId, descending; with boundUniId the bound is the notice (sortedTime,
    // boundUniId) itself, so a page that ends inside a run of equal times loses none of them.
    static QVariantList getAllNotices(
        quint64 uPlatId, quint64 sortedTime, quint64 count, const QString& boundUniId = QString());
    static CWQModelNoticDetail* getLatestNotice(quint64 uPlatId);
    // Also a notice the user no longer receives; never a deleted one.
    static CWQModelNoticDetail* getNoticeByUniId(quint64 uPlatId, const QString& noticeUniId);
    // Notices not yet confirmed that are neither deleted nor closed.
    static int getNoticeChatUnread(quint64 uPlatId);
    static int getNoticeUnreadReplyCount(quint64 uPlatId);

    // The next page of ten on the platform's local-query thread, announced as
    // NOTIFY_REFRESH_DBANSYNC_ALLNOTICES.
    static void getAllNoticesAsync(
        CWQNoticeDB* table, quint64 uPlatId, quint64 sortedTime, const QString& boundUniId = QString());
    static void notifyAllNotices(CWQNoticeDB* table, quint64 uPlatId, quint64 sortedTime, quint64 count, int,
        const QString& boundUniId = QString());

    static void readNoticeEntity(const QSqlRecord& row, CWQModelNoticeEntity* entity);
    static void readCreatorMember(const QSqlRecord& row, CWQModelNoticeMember* member);
};
