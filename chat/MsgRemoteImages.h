#pragma once

#include <QObject>
#include <QString>

// Pictures whose address another person or a server wrote (link previews, articles,
// public-account content). The page never loads them itself: the client's bounded
// fetch brings each one once, checks that it is a picture and keeps it in the resource
// folder; the views then set it on every img of the picture's class.
class MsgRemoteImages : public QObject {
    Q_OBJECT

public:
    static MsgRemoteImages* instance();

    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;

    // The page source for the address: its local copy, the placeholder while it is fetched
    // through CWQFetchGate, or the picture file's icon while the gate refuses it. Not http or
    // https: the placeholder.
    // imageClass gets the class of the address's img elements (empty when none).
    QString source(const QString& url, QString* imageClass);

signals:
    // GUI thread; path is the local copy.
    void imageReady(const QString& imageClass, const QString& path);
    // GUI thread; the address's answer is not kept (not a picture, too large, or no answer), so
    // its img elements show the file icon and why rather than the placeholder for good.
    void imageRefused(const QString& imageClass, bool tooLarge);

private:
    static QString classFor(const QString& address);
    void tellRefused(const QString& address, bool tooLarge);
    explicit MsgRemoteImages(QObject* parent = nullptr);
};
