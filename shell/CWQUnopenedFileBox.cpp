#include "shell/CWQUnopenedFileBox.h"

#include "core/CWQUtil.h"
#include "shell/CWQShellLog.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQMessageBoxDialog.h"

#include <QCoreApplication>
#include <QFileInfo>

void CWQUnopenedFileBox::noProgramFor(const QString& path)
{
    qCInfo(lcShell) << "no program opened" << path;
    auto tr = [](const char* text) { return QCoreApplication::translate("CWQUnopenedFileBox", text); };
    CWQMessageBoxDialog* box = CWQAsk::makeBox(nullptr,
        tr("No program on this computer opens \"%1\". Open the folder that holds it?")
            .arg(QFileInfo(path).fileName()));
    box->setObjectName(QStringLiteral("unopenedFileBox"));
    box->setTitle(tr("Hint"));
    box->setCancelVisible(true);
    box->setOkText(tr("Open folder"));
    CWQAsk::open(box, qApp, [path] { CWQUtil::showInFolder(path); });
}
