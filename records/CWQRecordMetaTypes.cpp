/*
 * Makes the record classes known to Qt's run-time type system by name, which queued connections
 * need to copy their arguments. A class and a pointer to it are two separate types there, so a
 * record used both ways, such as CWQModelUserMessage, is registered twice. A new record type
 * passed through a queued signal needs its own entry here.
 */
#include "records/CWQRecordMetaTypes.h"

#include "records/CKLModelConvGroup.h"
#include "records/CKLModelOrg.h"
#include "records/CWQModelCard.h"
#include "records/CWQModelResourceInfo.h"
#include "records/CWQModelUserMessage.h"
#include "records/CWQVariantRef.h"
#include "records/ContactRecords.h"
#include "records/ConversationRecords.h"
#include "records/NoticeRecords.h"

void CWQRecordMetaTypes::registerAll()
{
    // By value: copied into variants and queued signals.
    qRegisterMetaType<CWQVariantRef>("CWQVariantRef");
    qRegisterMetaType<CWQUserDialog>("CWQUserDialog");
    qRegisterMetaType<CWQModelNoticeEntity>("CWQModelNoticeEntity");
    qRegisterMetaType<CWQModelNoticeMember>("CWQModelNoticeMember");
    qRegisterMetaType<CKLModelConvGroup>("CKLModelConvGroup");
    qRegisterMetaType<CWQModelCard>("CWQModelCard");
    qRegisterMetaType<CKLModelOrgMember>("CKLModelOrgMember");
    qRegisterMetaType<CWQModelUserMessage>("CWQModelUserMessage");

    // As pointers: arguments of invokable slots and signals.
    qRegisterMetaType<CWQModelNoticeEntity*>("CWQModelNoticeEntity*");
    // Copying such a value copies only the address, so the pointed-to record must outlive any
    // queued call that carries it.
    qRegisterMetaType<CWQModelUserMessage*>("CWQModelUserMessage*");
    qRegisterMetaType<CWQModelResourceInfo*>("CWQModelResourceInfo*");
    qRegisterMetaType<CKLModelOrgMember*>("CKLModelOrgMember*");
    qRegisterMetaType<CWQModelMicroCard*>("CWQModelMicroCard*");
    qRegisterMetaType<CWQModelNoticDetail*>("CWQModelNoticDetail*");
    qRegisterMetaType<CWQModelNoticeMember*>("CWQModelNoticeMember*");
}
