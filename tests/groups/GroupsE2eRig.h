#pragma once

#include "GroupsTestSupport.h"

#include "../modules/TwoUserRig.h"

#include "core/CWQNotifyCenter.h"
#include "groups/CWQAudioConManagerWidget.h"
#include "groups/CWQConvGroupCreateDialog.h"
#include "groups/CWQGroupServices.h"
#include "groups/CWQGroupWindows.h"
#include "groups/CWQGroupsSubsystem.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqConvGroup.h"
#include "modules/CWQModuleReqOrg.h"
#include "records/CKLModelConvGroup.h"
#include "records/ConversationRecords.h"
#include "shell/CWQStartup.h"
#include "store/CKLConvGroupDB.h"
#include "support/VkTest.h"

#include <QApplication>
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
class GroupsE2eRig : public TwoUserRig {
public:
    GroupsE2eRig()
        : TwoUserRig(kPlatA, kPlatB)
    {
    }

    static void setUpCase()
    {
        prepareClients(5000);
        // The program's own wiring and look, so the screenshots show what a user sees.
        CWQGroupsSubsystem::install();
        CWQStartup::initResources();
        qApp->setStyleSheet(CWQStartup::styleSheet(1.0));
    }

    void setUp()
    {
        QVERIFY2(startRig(), qPrintable(m_server->error()));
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
        stopRig();
    }

protected:
    // Also through the organisation's data and the group synchronisation.
    bool signIn(quint64 uPlatId)
    {
        if (!TwoUserRig::signIn(uPlatId))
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
};

} // namespace GroupsTest
