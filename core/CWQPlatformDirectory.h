#pragma once

#include <QByteArray>
#include <QString>

// What the lower layers may ask of the platform registry. The registry of the
// modules layer implements it and installs itself at start-up; until then the
// default answers describe "no platform": empty texts, zero ids, false flags.
class CWQPlatformDirectory
{
public:
    virtual ~CWQPlatformDirectory() = default;

    // The installed directory, or a built-in one that knows no platform.
    static CWQPlatformDirectory* instance();
    // Installs the registry (nullptr restores the built-in default). Not owned.
    static void install(CWQPlatformDirectory* directory);

    virtual quint64 getCurrentPlatId() const { return 0; }
    virtual QString getRecordDomain(quint64 uPlatId) const;
    virtual QString getCurrentRecordDomain() const { return getRecordDomain(getCurrentPlatId()); }
    virtual QString getUserUniId(quint64 uPlatId) const;
    virtual QString getCurrentUserUniId() const { return getUserUniId(getCurrentPlatId()); }
    virtual quint64 getOrgId(quint64 uPlatId) const;
    virtual QString getSessionId(quint64 uPlatId) const;
    virtual QByteArray getSessionKey(quint64 uPlatId) const;
    virtual QByteArray getCryptKey(quint64 uPlatId) const;
    virtual QString getInitSeq(quint64 uPlatId) const;
    virtual bool isQuitStatus() const { return false; }
    virtual bool getMainWinshowed() const { return false; }
};
