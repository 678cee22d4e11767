#include "shell/CWQShellWidgetServices.h"

#include "shell/CWQDeamonWidget.h"

void CWQShellWidgetServices::install()
{
    static CWQShellWidgetServices services;
    CWQWidgetServices::install(&services);
}

QString CWQShellWidgetServices::getOpenFilePath(QWidget* owner, int type)
{
    return CWQDeamonWidget::instance()->getOpenFilePath(owner, type);
}

void CWQShellWidgetServices::startScreenCapture()
{
    CWQDeamonWidget::instance()->onScreenshotShortcutActivated();
}
