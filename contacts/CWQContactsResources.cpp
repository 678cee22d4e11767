#include "contacts/CWQContactsResources.h"

#include "shell/CWQStartup.h"

#include <QtGlobal>

static void registerContactsResources()
{
    Q_INIT_RESOURCE(contacts);
    // The shared pictures (check boxes, default heads) are the shell's.
    CWQStartup::initResources();
}

void CWQContactsResources::init()
{
    static const bool done = (registerContactsResources(), true);
    Q_UNUSED(done);
}
