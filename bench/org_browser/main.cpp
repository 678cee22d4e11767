// Times the contacts tab's organisation browser over a large synchronised directory
// (50 000 members in 2 000 departments unless told otherwise, plus one department of 2 000
// members) and prints the figures against their goals.
//
// Each walk (tab, big department, scrolling, search) runs --runs times in a fresh tab; each
// figure is printed for the first walk and as the best and the median of all, the memory growth
// for the first walk.
//
//   org_browser [--members N] [--departments M] [--runs R]
#include "ModuleTestClient.h"

#include "contacts/CWQContactFormViewEx.h"
#include "contacts/CWQContactsSubsystem.h"
#include "contacts/CWQOrgDepartmentWidget.h"
#include "contacts/CWQOrgStructModel.h"
#include "contacts/CWQSearchBox.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleTransaction.h"
#include "modules/CWQServiceStartup.h"
#include "protocol/CWQProtocolLink.h"
#include "records/CKLModelOrg.h"
#include "shell/CWQShellHooks.h"
#include "store/CKLOrganizaionDB.h"
#include "support/VkTest.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const quint64 kPlat = 9311;
const qint64 kBigDepartment = 900000;
const int kBigMembers = 2000;

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

int argValue(const QStringList& args, const QString& name, int fallback)
{
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

// A department of kBigMembers members under the first top department, written as a sync would.
void addBigDepartment(quint64 uPlatId)
{
    CWQModuleTransaction batch(uPlatId);
    CKLModelOrgStruct department;
    department.id = kBigDepartment;
    department.orgId = ModuleTestClient::kOrgId;
    department.parentId = 1;
    department.type = 0;
    department.name = QStringLiteral("Big department");
    department.code = QStringLiteral("0001-900000");
    department.path = department.name;
    department.level = 1;
    CKLOrganizaionDB::AddOrgStruct(uPlatId, &department);
    for (int i = 0; i < kBigMembers; ++i) {
        CKLModelOrgMember member;
        member.memberId = quint64(kBigDepartment + 1 + i);
        member.orgId = ModuleTestClient::kOrgId;
        member.userUniId = QStringLiteral("big%1@local.vokara").arg(i);
        member.name = QStringLiteral("Member %1").arg(i);
        member.position = QStringLiteral("Engineer");
        member.registered = 1;
        CKLOrganizaionDB::AddOrgMember(uPlatId, &member);
        CKLModelOrgStruct place;
        place.id = kBigDepartment * 10 + i;
        place.orgId = member.orgId;
        place.parentId = kBigDepartment;
        place.type = 1;
        place.orgMemberId = qint64(member.memberId);
        place.name = member.name;
        place.code = department.code + QStringLiteral("-m%1").arg(member.memberId);
        place.seq = i;
        place.level = 2;
        CKLOrganizaionDB::AddOrgStruct(uPlatId, &place);
    }
    // Fetched, as a synchronised department is: a dirty one would be asked of the server, which
    // knows no such department, and the client would rightly remove its 2 000 members (holding
    // the frame-processing thread, and the search's answer behind it, for minutes).
    CKLOrganizaionDB::markDirty(uPlatId, kBigDepartment, 0);
    batch.commit();
}

// The times of one figure over the runs: the first (a tab opened for the first time in the
// process), and the best and the median of all.
class Figures {
public:
    void add(double ms) { m_times.append(ms); }
    // "first   best / median", with the given decimals; a failed wait shows as -1.
    QByteArray text(int decimals) const
    {
        if (m_times.isEmpty())
            return QByteArray();
        QList<double> sorted = m_times;
        std::sort(sorted.begin(), sorted.end());
        auto number
            = [decimals](double ms) { return QByteArray::number(ms, 'f', decimals).rightJustified(7); };
        return number(m_times.first()) + "  " + number(sorted.first()) + " / "
            + number(sorted.at(sorted.size() / 2));
    }

private:
    QList<double> m_times;
};

// Runs events until the condition holds, then paints the tab once; the milliseconds it took.
double untilPainted(QWidget* tab, const QElapsedTimer& clock, const std::function<bool()>& ready)
{
    if (!VkTest::waitUntil(ready, 120000))
        return -1;
    tab->grab();
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    VkTest::isolateHome();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;vokara.*.info=false");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int members = argValue(args, QStringLiteral("--members"), 50000);
    const int departments = argValue(args, QStringLiteral("--departments"), 2000);
    const int runs = std::max(1, argValue(args, QStringLiteral("--runs"), 5));

    const quint16 port = VkTest::freePort();
    QProcess server;
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(QStringLiteral(VK_LOCALSERVER_PROGRAM),
        { "--data", VK_DEMO_DATA, "--port", QString::number(port), "--org-members", QString::number(members),
            "--org-departments", QString::number(departments) });
    const bool listening = server.waitForStarted()
        && VkTest::waitUntil(
            [&] {
                QTcpSocket probe;
                probe.connectToHost(QStringLiteral("127.0.0.1"), port);
                return probe.waitForConnected(200);
            },
            120000);
    if (!listening) {
        std::fprintf(stderr, "org_browser: the local server did not start\n");
        return 1;
    }

    CWQSettingsGlobal::instance()->load();
    CWQServiceStartup::install();
    ModuleTestClient::RecordingLink link;
    CWQProtocolLink::install(&link);
    ModuleTestClient::NoticeRecorder notices;
    CWQContactsSubsystem::install();
    if (!ModuleTestClient::signIn(kPlat, port, QStringLiteral("13800138000"), QStringLiteral("demo1234"))
        || !notices.wait(kPlat, WQNR::NOTIFY_REFRESH_ORG_QUERY_DEFAULT, 300000)) {
        std::fprintf(stderr, "org_browser: sign-in or directory sync failed\n");
        return 1;
    }
    CWQBuilder::instance()->switchLoginedServer(kPlat);
    addBigDepartment(kPlat);
    // The directory is synchronised when its last answers are in: the refreshes of departments
    // that follow the default data hold the database (a tab opened meanwhile waits for them,
    // hundreds of milliseconds) until the notifications stop.
    QElapsedTimer quiet;
    quiet.start();
    QObject::connect(
        CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, &app, [&] { quiet.restart(); });
    VkTest::waitUntil([&] { return quiet.elapsed() > 2000; }, 120000);
    const long before = residentKiB();
    long after = before;

    Figures opened, big, perPage, search;
    int bigRows = 0;
    int found = 0;
    for (int run = 0; run < runs; ++run) {
        // The tab opened to its first department painted.
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<QWidget> page(CWQShellHooks::instance().createContactsTab(nullptr));
        auto* tab = qobject_cast<CWQContactFormViewEx*>(page.get());
        tab->resize(900, 640);
        tab->show();
        CWQOrgDepartmentWidget* browser = tab->orgBrowser();
        opened.add(untilPainted(tab, clock, [&] { return browser->model()->rowCount() > 0; }));
        if (run == 0)
            tab->grab().save(QDir::temp().filePath(QStringLiteral("org_browser-tab.png")));

        // The big department opened and painted.
        clock.restart();
        browser->initOrgStructList(kBigDepartment);
        big.add(untilPainted(tab, clock, [&] { return browser->model()->rowCount() >= kBigMembers / 4; }));
        bigRows = browser->model()->rowCount();
        if (run == 0)
            tab->grab().save(QDir::temp().filePath(QStringLiteral("org_browser-big-department.png")));

        // Scrolling page by page through it.
        QScrollBar* bar = browser->table()->verticalScrollBar();
        const int pages = 50;
        clock.restart();
        for (int i = 0; i < pages && bar->value() < bar->maximum(); ++i) {
            bar->setValue(bar->value() + bar->pageStep());
            browser->table()->viewport()->grab();
            // What the page left to do (layouts, repaints of texts cut to fit) counts as well.
            QCoreApplication::processEvents();
        }
        perPage.add(clock.nsecsElapsed() / 1e6 / pages);
        if (run == 0) {
            QCoreApplication::processEvents(); // the repaints the last page asked for
            tab->grab().save(QDir::temp().filePath(QStringLiteral("org_browser-scrolled.png")));
        }

        // A search typed: "zl" and Return, to the results painted. The organisation page
        // searches on Return only, so the time runs from the keystrokes to the results.
        clock.restart();
        QTest::keyClicks(tab->searchBox()->edit(), QStringLiteral("zl"));
        QTest::keyClick(tab->searchBox()->edit(), Qt::Key_Return);
        // The results are shown once the browser has taken the answer (at most 200 members, four
        // to a row), not when the module has sent it.
        search.add(untilPainted(tab, clock, [&] {
            const int rows = browser->model()->rowCount();
            return rows > 0 && rows < bigRows;
        }));
        found = browser->model()->rowCount();
        if (run == 0) {
            tab->grab().save(QDir::temp().filePath(QStringLiteral("org_browser-search.png")));
            after = residentKiB();
        }
    }

    std::printf("org_browser: %d members in %d departments, plus one of %d members; first, best / median of "
                "%d runs\n",
        members, departments, kBigMembers, runs);
    std::printf(
        "  tab opened to first department painted  %s ms (goal < 100 ms)\n", opened.text(1).constData());
    std::printf("  department of %d opened and painted  %s ms (goal < 50 ms, %d rows)\n", kBigMembers,
        big.text(1).constData(), bigRows);
    std::printf(
        "  scrolling a page                         %s ms (goal < 4 ms)\n", perPage.text(2).constData());
    std::printf("  search \"zl\" to results painted          %s ms (goal < 50 ms, %d rows)\n",
        search.text(1).constData(), found);
    std::printf(
        "  memory growth for the first walk         %7.1f MB (goal < 60 MB)\n", (after - before) / 1024.0);

    CWQBuilder::destroy();
    server.terminate();
    server.waitForFinished(10000);
    return 0;
}
