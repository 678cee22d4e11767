#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>

class QSoundEffect;

// Plays the short notification sound through one player kept for the process. Before the
// player is made, a worker asks whether a sound server answers at all: where none does (a
// remote or virtual desktop, a stopped sound service) every player would retry its own
// connection and log each failure for as long as it lives, so then plays are silent, the
// fact is logged once and the question asked again at a play after kRetryMs.
class NotificationSound : public QObject {
    Q_OBJECT

public:
    enum class Output { Unknown, Checking, Available, Missing };

    static NotificationSound* instance();
    // Starts the sound file (a Qt resource path is fine) once and returns at once.
    static void play(const QString& file);

    Output output() const { return m_output; }
    // Answers on the context's thread whether a sound server answers: at once when that is known,
    // else once a check has ended (a missing server is asked again after the retry interval).
    // Nothing runs when the context is gone first.
    void whenChecked(QObject* context, std::function<void(bool available)> answer);
    // How long a missing server stays taken as missing; a test shortens it.
    void setRetryInterval(int ms) { m_retryMs = ms; }

    static constexpr int kRetryMs = 5 * 60 * 1000;

signals:
    // A check of the sound server has ended.
    void outputChecked(bool available);

private:
    NotificationSound() = default;
    void start(const QString& file);
    bool known() const;
    void probe();
    void checked(bool available);

    QSoundEffect* m_player = nullptr;
    Output m_output = Output::Unknown;
    // What a play asked for while the server was being checked.
    QString m_waiting;
    QElapsedTimer m_sinceCheck;
    int m_retryMs = kRetryMs;
    bool m_missingLogged = false;
};
