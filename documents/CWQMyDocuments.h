#pragma once

#include "core/WQNR.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

// What the document picker and the document card ask of the document module and its store:
// the stored entries of the user's cloud documents, the server's list, and the creation of
// a document from an uploaded resource. The default goes to the program's modules; without
// them it logs once and answers "nothing stored".
//
// A document is asked for once per resource id until the server has answered: a second
// request while one is on its way (a second Save, each reload of a list) sends nothing.
class CWQMyDocuments : public QObject {
    Q_OBJECT
public:
    static CWQMyDocuments* instance();
    // nullptr restores the module-backed default. Not owned.
    static void install(CWQMyDocuments* documents);

    // JSON texts of the uploads the server has not made documents yet (document id 0).
    virtual QStringList pendingEntries(quint64 uPlatId);
    // JSON texts of the created documents, highest document id first.
    virtual QStringList confirmedEntries(quint64 uPlatId);
    // Answered by NOTIFY_REFRESH_DOC_QUERY.
    virtual void queryDocuments(quint64 uPlatId);
    // Whether the resource's upload reached the server (its stored record has a server path).
    virtual bool resourceUploaded(quint64 uPlatId, const QString& resId);
    // Answered by NOTIFY_REFRESH_DOC_CREATE with "resId"; false when a request for the
    // resource is still unanswered and nothing was sent.
    bool createDocument(quint64 uPlatId, const QString& resId, const QString& name, const QString& mimeType);
    bool isCreating(quint64 uPlatId, const QString& resId) const;

protected:
    CWQMyDocuments();
    virtual void sendCreate(
        quint64 uPlatId, const QString& resId, const QString& name, const QString& mimeType);

private slots:
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);

private:
    QSet<QPair<quint64, QString>> m_creating;
};
