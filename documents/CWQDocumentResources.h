#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

class QObject;

// What the document viewers and cards ask of the resource module: whether a document is on
// disk, its plain or deciphered path, deciphering, downloading, opening and saving it. The default goes to
// the program's resource module; without one it logs once and answers "not there".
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
    // The file to show in a folder: an enciphered one's plain copy in the documents folder; empty
    // when there is none. found(path) runs on the window thread, only while context lives.
    virtual void findUserCopy(quint64 uPlatId, const QString& resId, const QObject* context,
        std::function<void(const QString& path)> found);
    // Drops the local forms of an enciphered document that would not open.
    virtual void discardLocalCopy(quint64 uPlatId, const QString& resId);
    virtual void cryptResource(quint64 uPlatId, const QString& resId);
    virtual void getResource(quint64 uPlatId, const QString& resId, const QString& folder);
    // 0 no file to open, 1 handed to the desktop, 2 deciphering first.
    virtual int openResFile(quint64 uPlatId, const QString& resId);
    // Copies the plain content to target, replacing a file there; false when nothing was saved.
    virtual bool saveResource(quint64 uPlatId, const QString& resId, const QString& target);
    virtual bool isTransfering(quint64 uPlatId, const QString& resId);
    // A local file in the system's default application (a deciphered copy, once ready).
    virtual bool openLocalFile(const QString& path);
    // The file's folder in the system's file manager.
    virtual void showInFolder(const QString& path);
};
