#pragma once

#include "GroupsTestSupport.h"

#include "../modules/MessageTestRig.h"

#include "core/CWQNotifyCenter.h"
#include "groups/CWQAudioConManagerWidget.h"
#include "groups/CWQConvGroupCreateDialog.h"
#include "groups/CWQGroupServices.h"
#include "groups/CWQGroupWindows.h"
#include "groups/CWQGroupsSubsystem.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqConvGroup.h"
#include "modules/CWQModuleReqOrg.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQUniPlatManager.h"
#include "records/CKLModelConvGroup.h"
#include "records/ConversationRecords.h"
#include "shell/CWQStartup.h"
#include "store/CKLConvGroupDB.h"
#include "support/LocalServerFixture.h"
#include "support/VkTest.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <memory>

namespace GroupsTest {

const quint64 kPlatA = 7401;
const quint64 kPlatB = 7402;
const QString kUserA = QStringLiteral("10001@local.vokara");
const QString kUserB = QStringLiteral("10002@local.vokara");
const QString kGroup = QStringLiteral("Qun-101@local.vokara");
const int kWait = 60000;

inline std::unique_ptr<CKLModelConvGroup> storedGroup(quint64 uPlatId, const QString& dialogId)
{
    return std::unique_ptr<CKLModelConvGroup>(CKLConvGroupDB::getGroupInfo(uPlatId, dialogId));
}

inline QStringList memberIds(quint64 uPlatId, const QString& dialogId)
{
    QStringList ids;
    if (const auto group = storedGroup(uPlatId, dialogId))
        for (const CKLModelConvGroupMember* member : group->members)
            ids.append(member->userUniId);
    return ids;
}

// A member's status in the client's store, -1 when it holds no such member.
inline int memberStatus(quint64 uPlatId, const QString& dialogId, const QString& userUniId)
{
    if (const auto group = storedGroup(uPlatId, dialogId))
        for (const CKLModelConvGroupMember* member : group->members)
            if (member->userUniId == userUniId)
                return member->status;
    return -1;
}

inline CWQModelChatItem groupRow(const QString& dialogId)
{
    CWQModelChatItem row;
    row.dialogId = dialogId;
    row.dialogType = 0;
    row.name = QStringLiteral("group");
    return row;
}

// The group windows as the program installs them, over the local server with the two demo
// users signed in side by side in one process; the windows act for the platform the
// services name. A test class derives from it and calls it from its case slots.
class GroupsE2eRig {
public:
    static void setUpCase()
    {
        LocalServerFixture::prepareClientSettings();
        CWQNotifyCenter::registerMetaTypes();
        CWQPtclTimings timings;
        timings.checkIntervalMs = 100;
        timings.requestTimeoutMs = 5000;
        timings.reconnectPauseMs = 100;
        CWQUniPlatManager::setConnectionTimings(timings);
        // The program's own wiring and look, so the screenshots show what a user sees.
        CWQGroupsSubsystem::install();
        CWQStartup::initResources();
        qApp->setStyleSheet(CWQStartup::styleSheet(1.0));
    }

    void setUp()
    {
        m_state = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<LocalServerFixture>(LocalServerFixture::demoDataPath(), 0);
        m_server->config().stateFolder = m_state->filePath(QStringLiteral("server"));
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        CWQServiceStartup::install();
        m_link.addAccount(kPlatA, { QStringLiteral("13800138000"), QStringLiteral("demo1234") });
        m_link.addAccount(kPlatB, { QStringLiteral("13900139000"), QStringLiteral("demo5678") });
        CWQProtocolLink::install(&m_link);
        CWQBuilder::instance()->setMainWinShowed(true);
        m_log = std::make_unique<NotifyLog>();
        m_services.platId = kPlatA;
        m_services.self = kUserA;
        m_services.answers.clear();
        m_services.boxes.clear();
        CWQGroupServices::install(&m_services);
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
    }

    void tearDown()
    {
        if (auto* picker = CWQGroupWindows::memberPicker())
            delete picker;
        if (auto* window = CWQGroupWindows::audioConManager())
            delete window;
        CWQGroupServices::install(nullptr);
        CWQBuilder::destroy();
        QThreadPool::globalInstance()->waitForDone(10000);
        m_log.reset();
        m_server.reset();
    }

protected:
    bool signIn(quint64 uPlatId)
    {
        if (!m_link.signIn(uPlatId, m_server->port()))
            return false;
        CWQBuilder* builder = CWQBuilder::instance();
        builder->module<CWQModuleReqOrg>()->queryOrgDefaultData(uPlatId);
        builder->module<CWQModuleReqConvGroup>()->sync(uPlatId, CWQModuleReqBase::SyncGroups);
        return VkTest::waitUntil(
            [&] {
                return storedGroup(uPlatId, kGroup) != nullptr
                    && !m_log->of(uPlatId, WQNR::NOTIFY_REFRESH_ORG_QUERY_DEFAULT).isEmpty();
            },
            kWait);
    }

    ScriptedServices m_services;
    MessageSignInLink m_link;
    std::unique_ptr<QTemporaryDir> m_state;
    std::unique_ptr<LocalServerFixture> m_server;
    std::unique_ptr<NotifyLog> m_log;
};

} // namespace GroupsTest
