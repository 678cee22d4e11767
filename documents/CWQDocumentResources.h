#pragma once

#include <QString>
#include <QVariantMap>

// What the document viewers ask of the resource module: whether a document is on disk, its
// plain or deciphered path, deciphering, downloading and opening it. The default goes to the
// program's resource module; without one it logs once and answers "not there".
class CWQDocumentResources {
public:
    virtual ~CWQDocumentResources() = default;

    static CWQDocumentResources* instance();
    // nullptr restores the module-backed default. Not owned.
    static void install(CWQDocumentResources* resources);

    virtual quint64 currentPlatId();
    virtual bool resFileExists(quint64 uPlatId, const QString& resId);
    // {"status": 0 plain, 1 enciphered without a copy, -1 a deciphered copy; "decFilePath"}
    virtual QVariantMap encryptionStatus(quint64 uPlatId, const QString& resId);
    virtual QString realResPath(quint64 uPlatId, const QString& resId);
    virtual void cryptResource(quint64 uPlatId, const QString& resId);
    virtual void getResource(quint64 uPlatId, const QString& resId, const QString& folder);
    // 0 not opened, 1 opened, 2 deciphering first.
    virtual int openResFile(quint64 uPlatId, const QString& resId);
};
