#include "contacts/CWQContactDeleteQuestion.h"

#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqContact.h"
#include "shell/widgets/CWQMessageBoxDialog.h"

bool CWQContactDeleteQuestion::deleteAfterAsking(quint64 uPlatId, quint64 contactId, const QString& name)
{
    if (contactId == 0)
        return false;
    CWQMessageBoxDialog box;
    // The box shows plain text: the name goes in as it reads.
    box.setMessage(
        tr("Delete the contact %1? The conversation with them and its messages are deleted too.").arg(name));
    box.setCancelVisible(true);
    if (box.exec() != 1)
        return false;
    CWQBuilder::instance()->module<CWQModuleReqContact>()->deleteContact(uPlatId, contactId);
    return true;
}
