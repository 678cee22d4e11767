/*
 * Runs queued tasks one at a time in the order added. addTask() and stop() signal _taskCond, and
 * run() takes each task under _taskMutex but executes it with the mutex free.
 */
#include "protocol/CWQDBUIThread.h"

#include <QDebug>

CWQDBUIThread::CWQDBUIThread(quint64 platId)
    : uPlatId(platId)
{
}

CWQDBUIThread::~CWQDBUIThread()
{
    {
        QMutexLocker locker(&_taskMutex);
        // Tasks still queued after stop() are deleted without being run.
        qDeleteAll(_tasks);
        _tasks.clear();
    }
    qDebug() << "~CWQDBUIThread";
}

void CWQDBUIThread::addTask(CWQRunFunctionTask* task)
{
    if (!task)
        return;
    {
        QMutexLocker locker(&_taskMutex);
        // From here the queue owns the task, and run() or the destructor deletes it.
        _tasks.append(task);
    }
    _taskCond.wakeAll();
}

void CWQDBUIThread::stop()
{
    QMutexLocker locker(&_taskMutex);
    _stop = true;
    qDebug() << "will stop CWQDBUIThread";
    _taskCond.wakeAll();
}

void CWQDBUIThread::run()
{
    qDebug() << "dbuirun():" << QThread::currentThreadId() << " plat:" << uPlatId
             << " priority:" << priority();
    auto stopped = [this] {
        QMutexLocker locker(&_taskMutex);
        return _stop;
    };
    while (!stopped()) {
        CWQRunFunctionTask* task = nullptr;
        {
            QMutexLocker locker(&_taskMutex);
            if (_tasks.isEmpty())
                _taskCond.wait(&_taskMutex);
            else
                task = _tasks.takeFirst();
        }
        // After a wait, task is still null; the next round of the loop picks up what was added.
        if (task) {
            task->run();
            delete task;
            QThread::msleep(ulong(_pauseMs));
        }
        if (stopped()) {
            qDebug() << "stop CWQDBUIThread 2";
            break;
        }
    }
    qDebug() << "stop CWQDBUIThread 1";
    qDebug() << "end CWQDBUIThread::run";
}
