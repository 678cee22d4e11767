#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

// Voice clips made ready off the window thread: a clip's length is read when a bubble shows
// it, its WAV copy decoded only when the user plays it. Reading a clip costs what its file is
// long and decoding what its frames say (a clip of one-byte frames decodes to 320 times its
// size), so neither runs on the window thread; a clip longer than any recording is never
// decoded. The views hear every result and apply it to their bubbles of the clip.
class MsgVoiceClips : public QObject {
    Q_OBJECT

public:
    static MsgVoiceClips* instance();

    enum class Step { Measure, Decode };
    // Starts the step for the downloaded clip unless it runs already; clipKnown follows.
    // direction is the bubble's, which its link carries.
    void request(quint64 uPlatId, const QString& resId, const QString& direction, Step step);

signals:
    // GUI thread. result: what the view services answered ("duration", "tooLong", "wavFile"
    // after a decode; empty when the clip cannot be read) with "resId" and "direction".
    void clipKnown(const QString& resId, const QVariantMap& result, bool decoded);

private:
    explicit MsgVoiceClips(QObject* parent = nullptr);

    QSet<QString> m_running;
};
