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
    return tr(
        "The disk is full or cannot be written: nothing new can be kept. Once there is space, start the "
        "program again: the messages that arrive now are received then.");
}

QString CWQStoreNotice::afterLoad(quint64 uPlatId, const QVariantMap& status, const QString& dataFolder)
{
    if (!status.contains(QStringLiteral("dbStatus")) || m_loadTold.contains(uPlatId))
        return QString();
    m_loadTold.insert(uPlatId);
    const auto code = CWQDatabaseStatus::Code(status.value(QStringLiteral("dbStatus")).toInt());
    const auto reason = CWQDatabaseStatus::Reason(status.value(QStringLiteral("dbReason")).toInt());
    QStringList parts;
    if (code == CWQDatabaseStatus::MovedAside || code == CWQDatabaseStatus::Failed) {
        // The platform's own sentence says what was wrong and where the old file is.
        const QString said = status.value(QStringLiteral("dbStatusText")).toString();
        parts << (said.isEmpty() ? tr("The conversation database could not be opened.") : said);
        if (code == CWQDatabaseStatus::MovedAside)
            parts << tr("Your conversations are being synchronised again from the server.");
    }
    if (!m_cannotKeepTold && (code == CWQDatabaseStatus::Failed || cannotKeep(dataFolder))) {
        m_cannotKeepTold = true;
        // A folder that cannot be written was named already, with what it keeps.
        if (reason != CWQDatabaseStatus::FolderNotWritable)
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
