/*
 * Looks up the modules in the builder's registry on each call and reaches the two tables through
 * their modules. Nothing is cached, so callers test each returned pointer for null.
 */
#include "documents/tab/CWQDocumentsTabModules.h"

#include "documents/tab/DocumentsTabLog.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqDocument.h"
#include "modules/CWQModuleReqFavorite.h"
#include "modules/CWQModuleReqLibBase.h"
#include "modules/CWQModuleReqResource.h"
#include "store/CWQCommonDB.h"
#include "store/CWQFavoriteDB.h"

namespace {

template <typename Module> Module* moduleOf(const char* name)
{
    Module* module = CWQBuilder::instance()->module<Module>();
    // The flag exists once per module type, because each instantiation of the template has its
    // own. One missing module therefore does not silence the warning about another. The lookup
    // goes by type; the name serves only the log.
    static bool told = false;
    if (!module && !told) {
        told = true;
        qCWarning(lcDocumentsTab) << "no module" << name << "in the registry";
    }
    return module;
}

} // namespace

quint64 CWQDocumentsTabModules::platId()
{
    return CWQBuilder::instance()->getCurrentUPlatId();
}

CWQModuleReqDocument* CWQDocumentsTabModules::documents()
{
    return moduleOf<CWQModuleReqDocument>("documents");
}

CWQModuleReqLibBase* CWQDocumentsTabModules::library()
{
    return moduleOf<CWQModuleReqLibBase>("library");
}

CWQModuleReqResource* CWQDocumentsTabModules::resources()
{
    return moduleOf<CWQModuleReqResource>("resources");
}

CWQModuleReqFavorite* CWQDocumentsTabModules::favorites()
{
    return moduleOf<CWQModuleReqFavorite>("favourites");
}

CWQCommonDB* CWQDocumentsTabModules::documentTable()
{
    CWQModuleReqDocument* module = documents();
    // Null can mean that the module is missing or that its database is not of the expected class.
    return module ? qobject_cast<CWQCommonDB*>(module->getDB()) : nullptr;
}

CWQFavoriteDB* CWQDocumentsTabModules::favoriteTable()
{
    CWQModuleReqFavorite* module = favorites();
    return module ? qobject_cast<CWQFavoriteDB*>(module->getDB()) : nullptr;
}
