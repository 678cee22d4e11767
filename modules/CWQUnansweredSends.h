#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

// The messages handed to a platform whose answer has not come, each with the instance of the
// platform that took it (its client seed). A new sign-in makes a new instance of the platform;
// what the old one held went with it unanswered, so it is sent again on the new one. A resumed
// session keeps its instance: its connection still holds them and sends them again itself.
// Any thread.
class CWQUnansweredSends {
public:
    void handed(quint64 uPlatId, quint64 msgId, const QString& instance);
    void answered(quint64 uPlatId, quint64 msgId);
    // Takes out the messages that an earlier instance of the platform than this one took.
    QList<quint64> takeLeftBehind(quint64 uPlatId, const QString& instance);

private:
    QMutex m_mutex;
    QHash<quint64, QHash<quint64, QString>> m_byPlatform;
};
