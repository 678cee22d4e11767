#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class QTimer;

// Starts another program of the delivery from its path with an argument list (never a shell
// line, so no argument is ever read as a command) and follows it until it ends. The start
// never blocks the caller: the outcome arrives as started() or failed(); a program that has
// not started within the start limit is given up (killed) and reported as failed.
class SiblingLauncher : public QObject {
    Q_OBJECT

public:
    static constexpr int kStartLimitMs = 30000;

    explicit SiblingLauncher(QObject* parent = nullptr);
    ~SiblingLauncher() override;

    // False at once when the program is not an executable file or a launch is under way.
    bool start(const QString& program, const QStringList& arguments, int startLimitMs = kStartLimitMs);
    bool isRunning() const;
    qint64 processId() const;
    // Ends the program, waiting up to waitMs for it to go.
    void kill(int waitMs);

signals:
    void started();
    void failed(QProcess::ProcessError error);
    void finished(int exitCode, QProcess::ExitStatus exitStatus);
    // Errors after the start (a crash, a failed write).
    void errorOccurred(QProcess::ProcessError error);

private:
    void onStartLimit();
    void release();

    QProcess* m_process = nullptr;
    QTimer* m_startLimit = nullptr;
    bool m_started = false;
};
