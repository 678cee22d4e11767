/*
 * Turns plain method calls into Qt signals on one shared object: each wqNotify method passes its
 * arguments on unchanged and stores nothing. The types are registered separately, so that queued
 * connections can carry them between threads.
 */
#include "core/CWQNotifyCenter.h"

#include <QMetaType>

namespace {
// Null until the first instance() call; nothing here deletes the object afterwards.
CWQNotifyCenter* s_instance = nullptr;
}

CWQNotifyCenter* CWQNotifyCenter::instance()
{
    // Unguarded on purpose: start-up creates it on the GUI thread first.
    if (!s_instance)
        s_instance = new CWQNotifyCenter;
    return s_instance;
}

void CWQNotifyCenter::registerMetaTypes()
{
    // The names must match the spelling in the signal signatures, because Qt looks queued argument
    // types up by name.
    qRegisterMetaType<WQ::WQNetStatus>("WQ::WQNetStatus");
    qRegisterMetaType<WQ::WQUserStatus>("WQ::WQUserStatus");
    qRegisterMetaType<WQNR::NOTIFY_TYPE>("WQNR::NOTIFY_TYPE");
}

void CWQNotifyCenter::wqNotifyResource(
    qulonglong uPlatId, const QString& resID, int statCode, const QVariantMap& retData)
{
    emit notifyResource(uPlatId, resID, statCode, retData);
}

void CWQNotifyCenter::wqNotifyUserStatus(qulonglong uPlatId, WQ::WQUserStatus status, const QString& statDesc)
{
    emit notifyUserStatus(uPlatId, status, statDesc);
}

void CWQNotifyCenter::wqNotifyNetStatus(qulonglong uPlatId, WQ::WQNetStatus status, const QString& statDesc)
{
    emit notifyNetStatus(uPlatId, status, statDesc);
}

void CWQNotifyCenter::wqNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode,
    const QString& statDesc, const QVariantMap& retData)
{
    emit notifyRefresh(uPlatId, type, statCode, statDesc, retData);
}

// Takes the same arguments as wqNotifyRefresh() but emits a separate signal, so receivers of one
// do not hear the other.
void CWQNotifyCenter::wqNotifyNoUiRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode,
    const QString& statDesc, const QVariantMap& retData)
{
    emit notifyNoUiRefresh(uPlatId, type, statCode, statDesc, retData);
}
