#pragma once

#include "core/CWQNotifyCenter.h"
#include "support/VkTest.h"

#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QVariant>

// Records a signal of the notify centre, each emission as a list of its arguments, as
// QSignalSpy does, but on the test's own thread. The centre emits from the platforms' worker
// threads: a QSignalSpy records on the emitting thread, so reading it, or its going at the
// end of a test, races with a worker that is emitting. A worker's emission reaches this spy
// as a posted call, after the windows it was posted to first, and none once the spy is gone;
// an emission on the test's thread is recorded at once. Connected by method, as QSignalSpy
// is: a functor connection emitted as its receiver goes can leave its slot object behind.
class NotifySpy : public QObject, public QList<QList<QVariant>> {
public:
    template <typename Signal> explicit NotifySpy(Signal signal)
        : m_signal(QMetaMethod::fromSignal(signal))
    {
        CWQNotifyCenter::registerMetaTypes();
        QMetaObject::connect(CWQNotifyCenter::instance(), m_signal.methodIndex(), this,
            QObject::staticMetaObject.methodCount(), Qt::AutoConnection, nullptr);
    }

    // Waits for one more emission than there is now.
    bool wait(int timeoutMs = 5000)
    {
        const int before = size();
        return VkTest::waitUntil([&] { return size() > before; }, timeoutMs);
    }

    int qt_metacall(QMetaObject::Call call, int id, void** args) override
    {
        id = QObject::qt_metacall(call, id, args);
        if (id < 0 || call != QMetaObject::InvokeMetaMethod)
            return id;
        if (id == 0) {
            QList<QVariant> values;
            for (int i = 0; i < m_signal.parameterCount(); ++i)
                values.append(QVariant(m_signal.parameterType(i), args[i + 1]));
            append(values);
        }
        return id - 1;
    }

private:
    const QMetaMethod m_signal;
};
