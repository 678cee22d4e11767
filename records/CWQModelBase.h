#pragma once

#include <QString>
#include <QVariantMap>

// Root of every record; only a virtual destructor, so any record can be deleted through it.
class CWQModelRoot {
public:
    virtual ~CWQModelRoot() = default;
};

// A record with a map form: the fields travel between packets, tables and views as a QVariantMap.
// toMap writes "recordDomain" only when set; fromMap replaces the domain only with a non-empty one.
class CWQModelBase : public CWQModelRoot {
public:
    ~CWQModelBase() override = default;

    virtual QVariantMap toMap() const;
    virtual void fromMap(const QVariantMap& map);

    QString recordDomain;
};

// The person fields shared by contacts, organisation members and mini cards; each subclass
// maps them to its own keys.
class CKLModelCardBase : public CWQModelBase {
public:
    quint64 memberId = 0;
    quint64 orgId = 0;
    quint64 userId = 0;
    QString userUniId;
    QString mobile;
    QString name;
    QString photoResId;
    QString company;
    QString branchPath;
    QString position;
    qint32 registered = 0;
    qint32 status = 0;
};
