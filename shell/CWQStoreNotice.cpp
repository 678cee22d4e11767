#include "shell/CWQStoreNotice.h"

#include "modules/CWQDatabaseStatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace {

// Below this a database write (a page, its journal) can no longer be relied on.
const qint64 kLowSpace = 4 * 1024 * 1024;

QString tr(const char* text)
{
    return QCoreApplication::translate("CWQStoreNotice", text);
}

// What was wrong with the file that was put aside or could not be opened.
QString whatHappened(CWQDatabaseStatus::Reason reason)
{
    switch (reason) {
    case CWQDatabaseStatus::WrongKey:
        // A damaged salt (the file's first bytes) looks the same as a wrong key.
        return tr("The conversation database could not be opened with this computer's key for your account, "
                  "or its first bytes are damaged.");
    case CWQDatabaseStatus::TooOld:
        return tr("The conversation database is from a version too old to be upgraded.");
    case CWQDatabaseStatus::UpgradeFailed:
        return tr("The conversation database could not be upgraded.");
    case CWQDatabaseStatus::NotADatabase:
        return tr("The conversation database is damaged: its first page cannot be read.");
    case CWQDatabaseStatus::Damaged:
        return tr("The conversation database is damaged: it failed its check.");
    case CWQDatabaseStatus::Asked:
        return tr("A new conversation database was started, as asked.");
    case CWQDatabaseStatus::NoReason:
        break;
    }
    return tr("The conversation database could not be used.");
}

bool writable(const QString& path)
{
    const QFileInfo info(path);
    return !info.exists() || info.isWritable();
}

} // namespace

bool CWQStoreNotice::cannotKeep(const QString& dataFolder)
{
    if (dataFolder.isEmpty())
        return false;
    if (!writable(dataFolder))
        return true;
    // An immutable or read-only database file in a writable folder keeps nothing either.
    const QFileInfoList databases = QDir(dataFolder).entryInfoList({ QStringLiteral("*.vk") }, QDir::Files);
    for (const QFileInfo& file : databases)
        if (!file.isWritable())
            return true;
    const QStorageInfo storage(dataFolder);
    return storage.isValid() && (storage.isReadOnly() || storage.bytesAvailable() < kLowSpace);
}

QString CWQStoreNotice::cannotKeepText()
{
    return tr("The disk is full or cannot be written: nothing new can be kept. Messages that arrive now are "
              "received again once there is space.");
}

QString CWQStoreNotice::afterLoad(quint64 uPlatId, const QVariantMap& status, const QString& dataFolder)
{
    if (!status.contains(QStringLiteral("dbStatus")) || m_loadTold.contains(uPlatId))
        return QString();
    m_loadTold.insert(uPlatId);
    const auto code = CWQDatabaseStatus::Code(status.value(QStringLiteral("dbStatus")).toInt());
    const auto reason = CWQDatabaseStatus::Reason(status.value(QStringLiteral("dbReason")).toInt());
    const QString aside = status.value(QStringLiteral("dbAsidePath")).toString();
    QStringList parts;
    if (code == CWQDatabaseStatus::MovedAside || code == CWQDatabaseStatus::Failed) {
        parts << (code == CWQDatabaseStatus::Failed && reason == CWQDatabaseStatus::NoReason
                ? tr("The conversation database could not be opened.")
                : whatHappened(reason));
        if (!aside.isEmpty())
            parts << tr("The old file was kept as %1.").arg(QDir::toNativeSeparators(aside));
        if (code == CWQDatabaseStatus::MovedAside)
            parts << tr("Your conversations are being synchronised again from the server.");
    }
    if (!m_cannotKeepTold && (code == CWQDatabaseStatus::Failed || cannotKeep(dataFolder))) {
        m_cannotKeepTold = true;
        parts << cannotKeepText();
    }
    return parts.join(QLatin1Char('\n'));
}

QString CWQStoreNotice::afterNotStored()
{
    if (m_cannotKeepTold)
        return QString();
    m_cannotKeepTold = true;
    return cannotKeepText();
}
