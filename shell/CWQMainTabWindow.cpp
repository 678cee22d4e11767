#include "shell/CWQMainTabWindow.h"

#include "core/CWQSettingsGlobal.h"

#include "shell/widgets/CWQWidget.h"
#include <QBoxLayout>
#include <QLabel>

CWQMainTabWindow::CWQMainTabWindow(QWidget* parent)
    : CWQMovedDialog(parent)
{
    setObjectName(QStringLiteral("CWQMainTabWindow"));
    setWindowTitle(tr("VokChat"));
    m_titleHeight = quint16(scaledPixels(42));
    auto* layout = new QVBoxLayout(m_frameWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_lblTitle);
    layout->addStretch();
    m_lblTitle->setFixedHeight(m_titleHeight);
    m_lblTitle->setText(windowTitle());
}
