/*
 * Registers the picture resource once; the macro must stand outside any namespace.
 */
#include "groups/CWQGroupsResources.h"

#include <QtGlobal>

static void registerGroupsResources()
{
    Q_INIT_RESOURCE(groups);
}

void CWQGroupsResources::init()
{
    static const bool done = (registerGroupsResources(), true);
    Q_UNUSED(done);
}
