// The three roads to the plain copy of a 50 MB enciphered file, each timed as how long the
// window thread is held by the asking against the finding that it did itself before:
// - the folder link (findUserCopy), each run from a stored form alone (hashing the stored form,
//   deciphering it, hashing the copy);
// - open (openResFile with an asker), with the deciphered copy there (hashing it);
// - save as (savePlainAs), with the deciphered copy there (hashing and copying it).
// Median of runs. Prints the figures; run by hand with HOME on a scratch folder (a stand-in
// xdg-open there takes the opened file).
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
#include <functional>

namespace {

constexpr quint64 kPlat = 9;
constexpr int kSize = 50 * 1048576;
constexpr int kRuns = 7;

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Runs ask (false: it did not start) and waits for its answer; true when the answer was good.
bool waitFor(const std::function<bool(QEventLoop&, bool&)>& ask)
{
    QEventLoop loop;
    bool ok = false;
    if (!ask(loop, ok))
        return false;
    loop.exec();
    return ok;
}

// The same, timing the asking (held) and the whole road (whole).
bool timeOffThread(
    QList<double>& held, QList<double>& whole, const std::function<bool(QEventLoop&, bool&)>& ask)
{
    QEventLoop loop;
    bool ok = false;
    QElapsedTimer timer;
    timer.start();
    if (!ask(loop, ok))
        return false;
    held << timer.nsecsElapsed() / 1e6;
    loop.exec();
    whole << timer.nsecsElapsed() / 1e6;
    return ok;
}

// A stand-in for the desktop's launcher, first on PATH: it takes every file and opens nothing.
void fakeLauncher()
{
    const QString folder = QDir::home().filePath(QStringLiteral("bench-bin"));
    QDir().mkpath(folder);
    QFile launcher(folder + QStringLiteral("/xdg-open"));
    if (launcher.open(QIODevice::WriteOnly)) {
        launcher.write("#!/bin/sh\nexit 0\n");
        launcher.close();
        launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("PATH", (folder + QLatin1Char(':')).toLocal8Bit() + qgetenv("PATH"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    fakeLauncher();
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

    // The deciphered copy is made once by an open; the open and save-as runs find it.
    if (!waitFor([&](QEventLoop& loop, bool& ok) {
            return resources->openResFile(kPlat, record.resourceId, &loop, [&](bool opened) {
                ok = opened;
                loop.quit();
            }) == 2;
        }))
        return 4;
    QList<double> openBefore, openHeld, openWhole, saveBefore, saveHeld, saveWhole;
    const QString target = QDir(documents).filePath(QStringLiteral("saved as.pdf"));
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        // Without an asker the open still finds the copy on the calling thread, as every open did.
        if (resources->openResFile(kPlat, record.resourceId) != 1)
            return 5;
        openBefore << timer.nsecsElapsed() / 1e6;
        if (!timeOffThread(openHeld, openWhole, [&](QEventLoop& loop, bool& ok) {
                return resources->openResFile(kPlat, record.resourceId, &loop, [&](bool opened) {
                    ok = opened;
                    loop.quit();
                }) == 2;
            }))
            return 6;

        QFile::remove(target);
        timer.restart();
        // What save as did on the calling thread: the copy found, hashed and copied.
        if (!resources->saveResource(kPlat, record.resourceId, target))
            return 7;
        saveBefore << timer.nsecsElapsed() / 1e6;
        QFile::remove(target);
        if (!timeOffThread(saveHeld, saveWhole, [&](QEventLoop& loop, bool& ok) {
                resources->savePlainAs(kPlat, record.resourceId, target, &loop, [&](bool saved) {
                    ok = saved;
                    loop.quit();
                });
                return true;
            }))
            return 8;
    }
    std::printf("open of that file, its deciphered copy there:\n");
    std::printf("  window thread held, finding on it (before): %.1f ms\n", median(openBefore));
    std::printf("  window thread held, asking off it (now):    %.3f ms\n", median(openHeld));
    std::printf("  until it is handed to the desktop (now):    %.1f ms\n", median(openWhole));
    std::printf("save as of that file, its deciphered copy there:\n");
    std::printf("  window thread held, saving on it (before):  %.1f ms\n", median(saveBefore));
    std::printf("  window thread held, asking off it (now):    %.3f ms\n", median(saveHeld));
    std::printf("  until the file is saved (now):              %.1f ms\n", median(saveWhole));
    CWQBuilder::destroy();
    return 0;
}
