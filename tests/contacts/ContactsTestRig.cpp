/*
 * Runs a contacts tab for tests against a local server and cleans up after it. start() has to
 * succeed first: it creates the notice recorder that signIn() waits on and installs the subsystem
 * before openTab() asks the shell hook for a widget. The rig owns that widget through m_tab until
 * another tab replaces it, the rig ends, or retireTab() gives it away.
 */
#include "ContactsTestRig.h"

#include "contacts/CWQContactFormViewEx.h"
#include "contacts/CWQContactsSubsystem.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/CWQProtocolLink.h"
#include "records/ContactRecords.h"
#include "shell/CWQShellHooks.h"
#include "store/CWQContactDB.h"
#include "support/ClientEnd.h"
#include "support/VkTest.h"

#include <QDir>

ContactsTestRig::ContactsTestRig(int generatedMembers, int generatedDepartments)
    : m_server(LocalServerFixture::demoDataPath(), 0)
{
    m_server.config().generatedMembers = generatedMembers;
    m_server.config().generatedDepartments = generatedDepartments;
}

// Left to themselves the members would go only after this body. The explicit resets take the tab
// down before the builder, and the files are removed last.
ContactsTestRig::~ContactsTestRig()
{
    m_tab.reset();
    VkTest::destroyBuilder();
    m_notices.reset();
    QDir data(CWQSettingsGlobal::instance()->getAppPath());
    for (const QString& name : data.entryList({ QStringLiteral("*.vk*") }, QDir::Files))
        data.remove(name);
}

bool ContactsTestRig::start(QString* error)
{
    CWQSettingsGlobal::instance()->load();
    if (!m_server.start()) {
        *error = m_server.error();
        return false;
    }
    CWQServiceStartup::install();
    CWQProtocolLink::install(&m_link);
    m_notices = std::make_unique<ModuleTestClient::NoticeRecorder>();
    CWQContactsSubsystem::install();
    return true;
}

bool ContactsTestRig::signIn(quint64 uPlatId, int account, int timeoutMs)
{
    const bool wang = account == 1;
    if (!ModuleTestClient::signIn(uPlatId, m_server.port(),
            wang ? QStringLiteral("13800138000") : QStringLiteral("13900139000"),
            wang ? QStringLiteral("demo1234") : QStringLiteral("demo5678")))
        return false;
    // A login without this notice within timeoutMs still counts as a failure.
    if (!m_notices->wait(uPlatId, WQNR::NOTIFY_REFRESH_ORG_QUERY_DEFAULT, timeoutMs))
        return false;
    // What the sign-in window does on success: the platform becomes the current one.
    CWQBuilder::instance()->switchLoginedServer(uPlatId);
    return true;
}

void ContactsTestRig::retireTab()
{
    // release() gives up ownership first, so m_tab cannot delete the widget a second time.
    if (QWidget* tab = m_tab.release())
        tab->deleteLater();
}

CWQContactFormViewEx* ContactsTestRig::openTab()
{
    m_tab.reset(CWQShellHooks::instance().createContactsTab(nullptr));
    return qobject_cast<CWQContactFormViewEx*>(m_tab.get());
}

quint64 ContactsTestRig::waitForInvitation(quint64 uPlatId, int timeoutMs)
{
    quint64 invitation = 0;
    VkTest::waitUntil(
        [&] {
            const QList<CWQModelContactInvitation*> pending = CWQContactDB::getPendingInvitations(uPlatId);
            invitation = pending.isEmpty() ? 0 : pending.first()->id;
            // The id is copied out before the records are freed.
            qDeleteAll(pending);
            return invitation != 0;
        },
        timeoutMs);
    return invitation;
}
