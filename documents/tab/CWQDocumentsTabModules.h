#pragma once

#include <QtGlobal>

class CWQCommonDB;
class CWQFavoriteDB;
class CWQModuleReqDocument;
class CWQModuleReqFavorite;
class CWQModuleReqLibBase;
class CWQModuleReqResource;

// The modules and tables the documents tab works with, for the current platform. A module
// missing from the registry is logged once and answered with null.
namespace CWQDocumentsTabModules {
quint64 platId();
CWQModuleReqDocument* documents();
CWQModuleReqLibBase* library();
CWQModuleReqResource* resources();
CWQModuleReqFavorite* favorites();
CWQCommonDB* documentTable();
CWQFavoriteDB* favoriteTable();
} // namespace CWQDocumentsTabModules
