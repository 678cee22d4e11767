/*
 * Turns three dead ends of opening a file or folder into a question box with a cancel choice. Each
 * method logs the path, builds its box through the local makeBox() and hands it to CWQAsk::open()
 * with the action to run on consent: showing the file in its folder, or copying the folder's path.
 * The lambdas hold their own copy of the path, so they do not depend on the caller's string.
 */
#include "shell/CWQUnopenedFileBox.h"

#include "core/CWQCommonFile.h"
#include "core/CWQUtil.h"
#include "shell/CWQShellLog.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQMessageBoxDialog.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>

namespace {

// A free function has no class to take its translation context from, so the context is named here;
// it must match the one the catalogues list these texts under.
QString tr(const char* text)
{
    return QCoreApplication::translate("CWQUnopenedFileBox", text);
}

CWQMessageBoxDialog* makeBox(const QString& name, const QString& text, const QString& okText)
{
    CWQMessageBoxDialog* box = CWQAsk::makeBox(nullptr, text);
    box->setObjectName(name);
    box->setTitle(tr("Hint"));
    box->setCancelVisible(true);
    box->setOkText(okText);
    return box;
}

} // namespace

void CWQUnopenedFileBox::noProgramFor(const QString& path)
{
    qCInfo(lcShell) << "no program opened" << path;
    CWQMessageBoxDialog* box = makeBox(QStringLiteral("unopenedFileBox"),
        tr("No program on this computer opens \"%1\". Open the folder that holds it?")
            .arg(QFileInfo(path).fileName()),
        tr("Open folder"));
    CWQAsk::open(box, qApp, [path] { CWQUtil::showInFolder(path); });
}

void CWQUnopenedFileBox::programNotOpened(const QString& path)
{
    qCInfo(lcShell) << "a program was not opened" << path;
    CWQMessageBoxDialog* box = makeBox(QStringLiteral("programFileBox"),
        tr("\"%1\" is a program: it is not opened, so that it cannot run. Open the folder that holds it?")
            .arg(CWQCommon::displayFileName(QFileInfo(path).fileName())),
        tr("Open folder"));
    CWQAsk::open(box, qApp, [path] { CWQUtil::showInFolder(path); });
}

void CWQUnopenedFileBox::noFileManagerFor(const QString& folder)
{
    qCInfo(lcShell) << "no file manager showed" << folder;
    // The same native form is shown and copied, so the clipboard holds exactly what the user
    // reads.
    const QString shown = QDir::toNativeSeparators(folder);
    CWQMessageBoxDialog* box = makeBox(QStringLiteral("unshownFolderBox"),
        tr("No file manager on this computer opens folders. The file is in this folder:\n%1").arg(shown),
        tr("Copy path"));
    box->messageLabel()->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CWQAsk::open(box, qApp, [shown] { QGuiApplication::clipboard()->setText(shown); });
}
