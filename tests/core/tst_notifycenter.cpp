/*
 * Checks CWQNotifyCenter, the single hub object that turns its wqNotify calls into signals. A
 * Receiver connects to the five signals by signature and records each delivery with the thread it
 * ran on. sendEveryKind makes one call of each kind and verifyEveryKind checks the records by
 * position, so the two must keep the same order. The tests repeat this with both ends on one
 * thread, with the sender on a worker and with the receiver on a worker. Others check type
 * registration, default arguments and the order of the signals in the meta-object.
 */
#include "core/CWQNotifyCenter.h"
#include "support/VkTest.h"

#include <QThread>

namespace {
// What a view records of the notifications it gets.
struct Received {
    // One record serves all five signals: a short kind name here, while fields the signal does not
    // carry stay zero or empty.
    QString signal;
    qulonglong uPlatId = 0;
    int code = 0; // type or status
    int statCode = 0;
    QString text; // statDesc or resID
    QVariantMap retData;
    QThread* thread = nullptr;
};

// The list is filled without a lock on the thread the receiver lives in, so code on another thread
// has to read it through a blocking call, as viewToWorkerIsQueuedOnTheWorkersThread does.
class Receiver : public QObject {
    Q_OBJECT
public:
    QList<Received> got;

    // By signature, as the views connect.
    void connectAll()
    {
        CWQNotifyCenter* hub = CWQNotifyCenter::instance();
        // A signature mismatch shows only at run time, as a failed connection, hence the check. No
        // connection type is given, so Qt picks at each emit: a direct call if the receiver lives
        // in the emitting thread, a queued one otherwise.
        QVERIFY2(connect(hub, SIGNAL(notifyRefresh(qulonglong, WQNR::NOTIFY_TYPE, int, QString, QVariantMap)),
                     this, SLOT(onNotifyRefresh(quint64, WQNR::NOTIFY_TYPE, int, QString, QVariantMap))),
            "refresh");
        QVERIFY2(
            connect(hub, SIGNAL(notifyNoUiRefresh(qulonglong, WQNR::NOTIFY_TYPE, int, QString, QVariantMap)),
                this, SLOT(onNoUiNotifyRefresh(quint64, WQNR::NOTIFY_TYPE, int, QString, QVariantMap))),
            "noui");
        QVERIFY2(connect(hub, SIGNAL(notifyResource(qulonglong, QString, int, QVariantMap)), this,
                     SLOT(onNotifyResource(quint64, QString, int, QVariantMap))),
            "resource");
        QVERIFY2(connect(hub, SIGNAL(notifyNetStatus(qulonglong, WQ::WQNetStatus, QString)), this,
                     SLOT(onNotifyNetStatus(quint64, WQ::WQNetStatus, QString))),
            "net");
        QVERIFY2(connect(hub, SIGNAL(notifyUserStatus(qulonglong, WQ::WQUserStatus, QString)), this,
                     SLOT(onNotifyUserStatus(quint64, WQ::WQUserStatus, QString))),
            "user");
    }

public slots:
    void onNotifyRefresh(quint64 uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData)
    {
        got.append({ QStringLiteral("refresh"), uPlatId, type, statCode, statDesc, retData,
            QThread::currentThread() });
    }
    void onNoUiNotifyRefresh(quint64 uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData)
    {
        got.append(
            { QStringLiteral("noui"), uPlatId, type, statCode, statDesc, retData, QThread::currentThread() });
    }
    void onNotifyResource(quint64 uPlatId, const QString& resID, int statCode, const QVariantMap& retData)
    {
        got.append(
            { QStringLiteral("resource"), uPlatId, 0, statCode, resID, retData, QThread::currentThread() });
    }
    void onNotifyNetStatus(quint64 uPlatId, WQ::WQNetStatus status, const QString& statDesc)
    {
        got.append({ QStringLiteral("net"), uPlatId, status, 0, statDesc, {}, QThread::currentThread() });
    }
    void onNotifyUserStatus(quint64 uPlatId, WQ::WQUserStatus status, const QString& statDesc)
    {
        got.append({ QStringLiteral("user"), uPlatId, status, 0, statDesc, {}, QThread::currentThread() });
    }
};

const QVariantMap kPayload { { QStringLiteral("dialogId"), QStringLiteral("Qun-7@demo.vk") } };

// One call of every slot, as senders make them.
void sendEveryKind(qulonglong uPlatId)
{
    CWQNotifyCenter* hub = CWQNotifyCenter::instance();
    hub->wqNotifyRefresh(uPlatId, WQNR::NOTIFY_USERMESSAGE_RECV, 0, QStringLiteral("success"), kPayload);
    // The last argument is left out here and in the net status call, so the defaults are
    // exercised; verifyEveryKind expects them empty.
    hub->wqNotifyNoUiRefresh(uPlatId, WQNR::NOTIFY_NETWORK_RECONN, 0, QString());
    hub->wqNotifyResource(uPlatId, QStringLiteral("res-1"), 100, kPayload);
    hub->wqNotifyNetStatus(uPlatId, WQ::WQNetConnected);
    hub->wqNotifyUserStatus(uPlatId, WQ::WQUserOnline, QStringLiteral("online"));
}

void verifyEveryKind(const QList<Received>& got, qulonglong uPlatId, QThread* thread)
{
    // Comes first because the indexing below needs five records; QCOMPARE returns from this
    // function on a mismatch.
    QCOMPARE(got.size(), 5);
    for (const Received& r : got) {
        QCOMPARE(r.uPlatId, uPlatId);
        QCOMPARE(r.thread, thread);
    }
    QCOMPARE(got[0].signal, QStringLiteral("refresh"));
    QCOMPARE(got[0].code, int(WQNR::NOTIFY_USERMESSAGE_RECV));
    QCOMPARE(got[0].text, QStringLiteral("success"));
    QCOMPARE(got[0].retData, kPayload);
    QCOMPARE(got[1].signal, QStringLiteral("noui"));
    QCOMPARE(got[1].code, int(WQNR::NOTIFY_NETWORK_RECONN));
    QVERIFY(got[1].retData.isEmpty());
    QCOMPARE(got[2].signal, QStringLiteral("resource"));
    QCOMPARE(got[2].text, QStringLiteral("res-1"));
    QCOMPARE(got[2].statCode, 100);
    QCOMPARE(got[2].retData, kPayload);
    QCOMPARE(got[3].signal, QStringLiteral("net"));
    QCOMPARE(got[3].code, int(WQ::WQNetConnected));
    QVERIFY(got[3].text.isEmpty());
    QCOMPARE(got[4].signal, QStringLiteral("user"));
    QCOMPARE(got[4].code, int(WQ::WQUserOnline));
    QCOMPARE(got[4].text, QStringLiteral("online"));
}
} // namespace

class TestNotifyCenter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A queued connection stores copies of its arguments, which Qt can make only for
        // registered types, so this has to precede the cross-thread tests.
        CWQNotifyCenter::registerMetaTypes();
        QVERIFY(CWQNotifyCenter::instance());
    }

    void metaTypesAreRegisteredByName_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("net") << QByteArray("WQ::WQNetStatus");
        QTest::newRow("user") << QByteArray("WQ::WQUserStatus");
        QTest::newRow("type") << QByteArray("WQNR::NOTIFY_TYPE");
    }

    void metaTypesAreRegisteredByName()
    {
        QFETCH(QByteArray, name);
        const int id = QMetaType::type(name.constData());
        QVERIFY(id != QMetaType::UnknownType);
        QCOMPARE(QMetaType::sizeOf(id), 4);
    }

    void instanceIsOne() { QCOMPARE(CWQNotifyCenter::instance(), CWQNotifyCenter::instance()); }

    void sameThreadRunsBeforeTheCallReturns()
    {
        Receiver view;
        view.connectAll();
        // A failed QVERIFY in connectAll leaves only that function, so the test has to stop
        // itself.
        if (QTest::currentTestFailed())
            return;
        sendEveryKind(11);
        // No event processing in between: every receiver already ran.
        verifyEveryKind(view.got, 11, QThread::currentThread());
    }

    void workerToViewIsQueuedOnTheViewsThread()
    {
        Receiver view;
        view.connectAll();
        if (QTest::currentTestFailed())
            return;
        // The hub's own thread does not matter: what counts is that the signal is emitted on the
        // worker while the view lives here.
        QThread* worker = QThread::create([] { sendEveryKind(22); });
        worker->start();
        // wait blocks without running this thread's event loop, so the five deliveries stay queued
        // until waitUntil.
        QVERIFY(worker->wait(5000));
        delete worker;
        // The sender has returned and the GUI thread has not run its loop yet.
        QVERIFY(view.got.isEmpty());
        QVERIFY(VkTest::waitUntil([&] { return view.got.size() == 5; }));
        verifyEveryKind(view.got, 22, QThread::currentThread());
    }

    void viewToWorkerIsQueuedOnTheWorkersThread()
    {
        QThread worker;
        // No parent, since moveToThread refuses an object that has one.
        Receiver* receiver = new Receiver;
        receiver->moveToThread(&worker);
        receiver->connectAll();
        worker.start();
        sendEveryKind(33);
        QList<Received> got;
        QVERIFY(VkTest::waitUntil([&] {
            QList<Received> copy;
            // The copy is made on the worker, between slots, so the list is not read while a slot
            // appends to it. Capturing locals by reference works because the call blocks until the
            // lambda is done; made from the worker itself it would deadlock.
            QMetaObject::invokeMethod(
                receiver, [&] { copy = receiver->got; }, Qt::BlockingQueuedConnection);
            got = copy;
            return got.size() == 5;
        }));
        verifyEveryKind(got, 33, &worker);
        // The receiver must be deleted on the worker, where it lives, so this is posted before
        // quit ends the loop. The wait then keeps the QThread on the stack from being destroyed
        // while it still runs.
        QMetaObject::invokeMethod(receiver, &QObject::deleteLater);
        worker.quit();
        QVERIFY(worker.wait(5000));
    }

    void defaultsApplyWhenInvokedByName()
    {
        Receiver view;
        view.connectAll();
        if (QTest::currentTestFailed())
            return;
        CWQNotifyCenter* hub = CWQNotifyCenter::instance();
        // Lookup by name finds the shorter argument list because moc lists a separate method for
        // each default argument left out; invokeMethod returns false if none matches.
        QVERIFY(QMetaObject::invokeMethod(hub, "wqNotifyRefresh", Q_ARG(qulonglong, 44),
            Q_ARG(WQNR::NOTIFY_TYPE, WQNR::NOTIFY_USERMESSAGE_RECV), Q_ARG(int, 0),
            Q_ARG(QString, QStringLiteral("success"))));
        QVERIFY(QMetaObject::invokeMethod(hub, "wqNotifyNoUiRefresh", Q_ARG(qulonglong, 44),
            Q_ARG(WQNR::NOTIFY_TYPE, WQNR::NOTIFY_NETWORK_RECONN), Q_ARG(int, 0), Q_ARG(QString, QString())));
        QVERIFY(QMetaObject::invokeMethod(hub, "wqNotifyResource", Q_ARG(qulonglong, 44),
            Q_ARG(QString, QStringLiteral("res-1")), Q_ARG(int, 100)));
        QVERIFY(QMetaObject::invokeMethod(
            hub, "wqNotifyNetStatus", Q_ARG(qulonglong, 44), Q_ARG(WQ::WQNetStatus, WQ::WQNetConnected)));
        QVERIFY(QMetaObject::invokeMethod(
            hub, "wqNotifyUserStatus", Q_ARG(qulonglong, 44), Q_ARG(WQ::WQUserStatus, WQ::WQUserExit)));
        QCOMPARE(view.got.size(), 5);
        QVERIFY(view.got[0].retData.isEmpty());
        QVERIFY(view.got[1].retData.isEmpty());
        QVERIFY(view.got[2].retData.isEmpty());
        QVERIFY(view.got[3].text.isNull() || view.got[3].text.isEmpty());
        QCOMPARE(view.got[4].code, int(WQ::WQUserExit));
        QVERIFY(view.got[4].text.isEmpty());
    }

    void signalsAreDeclaredInOrder()
    {
        // Receivers connect by signature; the order is part of the hub's form.
        const QMetaObject& mo = CWQNotifyCenter::staticMetaObject;
        const QList<QByteArray> expected {
            "notifyNetStatus(qulonglong,WQ::WQNetStatus,QString)",
            "notifyUserStatus(qulonglong,WQ::WQUserStatus,QString)",
            "notifyRefresh(qulonglong,WQNR::NOTIFY_TYPE,int,QString,QVariantMap)",
            "notifyResource(qulonglong,QString,int,QVariantMap)",
            "notifyNoUiRefresh(qulonglong,WQNR::NOTIFY_TYPE,int,QString,QVariantMap)",
        };
        // moc places a class's signals before its other methods, in declaration order, so the
        // index at methodOffset is the first signal. Inserting a signal ahead of these or
        // reordering them fails here.
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(mo.method(mo.methodOffset() + i).methodSignature(), expected[i]);
    }
};

VK_TEST_MAIN(TestNotifyCenter)
#include "tst_notifycenter.moc"
