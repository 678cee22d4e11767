/*
 * Sets up a test database with the notice tables and fills it with notices on request.
 * Constructing a NoticeStore has to come first, because add() is static and writes to the platform
 * id rather than to an object. The store must then stay alive for as long as a page reads from it.
 */
#pragma once

#include "../store/InlineQueryDirectory.h"
#include "../store/StoreTestDb.h"

#include "records/NoticeRecords.h"
#include "store/CWQNoticeDB.h"

// A platform whose store holds notices, read inline where the program would queue the read.
class NoticeStore {
public:
    static constexpr quint64 kPlat = 7801;

    NoticeStore()
        : m_db(kPlat)
        , m_directory(kPlat, QStringLiteral("vokara.test"))
    {
        CWQNoticeDB().checkTable(kPlat);
    }
    bool ok() const { return m_db.ok(); }
    const StoreTestDb& db() const { return m_db; }

    // A visible notice of that id and time, with its creator's member row.
    static void add(qint64 id, qint64 sortedTime, const QString& title = QString(), int selfStatus = 0)
    {
        CWQModelNoticeEntity e;
        e.noticeId = id;
        e.noticeUniId = QStringLiteral("%1@vokara.test").arg(id);
        e.title = title.isEmpty() ? QStringLiteral("Notice %1").arg(id) : title;
        e.content = QStringLiteral("Content of notice %1").arg(id);
        e.creatorUniId = QStringLiteral("creator@vokara.test");
        e.createTime = sortedTime;
        e.sortedTime = sortedTime;
        e.selfMemberStatus = selfStatus;
        e.receiverMemberCount = 3;
        CWQNoticeDB::addNotice(kPlat, &e);
        CWQModelNoticeMember m;
        // Derived from the notice id so that different notices get different member rows: notice 3
        // gets member 30.
        m.id = id * 10;
        m.noticeId = id;
        m.noticeUniId = e.noticeUniId;
        m.userUniId = e.creatorUniId;
        m.name = QStringLiteral("Creator");
        m.roleCode = QStringLiteral("NOTICE-CREATOR");
        CWQNoticeDB::addNoticeMember(kPlat, &m);
    }

private:
    // Declared before the directory, so it is built first and destroyed last.
    StoreTestDb m_db;
    InlineQueryDirectory m_directory;
};
