#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QSslError>

#include <functional>

// The access manager of the synchronous HTTP helpers: allows pipelining on every
// request, asks for every body uncompressed (a request may name another encoding itself),
// hands "mailto" addresses to the desktop, and leaves certificate errors unaccepted so such
// a reply fails.
class CWQNetworkAccessManager : public QNetworkAccessManager {
    Q_OBJECT
public:
    using MailtoOpener = std::function<void(const QUrl&)>;

    explicit CWQNetworkAccessManager(QObject* parent = nullptr);
    ~CWQNetworkAccessManager() override;

    // The desktop side that opens the mail program; installed by the shell, which may
    // use widgets. Without one a "mailto" address is only logged.
    static void setMailtoOpener(MailtoOpener opener);

public slots:
    void onsslErrors(QNetworkReply* reply, QList<QSslError> error);

protected:
    QNetworkReply* createRequest(
        Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;
};
