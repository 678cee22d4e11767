// The folder link of a 50 MB enciphered file whose plain copy has to be made: how long the window
// thread is held by the asking (findUserCopy) against the whole finding (hashing the stored form,
// deciphering it, hashing the copy), which the window thread did itself before. Median of runs,
// each from a stored form alone. Prints the figures; run by hand with HOME on a scratch folder.
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqResource.h"
#include "modules/CWQServiceStartup.h"
#include "protocol/resource/CWQResourceFiles.h"
#include "records/CWQModelRealServerInfo.h"
#include "store/CWQResourceDB.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>

#include <algorithm>
#include <cstdio>

namespace {

constexpr quint64 kPlat = 9;
constexpr int kSize = 50 * 1048576;
constexpr int kRuns = 7;

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CWQSettingsGlobal::instance()->load();
    CWQServiceStartup::install();
    CWQModelRealServerInfo info;
    info.serverIdentity = QStringLiteral("bench");
    info.uPlatId = kPlat;
    info.serverIp = QStringLiteral("127.0.0.1");
    CWQBuilder::instance()->createPlat(info);
    CWQBuilder::instance()->initDB(kPlat);
    auto* resources = CWQBuilder::instance()->module<CWQModuleReqResource>();

    QByteArray plain(kSize, '\0');
    for (int i = 0; i < plain.size(); ++i)
        plain[i] = char((i * 13 + i / 4093) & 0xff);
    CWQModelResourceInfo record;
    record.resourceId = QStringLiteral("bench-enc");
    record.fileName = QStringLiteral("bench report.pdf");
    record.mimeType = QStringLiteral("application/pdf");
    record.isEncrypted = 1;
    record.cipherKey = QStringLiteral("bench-key");
    record.size = kSize;
    record.fileSize = kSize;
    record.md5 = QString::fromLatin1(QCryptographicHash::hash(plain, QCryptographicHash::Md5).toHex());
    const QByteArray stored = CWQResourceFiles::applyStoredCipher(plain, record.cipherKey.toUtf8());
    record.fileMd5 = QString::fromLatin1(QCryptographicHash::hash(stored, QCryptographicHash::Md5).toHex());
    record.localPath = CWQResourceFiles::storedFormPath(record);
    QDir().mkpath(QFileInfo(record.localPath).path());
    QFile file(record.localPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(stored) != stored.size())
        return 1;
    file.close();
    CWQResourceDB::addResource(kPlat, &record);
    const QString documents = CWQSettingsGlobal::instance()->getDocPath();
    QDir().mkpath(documents);
    const QString copy = CWQResourceFiles::resLocalPath(record, documents);

    QList<double> before, held, whole;
    for (int run = 0; run < kRuns; ++run) {
        QFile::remove(copy);
        QElapsedTimer timer;
        timer.start();
        const QString found = resources->userCopyPath(kPlat, record.resourceId);
        before << timer.nsecsElapsed() / 1e6;
        if (found != copy)
            return 2;

        QFile::remove(copy);
        QEventLoop loop;
        QString answered;
        timer.restart();
        resources->findUserCopy(kPlat, record.resourceId, &loop, [&](const QString& path) {
            answered = path;
            loop.quit();
        });
        held << timer.nsecsElapsed() / 1e6;
        loop.exec();
        whole << timer.nsecsElapsed() / 1e6;
        if (answered != copy)
            return 3;
    }
    std::printf("folder link of a %d MB enciphered file, median of %d runs:\n", kSize / 1048576, kRuns);
    std::printf("  window thread held, finding on it (before): %.1f ms\n", median(before));
    std::printf("  window thread held, asking off it (now):    %.3f ms\n", median(held));
    std::printf("  until the folder is shown (now):            %.1f ms\n", median(whole));
    CWQBuilder::destroy();
    return 0;
}
