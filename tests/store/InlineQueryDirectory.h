#pragma once

#include "core/CWQPlatformDirectory.h"

// A platform registry for store tests: a current platform with its record domain, and queued
// local queries run at once on the calling thread. Installed for the object's lifetime.
class InlineQueryDirectory : public CWQPlatformDirectory {
public:
    InlineQueryDirectory(quint64 current, const QString& domain)
        : m_current(current)
        , m_domain(domain)
    {
        CWQPlatformDirectory::install(this);
    }
    ~InlineQueryDirectory() override { CWQPlatformDirectory::install(nullptr); }

    quint64 getCurrentPlatId() const override { return m_current; }
    QString getRecordDomain(quint64) const override { return m_domain; }
    bool queueLocalQuery(quint64, const CWQRunFunctionTask& task) const override
    {
        task.run();
        return true;
    }

private:
    quint64 m_current;
    QString m_domain;
};
