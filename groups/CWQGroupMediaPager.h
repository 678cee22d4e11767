#pragma once

#include "core/WQNR.h"

#include <QList>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class CWQModelUserMessage;

// Pages through the attachment messages of one conversation that the store keeps (25 at a
// time), newer ones towards the top and older ones towards the bottom, and asks the server
// through the message module when the store has nothing more in the direction asked for.
class CWQGroupMediaPager : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 25;
    using Page = std::vector<std::unique_ptr<CWQModelUserMessage>>;

    // type: the attachment type, "doc" or "image".
    CWQGroupMediaPager(const QString& dialogId, const QString& type, QObject* parent);
    ~CWQGroupMediaPager() override;

    // Receive each page newest first: a newer page goes on top of what is shown, an older
    // one below it.
    std::function<void(Page&)> showNewer;
    std::function<void(Page&)> showOlder;

    // The opening: the newest page, then whatever is newer on the server.
    void start();
    // The list's vertical scroll bar moved.
    void onScrollBarMove(int value, int minimum, int maximum);

    quint64 newestServerId() const { return m_newest; }
    quint64 oldestServerId() const { return m_oldest; }
    bool hasMore() const { return m_hasMore; }
    bool waitingForServer() const { return m_waiting; }

public slots:
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);

private:
    void loadNewerItems(int count, quint64 anchor, bool askServer);
    void loadOlderItems(int count, quint64 anchor, bool askServer);
    Page read(quint64 anchor, int count, bool newer) const;

    QString m_dialogId;
    QString m_type;
    quint64 m_newest = 0;
    quint64 m_oldest = 0;
    bool m_hasMore = true;
    bool m_waiting = false;
};
