#pragma once

#include <QList>
#include <QObject>

class QSocketNotifier;

// Turns the signals that ask a process to end (SIGTERM at the end of the desktop session,
// SIGINT, SIGHUP) into a Qt signal on the thread that made the object, so the process ends by
// its own quit road, outside the handler, instead of dying where it stands. One per process.
class CWQQuitSignals : public QObject {
    Q_OBJECT
public:
    explicit CWQQuitSignals(const QList<int>& signalNumbers, QObject* parent = nullptr);
    ~CWQQuitSignals() override;

signals:
    // Once for each signal that came.
    void quitAsked(int signalNumber);

private:
    QList<int> m_signals;
    QSocketNotifier* m_notifier = nullptr;
};
