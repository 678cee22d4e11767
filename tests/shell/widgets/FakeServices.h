#pragma once

#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQResUIThread.h"
#include "shell/widgets/CWQWidgetServices.h"

#include <QMutex>
#include <QStringList>

// The controller and resource module as the widgets see them, recording each call.
class FakeServices : public CWQWidgetServices {
public:
    QString fileToOpen;
    QString uploadId; // what an upload returns
    bool retryKnown = true;
    int openCalls = 0;
    int captures = 0;
    QStringList httpRequests;
    QStringList uploads;
    QStringList retries;

    void getOpenFilePath(
        QWidget*, int type, const QObject*, std::function<void(const QString&)> chosen) override
    {
        ++openCalls;
        if (type == 1 && !fileToOpen.isEmpty())
            chosen(fileToOpen);
    }
    void startScreenCapture() override { ++captures; }
    void getHttpResource(quint64, const QString& url) override { httpRequests << url; }
    QString postResourceFile(quint64, const QString& filePath) override
    {
        uploads << filePath;
        return uploadId;
    }
    bool retryPostResource(quint64, const QString& resId) override
    {
        retries << resId;
        return retryKnown;
    }
};

// A registry with one current platform that records the resources asked for (from
// the picture loader's thread).
class FakeDirectory : public CWQPlatformDirectory {
public:
    static constexpr quint64 kPlat = 7;
    quint64 getCurrentPlatId() const override { return kPlat; }
    void getResource(quint64, const QString& resId, const QString&, bool, const QVariantMap&,
        const QVariantMap&, bool) const override
    {
        QMutexLocker locker(&m_lock);
        m_requests << resId;
    }
    QStringList requests() const
    {
        QMutexLocker locker(&m_lock);
        return m_requests;
    }

private:
    mutable QMutex m_lock;
    mutable QStringList m_requests;
};

inline void installFakes(FakeServices* services, FakeDirectory* directory)
{
    CWQNotifyCenter::registerMetaTypes();
    CWQWidgetServices::install(services);
    CWQPlatformDirectory::install(directory);
}

// Stops the picture loader before the fakes it calls go away.
inline void removeFakes()
{
    if (CWQResUIThread* loader = CWQResUIThread::instance()) {
        loader->stop();
        loader->wait();
    }
    CWQWidgetServices::install(nullptr);
    CWQPlatformDirectory::install(nullptr);
}
