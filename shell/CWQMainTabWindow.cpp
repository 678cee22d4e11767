#include "shell/CWQMainTabWindow.h"

#include "core/CWQSettingsGlobal.h"

CWQMainTabWindow::CWQMainTabWindow(QWidget* parent)
    : QWidget(parent)
    , m_titleHeight(scaledPixels(42))
{
    setObjectName(QStringLiteral("CWQMainTabWindow"));
    setWindowTitle(tr("VokChat"));
}
