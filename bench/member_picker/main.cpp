// The member picker over a generated organisation of 50 000 members (one department of
// 5 000) in an encrypted store: the picker opened to the user's first department painted, that
// 5 000-member department checked whole with the count line updated, and a search answered
// to its results painted. Prints the figures.
#include "contacts/CWQColTableModel.h"
#include "core/CWQNotifyCenter.h"
#include "core/WQNR.h"
#include "groups/CWQConvGroupCreateDialog.h"
#include "groups/CWQGroupServices.h"
#include "records/CKLModelOrg.h"
#include "store/CKLOrganizaionDB.h"
#include "store/CWQBaseDB.h"
#include "store/CWQDbContext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

const quint64 kPlat = 1;
const int kMembers = 50000;
const int kBigDepartment = 5000;
const int kDepartments = 2000;
const qint64 kFirstMemberId = 1000000;
// Places share the CKLModelOrgStruct record type with departments, so their ids start far above
// the departments' 1 to 2 000. They run from 5 000 000 to 5 049 999.
const qint64 kFirstPlaceId = 5000000;
const QString kSelf = QStringLiteral("1@bench");

class BenchServices : public CWQGroupServices {
public:
    quint64 currentPlatId() override { return kPlat; }
    QString currentUserUniId() override { return kSelf; }
    // Runs the confirmed callback at once, as if the user had agreed, so no question holds up a
    // timed step. The second callback is ignored.
    void messageBox(const QString&, const QString&, bool, const QObject*, std::function<void()> confirmed,
        std::function<void()>, const QString&) override
    {
        if (confirmed)
            confirmed();
    }
};

// Departments 1 (root) and 2 (the user's, with 40 members and department 3 below it, which
// holds 5 000); the rest of the members spread over a tree of 2 000 departments.
void fillStore()
{
    CKLOrganizaionDB table;
    table.checkTable(kPlat);
    // One transaction holds the whole fill: 2 000 departments, 50 000 members and 50 000 places,
    // committed together at the end.
    CWQBaseDB::beginTransaction(kPlat);
    QVector<QString> codes(kDepartments + 1);
    for (int i = 1; i <= kDepartments; ++i) {
        const int parent = i == 1 ? 0 : (i <= 3 ? i - 1 : 1 + (i - 1) % 300);
        CKLModelOrgStruct n;
        n.id = i;
        n.parentId = parent;
        n.orgId = 7;
        // A code is the parent's code with the parent's id appended, so a department's own id is
        // not in it: department 1 has "0", department 2 "0-1" and department 3 "0-1-2".
        n.code
            = parent == 0 ? QStringLiteral("0") : codes[parent] + QLatin1Char('-') + QString::number(parent);
        codes[i] = n.code;
        // The level is the number of dashes in the code: 0 for department 1, 2 for department 3.
        n.level = n.code.count(QLatin1Char('-'));
        n.name = QStringLiteral("Department %1").arg(i);
        n.seq = i;
        CKLOrganizaionDB::AddOrgStruct(kPlat, &n);
    }
    for (int i = 0; i < kMembers; ++i) {
        // Members 0 to 39 go to department 2 and 40 to 5 039 to department 3. The others cycle
        // through 4 to 2 000: member 5 040 gives 5 040 % 1 997 = 1 046, so department 1 050.
        const int department = i < 40 ? 2 : (i < 40 + kBigDepartment ? 3 : 4 + i % (kDepartments - 3));
        CKLModelOrgMember m;
        m.memberId = quint64(kFirstMemberId + i);
        m.userUniId = i == 0 ? kSelf : QStringLiteral("%1@bench").arg(i + 1);
        m.orgId = 7;
        m.name = QStringLiteral("Member %1").arg(i);
        // The index is padded to eight digits, which keeps the numbers at eleven digits and
        // distinct: member 42 gets 13800000042.
        m.mobile = QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0'));
        m.seq = i;
        m.registered = 1;
        CKLOrganizaionDB::AddOrgMember(kPlat, &m);
        // The member record names no department. This second record, of type 1, puts the member in
        // one: parentId is the department and orgMemberId points back to the member.
        CKLModelOrgStruct place;
        place.id = kFirstPlaceId + i;
        place.parentId = department;
        place.orgId = 7;
        // Built by the same rule as a department's code, so a member of department 3 gets
        // "0-1-2-3" and level 3, one below the department itself.
        place.code = codes[department] + QLatin1Char('-') + QString::number(department);
        place.level = place.code.count(QLatin1Char('-'));
        place.type = 1;
        place.orgMemberId = qint64(m.memberId);
        place.seq = i;
        CKLOrganizaionDB::AddOrgStruct(kPlat, &place);
    }
    // Stored as a sync leaves them: every department up to date.
    for (int i = 1; i <= kDepartments; ++i)
        CKLOrganizaionDB::markDirty(kPlat, i, 0);
    CWQBaseDB::commitTransaction(kPlat);
}

// Runs the events until the predicate holds; the milliseconds since the timer started.
double until(QElapsedTimer& timer, const std::function<bool()>& done)
{
    // The 30 s limit counts from the timer's start, not from this call. Running out is not
    // reported as an error: the elapsed time is returned as usual, so a figure near 30 000 ms
    // means the condition was not met.
    while (!done() && timer.elapsed() < 30000)
        QApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

// A row counts as painted once the view has an index widget in its first column. The row count is
// tested first, so no index is asked for beyond the model's end.
bool painted(QTableView* view, int row)
{
    return view->model()->rowCount() > row && view->indexWidget(view->model()->index(row, 0)) != nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin while it is constructed. A
    // value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CWQNotifyCenter::registerMetaTypes();
    QTemporaryDir dir;
    if (!CWQDbContext::open(kPlat, dir.filePath(QStringLiteral("bench.db")), QStringLiteral("bench-key-0123"))
             .ok()) {
        std::fprintf(stderr, "member_picker: the store did not open\n");
        return 1;
    }
    BenchServices services;
    CWQGroupServices::install(&services);
    QElapsedTimer fill;
    fill.start();
    fillStore();
    const double fillSeconds = fill.nsecsElapsed() / 1e9;

    QElapsedTimer timer;
    timer.start();
    auto* picker = new CWQConvGroupCreateDialog({}, QString(), {});
    const double built = timer.nsecsElapsed() / 1e6;
    picker->init(1, {}, QString(), {});
    // Counted from the same start as the construction time; the report subtracts the two to show
    // the set-up alone.
    const double initialised = timer.nsecsElapsed() / 1e6;
    picker->show();
    const double opened = until(timer, [&] { return painted(picker->orgView(), 1); });

    picker->showOrgStruct(3, false);
    until(timer, [&] { return painted(picker->orgView(), 1); });
    const int level = picker->orgModel()->rowCount();
    // Restarted here so that moving to department 3 and painting it stay out of the checking time.
    timer.restart();
    picker->onCheckedCurrentStruct(picker->orgModel()->index(0, 0));
    // Three things must hold together: the department stands as a single row among the chosen, the
    // list is painted, and the count line has its text.
    const double checked = until(timer, [&] {
        return picker->chosenModel()->rowCount() == 1 && painted(picker->orgView(), 1)
            && picker->countLabel()->text().contains(QStringLiteral("already count"));
    });

    // Members 100 to 149 are all in department 3, and their ids, names and user ids are built as
    // in fillStore(), so the answer agrees with the store.
    QVariantList results;
    for (int i = 100; i < 150; ++i)
        results.append(QVariantMap { { QStringLiteral("memberId"), quint64(kFirstMemberId + i) },
            { QStringLiteral("name"), QStringLiteral("Member %1").arg(i) },
            { QStringLiteral("userUniId"), QStringLiteral("%1@bench").arg(i + 1) } });
    picker->onMemberSearch(QStringLiteral("Member 1"));
    // Started after the search is issued: the figure covers handling the answer, which the program
    // itself sends next with the same keyword.
    timer.restart();
    CWQNotifyCenter::instance()->wqNotifyRefresh(kPlat, WQNR::NOTIFY_REFRESH_ORG_SEARCH_ORG_MEMBER, 0,
        QString(),
        { { QStringLiteral("keyword"), QStringLiteral("Member 1") }, { QStringLiteral("type"), 1 },
            { QStringLiteral("memberIdList"), results } });
    const double searched
        = until(timer, [&] { return picker->orgModel()->rowCount() == 50 && painted(picker->orgView(), 0); });

    std::printf("member_picker: %d members in %d departments stored in %.2f s\n", kMembers, kDepartments,
        fillSeconds);
    std::printf(
        "  opened to the first department painted   %7.1f ms  (goal < 150 ms; built %.1f, set up %.1f)\n",
        opened, built, initialised - built);
    std::printf("  %d-row department checked, count shown  %7.1f ms  (goal < 200 ms)\n", level, checked);
    std::printf("  search answered to results painted       %7.1f ms  (goal < 50 ms)\n", searched);
    // The picker goes while the services are still installed; they are uninstalled before the
    // local object behind them ends.
    delete picker;
    CWQGroupServices::install(nullptr);
    return 0;
}
