// Organisation tables against raw SQLCipher: a directory of 50 000 members placed in 2 000
// departments stored in one transaction, then one member looked up by id and one name search,
// both on an encrypted file with the same key, schema and rows.
#include "core/CWQCommonPinyin.h"
#include "records/CKLModelOrg.h"
#include "store/CKLOrganizaionDB.h"
#include "store/CWQDbContext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVector>

#include <sqlcipher/sqlite3.h>
#include <sys/resource.h>

namespace {

// Generates one directory in memory, stores it through direct SQLite calls and then through the
// application's organisation table, and compares the times for storing, finding and searching.
// Both sides get the same constant Directory, so neither pays for building it. Each returns a
// Figures, from which main prints times, speed ratios and memory. The raw side runs first, which
// matters for memory: the process peak never falls, so the table's figure includes whatever the
// raw side reached.
const int kDepartments = 2000;
const int kMembers = 50000;
const int kSearchLimit = 50;
const char kKey[] = "bench-key-0123456789";
// Departments use ids 1 to 2000 and places 5000000 to 5049999 in the same UNIQUE structId column.
// The ranges must stay apart, because REPLACE would silently delete an earlier row with the same
// id.
const qint64 kFirstMemberId = 1000000;
const qint64 kFirstPlaceId = 5000000;
const QString kSearchKey = QStringLiteral("wangwei");

// pinyin runs parallel to members: entry i belongs to member i, and runRaw pairs them by index.
struct Directory {
    QVector<CKLModelOrgStruct> nodes; // departments, then the members' places
    QVector<CKLModelOrgMember> members;
    QVector<QString> pinyin; // of each member's name: what raw SQLCipher stores beside it
};

Directory makeDirectory()
{
    static const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗");
    static const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂");
    Directory d;
    d.nodes.reserve(kDepartments + kMembers);
    // One entry more than there are departments, so that ids starting at 1 can index it directly.
    // Entry 0 is not used.
    QVector<QString> codes(kDepartments + 1);
    for (int i = 1; i <= kDepartments; ++i) {
        // Ten top-level departments, each further one below an earlier one: a tree five levels deep.
        const int parent = i <= 10 ? 0 : (i - 1) / 10;
        // A parent's id is always lower than its child's, so codes[parent] is already filled when
        // it is read. The code lists the ancestors from the root down: department 2000 lies under
        // 199, 19 and 1, so its code is 0-1-19-199 and its level, the number of dashes, is 3.
        CKLModelOrgStruct n;
        n.id = i;
        n.parentId = parent;
        n.orgId = 7;
        n.code
            = parent == 0 ? QStringLiteral("0") : codes[parent] + QLatin1Char('-') + QString::number(parent);
        codes[i] = n.code;
        n.level = n.code.count(QLatin1Char('-'));
        n.name = QStringLiteral("Department %1").arg(i);
        n.path = QStringLiteral("/org/%1").arg(i);
        n.seq = i;
        d.nodes.append(n);
    }
    d.members.reserve(kMembers);
    d.pinyin.reserve(kMembers);
    for (int i = 0; i < kMembers; ++i) {
        CKLModelOrgMember m;
        m.memberId = quint64(kFirstMemberId + i);
        m.userId = quint64(2000000 + i);
        m.userUniId = QStringLiteral("%1@bench").arg(2000000 + i);
        m.orgId = 7;
        // The divisors 7 and 13 move the two given-name characters at different paces, so names
        // vary beyond the 20 surnames. For i = 20 the indexes are 0, 2 and 1, which gives 王娜芳.
        // Each character is a single UTF-16 unit, so at() returns a whole one.
        m.name = QString(surnames.at(i % surnames.size())) + given.at((i / 7) % given.size())
            + given.at((i / 13) % given.size());
        // Padded to eight digits, so each number has eleven: member 42 gets 13800000042.
        m.mobile = QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0'));
        // The same department as the place's parentId below. With 50 000 members over 2 000
        // departments, each department gets 25.
        m.branchPath = QStringLiteral("/org/%1").arg(1 + i % kDepartments);
        m.position = QStringLiteral("Engineer");
        m.email = QStringLiteral("user%1@example.com").arg(i);
        m.roleCode = QStringLiteral("MEMBER");
        m.seq = i;
        m.registered = 1;
        m.sendPrivateMessage = 1;
        d.members.append(m);
        d.pinyin.append(CWQCommon::toPinyin(m.name));

        // A member hangs in the tree through a node of its own, with type 1 and orgMemberId
        // pointing back at the member. Its code extends the department's: the member with i = 1999
        // sits in department 2000 and gets 0-1-19-199-2000, level 4.
        CKLModelOrgStruct place;
        place.id = kFirstPlaceId + i;
        place.parentId = 1 + i % kDepartments;
        place.orgId = 7;
        place.code = codes[place.parentId] + QLatin1Char('-') + QString::number(place.parentId);
        place.level = place.code.count(QLatin1Char('-'));
        place.type = 1;
        place.orgMemberId = qint64(m.memberId);
        place.seq = i;
        d.nodes.append(place);
    }
    return d;
}

// A member from the middle of the range, 1025000, so the lookup does not hit the first or last row
// stored.
const qint64 kLookupId = kFirstMemberId + kMembers / 2;

// found starts as false, so a lookup that fails or never runs is printed as MISSING.
struct Figures {
    double storeSeconds = 0;
    double lookupMs = 0;
    double searchMs = 0;
    int searchRows = 0;
    bool found = false;
    long peakKb = 0;
};

// ru_maxrss is the highest resident size of the process so far, in KiB on Linux. It never goes
// down, so a later reading shows growth only where a step exceeded all earlier ones.
long peakKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

Figures runTable(const QString& path, const Directory& d)
{
    Figures f;
    const quint64 plat = 1;
    const auto opened = CWQDbContext::open(plat, path, QString::fromLatin1(kKey));
    if (!opened.ok()) {
        QTextStream(stderr) << "open failed: " << opened.text << "\n";
        return f;
    }
    CKLOrganizaionDB table;
    table.checkTable(plat);

    QElapsedTimer timer;
    timer.start();
    // One transaction spans nodes and members, and the commit is inside the measured time, as on
    // the raw side.
    CWQBaseDB::beginTransaction(plat);
    for (const CKLModelOrgStruct& n : d.nodes)
        CKLOrganizaionDB::AddOrgStruct(plat, &n);
    for (const CKLModelOrgMember& m : d.members)
        CKLOrganizaionDB::AddOrgMember(plat, &m);
    CWQBaseDB::commitTransaction(plat);
    f.storeSeconds = timer.nsecsElapsed() / 1e9;

    timer.restart();
    // The caller owns the returned record and deletes it below. The pointer is tested before use,
    // so a null result counts as not found.
    CKLModelOrgMember* member = CKLOrganizaionDB::GetOrgMember(plat, kLookupId);
    f.lookupMs = timer.nsecsElapsed() / 1e6;
    f.found = member && member->memberId == quint64(kLookupId);
    delete member;

    timer.restart();
    // The list holds pointers that this function must delete. The time is read before qDeleteAll,
    // so freeing them is not counted.
    const QList<CKLModelOrgMember*> hits
        = CKLOrganizaionDB::searchOrgMemberByName(plat, kSearchKey, kSearchLimit);
    f.searchMs = timer.nsecsElapsed() / 1e6;
    f.searchRows = hits.size();
    qDeleteAll(hits);
    CWQDbContext::remove(plat);
    f.peakKb = peakKb();
    return f;
}

void bindText(sqlite3_stmt* stmt, int pos, const QString& text)
{
    // The copy made for SQLITE_TRANSIENT is needed here: the search pattern in runRaw is a
    // temporary string that is gone before the statement is stepped.
    sqlite3_bind_text16(stmt, pos, text.utf16(), text.size() * 2, SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt* stmt, int column)
{
    // The byte count is halved to get UTF-16 units. A NULL column gives a null pointer and length
    // 0, which makes a null QString.
    return QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(stmt, column)),
        sqlite3_column_bytes16(stmt, column) / 2);
}

// The member columns of a "select *" row, as the table reads them.
CKLModelOrgMember readRawMember(sqlite3_stmt* stmt)
{
    // The numbers are positions in the create table statement of runRaw, so the two must change
    // together. Columns 0, 2, 6, 20 and 24 (id, userId, english_name, searched, contactExs) are
    // not read.
    CKLModelOrgMember m;
    m.memberId = quint64(sqlite3_column_int64(stmt, 1));
    m.userUniId = columnText(stmt, 3);
    m.orgId = quint64(sqlite3_column_int64(stmt, 4));
    m.name = columnText(stmt, 5);
    m.photoResId = columnText(stmt, 7);
    m.company = columnText(stmt, 8);
    m.branchPath = columnText(stmt, 9);
    m.position = columnText(stmt, 10);
    m.mobile = columnText(stmt, 11);
    m.telephone = columnText(stmt, 12);
    m.email = columnText(stmt, 13);
    m.fax = columnText(stmt, 14);
    m.address = columnText(stmt, 15);
    m.roleCode = columnText(stmt, 16);
    m.seq = sqlite3_column_int64(stmt, 17);
    m.status = sqlite3_column_int(stmt, 18);
    m.registered = sqlite3_column_int(stmt, 19);
    m.busiTags = columnText(stmt, 21);
    m.posiTags = columnText(stmt, 22);
    m.visibleFlag = sqlite3_column_int(stmt, 23);
    m.secondPosition = columnText(stmt, 25);
    m.serialNumber = columnText(stmt, 26);
    m.sendPrivateMessage = sqlite3_column_int(stmt, 27);
    return m;
}

Figures runRaw(const QString& path, const Directory& d)
{
    Figures f;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_key(db, kKey, int(sizeof(kKey) - 1));
    // The schema is created before the timer starts. The organization table stays empty in this
    // run. No index is declared for memberId alone, but its UNIQUE constraint makes SQLite keep
    // one, and the lookup can use it.
    sqlite3_exec(db,
        "PRAGMA journal_mode=WAL;"
        "create table organization (id integer PRIMARY KEY AUTOINCREMENT,orgId integer UNIQUE,userId "
        "integer,LoginName text,name text,contact text,contact_mobile text,email text,homepage "
        "text,photoResId "
        "text,org_info_url text,description text,status integer);"
        "create table organizationStruct (id integer PRIMARY KEY AUTOINCREMENT,structId integer "
        "UNIQUE,parentId "
        "integer,orgId integer,name text,code text,path text,status inzteger, type integer,memberId integer, "
        "seq "
        "integer, level integer, selected integer DEFAULT 0, dirty integer DEFAULT 0);"
        "create table organizationMember (id integer PRIMARY KEY AUTOINCREMENT,memberId integer UNIQUE, "
        "userId "
        "integer, userUniId text, orgId integer,name text,english_name text,photoResId text, company text, "
        "path "
        "text, position text,mobile text,telephone text,email text,fax text,address text,roleCode text,seq "
        "integer,status integer,registered integer, searched integer DEFAULT 0, busiTags text,posiTags "
        "text,visibleFlag integer,contactExs text, secondPosition text, serialNumber text, "
        "sendPrivateMessage "
        "integer);"
        "CREATE INDEX organization_index ON organization('orgId' ASC);"
        "CREATE INDEX organizationStruct_index ON organizationStruct('orgId' ASC, 'structId' ASC, 'parentId' "
        "ASC,'memberId' ASC, 'code' ASC);"
        "CREATE INDEX organizationMember_index ON organizationMember('orgId' ASC, 'userUniId' ASC, "
        "'memberId' "
        "ASC);",
        nullptr, nullptr, nullptr);

    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // REPLACE deletes a row whose structId is already present and inserts the new one. All ids
    // here differ, so each call adds a row, but the uniqueness check is still paid for.
    sqlite3_stmt* node = nullptr;
    sqlite3_prepare_v2(db,
        "REPLACE into organizationStruct(structId, parentId, orgId, name, path, status, type, memberId, seq, "
        "level, dirty, code) values (?,?,?,?,?,?,?,?,?,?,?,?)",
        -1, &node, nullptr);
    for (const CKLModelOrgStruct& n : d.nodes) {
        sqlite3_bind_int64(node, 1, n.id);
        sqlite3_bind_int64(node, 2, n.parentId);
        sqlite3_bind_int64(node, 3, n.orgId);
        bindText(node, 4, n.name);
        bindText(node, 5, n.path);
        sqlite3_bind_int(node, 6, int(n.status));
        sqlite3_bind_int(node, 7, int(n.type));
        sqlite3_bind_int64(node, 8, n.orgMemberId);
        sqlite3_bind_int64(node, 9, n.seq);
        sqlite3_bind_int64(node, 10, n.level);
        // dirty is set to 1 on each node, while selected is not in the column list and takes its
        // default 0. code comes last, after dirty, unlike its place in the table.
        sqlite3_bind_int(node, 11, 1);
        bindText(node, 12, n.code);
        sqlite3_step(node);
        sqlite3_reset(node);
    }
    sqlite3_finalize(node);
    sqlite3_stmt* member = nullptr;
    sqlite3_prepare_v2(db,
        "REPLACE into organizationMember(memberId, userId,userUniId, orgId, name,english_name, "
        "photoResId,company, path,position, mobile, telephone, email, fax, address, roleCode, seq , "
        "status,registered,searched,busiTags,posiTags,visibleFlag, secondPosition, serialNumber, "
        "sendPrivateMessage) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        -1, &member, nullptr);
    // Walked by index rather than by element because the pinyin for english_name comes from the
    // parallel list.
    for (int i = 0; i < d.members.size(); ++i) {
        const CKLModelOrgMember& m = d.members.at(i);
        sqlite3_bind_int64(member, 1, qint64(m.memberId));
        sqlite3_bind_int64(member, 2, qint64(m.userId));
        bindText(member, 3, m.userUniId);
        sqlite3_bind_int64(member, 4, qint64(m.orgId));
        bindText(member, 5, m.name);
        bindText(member, 6, d.pinyin.at(i));
        bindText(member, 7, m.photoResId);
        bindText(member, 8, m.company);
        bindText(member, 9, m.branchPath);
        bindText(member, 10, m.position);
        bindText(member, 11, m.mobile);
        bindText(member, 12, m.telephone);
        bindText(member, 13, m.email);
        bindText(member, 14, m.fax);
        bindText(member, 15, m.address);
        bindText(member, 16, m.roleCode);
        sqlite3_bind_int64(member, 17, m.seq);
        sqlite3_bind_int(member, 18, m.status);
        sqlite3_bind_int(member, 19, m.registered);
        // searched has no field in the record, so a constant 0 is stored. contactExs is not in the
        // column list at all and stays NULL.
        sqlite3_bind_int(member, 20, 0);
        bindText(member, 21, m.busiTags);
        bindText(member, 22, m.posiTags);
        sqlite3_bind_int(member, 23, m.visibleFlag);
        bindText(member, 24, m.secondPosition);
        bindText(member, 25, m.serialNumber);
        sqlite3_bind_int(member, 26, m.sendPrivateMessage);
        sqlite3_step(member);
        sqlite3_reset(member);
    }
    sqlite3_finalize(member);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    f.storeSeconds = timer.nsecsElapsed() / 1e9;

    timer.restart();
    sqlite3_stmt* lookup = nullptr;
    sqlite3_prepare_v2(db, "select * from organizationMember where memberId=?", -1, &lookup, nullptr);
    sqlite3_bind_int64(lookup, 1, kLookupId);
    // memberId is unique, so a single step settles it: either the row or no result. The whole
    // record is read, so that the raw time includes the cost of filling one.
    if (sqlite3_step(lookup) == SQLITE_ROW)
        f.found = readRawMember(lookup).memberId == quint64(kLookupId);
    sqlite3_finalize(lookup);
    f.lookupMs = timer.nsecsElapsed() / 1e6;

    timer.restart();
    sqlite3_stmt* search = nullptr;
    // The pattern starts with a wildcard, so no index can narrow it and all 50 000 names are
    // tested. With no index on english_name the matches must also be sorted before the first is
    // returned, so the limit shortens the reading but not the scan.
    sqlite3_prepare_v2(db,
        "select * from organizationMember where english_name like ? escape '\\' order by english_name ASC "
        "limit ?",
        -1, &search, nullptr);
    // The key goes through the same toPinyin as the stored names, so both sides of the comparison
    // have the same form.
    bindText(search, 1, QLatin1Char('%') + CWQCommon::toPinyin(kSearchKey) + QLatin1Char('%'));
    sqlite3_bind_int(search, 2, kSearchLimit);
    QVector<CKLModelOrgMember> hits;
    while (sqlite3_step(search) == SQLITE_ROW)
        hits.append(readRawMember(search));
    sqlite3_finalize(search);
    f.searchMs = timer.nsecsElapsed() / 1e6;
    f.searchRows = hits.size();
    sqlite3_close(db);
    f.peakKb = peakKb();
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Read before the directory exists, so the difference from the next reading shows what
    // building it added to the peak.
    const long startKb = peakKb();
    const Directory d = makeDirectory();
    const long generatedKb = peakKb();
    const Figures raw = runRaw(dir.filePath(QStringLiteral("raw.db")), d);
    const Figures table = runTable(dir.filePath(QStringLiteral("table.db")), d);

    QTextStream out(stdout);
    // Departments, places and members together: 2000 + 50000 + 50000 = 102000 rows, the base of
    // both store rates.
    const int rows = d.nodes.size() + d.members.size();
    out << "store_org: " << kMembers << " members, " << kDepartments << " departments (" << rows
        << " rows with the members' places) in one transaction; lookup by id; name search \"" << kSearchKey
        << "\" (limit " << kSearchLimit << ")\n";
    out << QString::asprintf(
        "raw   store: %.3f s (%8.0f rows/s)  lookup: %.3f ms (%s)  search: %.3f ms (%d rows)\n",
        raw.storeSeconds, rows / raw.storeSeconds, raw.lookupMs, raw.found ? "found" : "MISSING",
        raw.searchMs, raw.searchRows);
    out << QString::asprintf(
        "table store: %.3f s (%8.0f rows/s)  lookup: %.3f ms (%s)  search: %.3f ms (%d rows)\n",
        table.storeSeconds, rows / table.storeSeconds, table.lookupMs, table.found ? "found" : "MISSING",
        table.searchMs, table.searchRows);
    // Times are divided raw by table, so above 1 the table is faster. A lookup of 0.05 ms raw and
    // 0.10 ms through the table gives 0.50, the lowest value that meets the goal.
    out << QString::asprintf("ratio table/raw (speed): store %.2f, lookup %.2f, search %.2f (goal >= 0.50)\n",
        raw.storeSeconds / table.storeSeconds, raw.lookupMs / table.lookupMs, raw.searchMs / table.searchMs);
    out << QString::asprintf(
        "peak memory (maxrss): start %ld KiB, directory built %ld KiB, after raw %ld KiB, "
        "after table %ld KiB\n",
        startKb, generatedKb, raw.peakKb, table.peakKb);
    return 0;
}
