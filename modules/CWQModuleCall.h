#pragma once

#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqBase.h"
#include "modules/CWQModulesLog.h"

#include <QMetaObject>

// A call into another module through its meta-object, for the few places where one module
// asks another to act and must not depend on that module's class. Nothing happens (a debug
// line) while the other module does not offer the invokable of that normalised signature.
namespace CWQModuleCall {

template <typename Call> bool ifOffered(int moduleId, const char* signature, Call call)
{
    QObject* module = CWQBuilder::instance()->getModule(moduleId);
    if (!module || module->metaObject()->indexOfMethod(signature) < 0) {
        qCDebug(vkModules) << "module" << moduleId << "offers no" << signature;
        return false;
    }
    call(module);
    return true;
}

} // namespace CWQModuleCall
