#pragma once

#include <QNetworkAccessManager>

// The network access of a message page: the compiled-in resources and local files of
// the client's own folders that the picture gate handed out load; every other address (a web
// server, a file elsewhere, a picture no one checked) fails at once, so no page fetches what a
// message names. Remote pictures come through the client's bounded fetch instead
// (MsgRemoteImages).
class MsgPageNetworkAccess : public QNetworkAccessManager {
    Q_OBJECT

public:
    explicit MsgPageNetworkAccess(QObject* parent = nullptr);

    static bool isAllowed(const QUrl& url);

protected:
    QNetworkReply* createRequest(
        Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;
};
