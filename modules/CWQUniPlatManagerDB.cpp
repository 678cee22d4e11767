// The platform's database: file name, key, opening and the watermark store.
#include "modules/CWQUniPlatManager.h"

#include "core/CWQCommonCrypto.h"
#include "core/CWQCommonFile.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQAccountFilePolicy.h"
#include "modules/CWQMachineKey.h"
#include "modules/CWQModulesLog.h"
#include "modules/CWQSettings.h"
#include "store/CWQAccountDatabase.h"

// The context and the settings object must exist before openDB runs: openDB sets the NewDatabase
// flag on _settings and skips that when the pointer is still null. Both are created only once, so
// a second call reuses them. The settings are loaded even when the open failed.
void CWQUniPlatManager::initDB()
{
    if (!_dbContext)
        _dbContext = CWQDbContext::create(uPlatId());
    if (!_settings.load())
        _settings.store(new CWQSettings(uPlatId()));
    if (!openDB(CWQAccountDatabase::ReadWrite, false))
        qCDebug(vkModules) << "ERROR, db can't open!!!!";
    _settings.load()->load();
}

bool CWQUniPlatManager::openDB(int mode, bool recreate)
{
    if (!_dbContext)
        _dbContext = CWQDbContext::create(uPlatId());
    // Without recreate an open database is kept as it is, so the mode passed here has no effect on
    // it.
    if (!recreate && _dbContext->database.isOpen()) {
        qCDebug(vkModules) << "orgId:" << orgId() << " DB IS OPENED!!!";
        return true;
    }
    if (recreate) {
        // The store's handle must let go of the file before it is moved aside.
        CWQDbContext::remove(uPlatId());
        _dbContext = CWQDbContext::create(uPlatId());
    }
    CWQAccountFilePolicy::Request request;
    request.uPlatId = uPlatId();
    request.path = getDBFileName();
    request.legacyPath = getLegacyDBFileName();
    request.key = getDBKey();
    request.mode = mode;
    request.fresh = recreate;
    QString used;
    const CWQDatabaseStatus status = CWQAccountFilePolicy::open(request, &used);
    qCDebug(vkModules) << "DB File:" << used << " Newly Created: " << status.isNew();
    if (!status.text.isEmpty())
        qCWarning(vkModules) << "database of" << uPlatId() << ":" << status.text;
    {
        // Stored on failure as well, so databaseStatus can tell why the open did not succeed. The
        // lock is the one dbFilePath and databaseStatus take for their copies.
        QMutexLocker lock(&_fieldMutex);
        _dbFilePath = used;
        _dbStatus = status;
    }
    // A new file sets the NewDatabase flag on the watermarks. When openDB is called before initDB
    // there is no settings object yet and the flag is not set.
    if (status.isNew()) {
        if (CWQSettings* watermarks = _settings.load())
            watermarks->setFlag(CWQSettings::NewDatabase);
    }
    return status.usable();
}

// Org 1, platform 23 and login "anna" give "1_23_anna_2.vk", if safeFileName leaves the login
// unchanged. The login goes in with the last arg call, so a "%1" inside it could not be taken for
// a placeholder.
QString CWQUniPlatManager::getDBFileName() const
{
    // Separated, so org 1 / platform 23 and org 12 / platform 3 get two files.
    const QString name = QStringLiteral("%1_%2_%3_2.vk")
                             .arg(orgId())
                             .arg(uPlatId())
                             .arg(CWQCommon::safeFileName(loginName()));
    return CWQSettingsGlobal::instance()->getAppPath() + QLatin1Char('/') + name;
}

QString CWQUniPlatManager::getLegacyDBFileName() const
{
    return CWQSettingsGlobal::instance()->getAppPath() + QLatin1Char('/')
        + CWQAccountDatabase::fileName(orgId(), uPlatId(), CWQCommon::safeFileName(loginName()));
}

QString CWQUniPlatManager::dbFilePath() const
{
    QMutexLocker lock(&_fieldMutex);
    return _dbFilePath;
}

CWQDatabaseStatus CWQUniPlatManager::databaseStatus() const
{
    QMutexLocker lock(&_fieldMutex);
    return _dbStatus;
}

// Computes the key anew on each call from the server domain, the login name and the machine id:
// the first two digests are combined, and the result is then combined with the machine digest. The
// order of the steps and the count of 10 are part of the key; changing either, or one of the three
// inputs, gives a key that does not fit existing files.
QString CWQUniPlatManager::getDBKey() const
{
    const QString domain = serverInfo().getVokaraDomain();
    const QByteArray domainDigest = CWQMachineKey::iteratedDigest(domain.toUtf8(), 10);
    const QByteArray loginDigest = CWQMachineKey::iteratedDigest(loginName().toUtf8(), 10);
    const QByteArray machineDigest = CWQMachineKey::iteratedDigest(CWQMachineKey::machineId().toUtf8(), 10);
    const QByteArray once = CWQCommon::symmetricEncrypt(loginDigest, domainDigest);
    return QString::fromLatin1(CWQCommon::symmetricEncrypt(machineDigest, once).toBase64());
}

int CWQUniPlatManager::getDBUserVersion() const
{
    if (!_dbContext)
        return 0;
    // The context's mutex is held for both the open check and the query, and a negative version is
    // returned as 0.
    QMutexLocker lock(&_dbContext->mutex);
    if (!_dbContext->database.isOpen())
        return 0;
    return qMax(0, CWQAccountDatabase::userVersion(_dbContext->database));
}
