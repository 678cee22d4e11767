#include "shell/widgets/CWQWidgetServices.h"

namespace {
CWQWidgetServices g_builtIn;
CWQWidgetServices* g_installed = nullptr;
}

CWQWidgetServices* CWQWidgetServices::instance()
{
    return g_installed ? g_installed : &g_builtIn;
}

void CWQWidgetServices::install(CWQWidgetServices* services)
{
    g_installed = services;
}

QString CWQWidgetServices::getOpenFilePath(QWidget*, int)
{
    return QString();
}

void CWQWidgetServices::getHttpResource(quint64, const QString&) { }

QString CWQWidgetServices::postResourceFile(quint64, const QString&)
{
    return QString();
}

bool CWQWidgetServices::retryPostResource(quint64, const QString&)
{
    return false;
}
