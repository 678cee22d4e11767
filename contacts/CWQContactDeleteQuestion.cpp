/*
 * Asks before a contact is deleted, in words chosen from the stored record, and sends the delete
 * request only on OK. ask() gets the wording from text() and leaves the rest to the box's two
 * callbacks, which hold copies of the ids and functions.
 */
#include "contacts/CWQContactDeleteQuestion.h"

#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqContact.h"
#include "records/ContactRecords.h"
#include "shell/widgets/CWQAsk.h"
#include "store/CWQContactDB.h"

#include <memory>

void CWQContactDeleteQuestion::ask(QWidget* owner, const QObject* context, quint64 uPlatId, quint64 contactId,
    const QString& name, std::function<bool()> stillShown, std::function<void()> answered)
{
    // Id 0 means there is no contact to delete: no box opens and `answered` is not run.
    if (contactId == 0)
        return;
    CWQAsk::question(
        owner, text(uPlatId, contactId, name), context,
        [uPlatId, contactId, stillShown, answered] {
            // Deleted meanwhile by a sync or elsewhere: nothing is left to ask about.
            if (!stillShown || stillShown())
                CWQBuilder::instance()->module<CWQModuleReqContact>()->deleteContact(uPlatId, contactId);
            if (answered)
                answered();
        },
        answered);
}

QString CWQContactDeleteQuestion::text(quint64 uPlatId, quint64 contactId, const QString& name)
{
    // The record read here is owned and freed here. Without one, the wording that announces the
    // loss of the messages is used.
    const std::unique_ptr<CWQModelContact> contact(CWQContactDB::getContactById(uPlatId, contactId));
    // The box shows plain text: the name goes in as it reads.
    if (contact && !CWQModuleReqContact::deleteTakesConversation(*contact))
        return tr("Delete the contact %1? The conversation with them and its messages stay.").arg(name);
    return tr("Delete the contact %1? The conversation with them and its messages are deleted too.")
        .arg(name);
}
