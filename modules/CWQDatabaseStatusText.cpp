/*
 * Builds the user's sentence about a database that was moved aside or failed to open. sentence()
 * filters out the other codes, then joins a cause chosen by the reason with an outcome chosen by
 * the code, the reason and the aside path.
 */
#include "modules/CWQDatabaseStatusText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// A free function has no class to supply a translation context, so it is named here. It must stay
// the same as the one in sentence(), or the halves and their frame are looked up in different
// places.
QString tr(const char* text)
{
    return QCoreApplication::translate("CWQDatabaseStatusText", text);
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// What was wrong with the file, as the first half of the sentence.
QString whatWasWrong(CWQDatabaseStatus::Reason reason, const QString& path)
{
    // There is no default label, so compilers can warn when a new Reason has no text. NoReason and
    // unlisted values reach the general sentence at the end.
    switch (reason) {
    case CWQDatabaseStatus::WrongKey:
        return tr("This computer's key for your account does not open the conversation database");
    case CWQDatabaseStatus::TooOld:
        return tr("The conversation database was too old to upgrade");
    case CWQDatabaseStatus::UpgradeFailed:
        return tr("The conversation database could not be upgraded");
    case CWQDatabaseStatus::NotADatabase:
        return tr("The conversation database is damaged at its start or cut short");
    case CWQDatabaseStatus::Damaged:
        return tr("The conversation database is damaged");
    case CWQDatabaseStatus::Asked:
        return tr("A new conversation database was asked for");
    case CWQDatabaseStatus::FolderNotWritable:
        return tr("The data folder %1 cannot be written").arg(native(QFileInfo(path).absolutePath()));
    case CWQDatabaseStatus::NoReason:
        break;
    }
    return tr("The conversation database could not be opened");
}

// What this open did about it, as the second half.
QString whatWasDone(const CWQDatabaseStatus& status)
{
    if (status.code == CWQDatabaseStatus::MovedAside)
        return tr("this sign-in started a new one and kept the old file as %1").arg(native(status.asidePath));
    // Comes before the asidePath test, so an unwritable folder decides the wording even if a path
    // is set.
    if (status.reason == CWQDatabaseStatus::FolderNotWritable)
        return tr("the conversation database was not opened and stays as it was; nothing new can be kept");
    // The old file was moved but no new one followed: Failed with Damaged ends as "The
    // conversation database is damaged: no new one could be made, and the old file was kept as
    // ...".
    if (!status.asidePath.isEmpty())
        return tr("no new one could be made, and the old file was kept as %1").arg(native(status.asidePath));
    return tr("no conversations can be kept, and the file was left as it was");
}

} // namespace

QString CWQDatabaseStatusText::sentence(const CWQDatabaseStatus& status, const QString& path)
{
    if (status.code != CWQDatabaseStatus::MovedAside && status.code != CWQDatabaseStatus::Failed)
        return QString();
    //: The two halves of one sentence: what was wrong with the file, and what was done.
    return QCoreApplication::translate("CWQDatabaseStatusText", "%1: %2.")
        .arg(whatWasWrong(status.reason, path), whatWasDone(status));
}
