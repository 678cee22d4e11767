#pragma once

#include "records/CKLModelOrg.h"

#include <QList>
#include <QMetaType>

// A personal card: what a user shows about themselves inside an organisation.
class CWQModelCard : public CWQModelBase {
public:
    // Only the parts the user edits: this map is the card of the modify request.
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    qint64 id = 0;
    qint64 orgId = 0;
    qint64 userId = 0;
    QString userUniId;
    QString mobile;
    QString name;
    QString englishName; // local store only
    QString photoResId;
    qint32 status = 0;
    qint32 registered = 0;
    QString sign;
    QString remark;
    // Compact JSON texts of what the server sent: an object, and two arrays.
    QString summary;
    QString careerList;
    QString educationList;
};

// A user's card together with the user's organisation memberships.
class CWQModelTarnCardDetail : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    quint64 id = 0;
    QString userUniId;
    QList<CKLModelOrgMember> orgMemberList;
    CWQModelCard userCard;
};

// One entry of the organisation-manager mapping list.
class CWQModelOrgManagerMapping : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    qint64 orgId = 0;
    QString loginName;
    QString name;
    QString role;
};

Q_DECLARE_METATYPE(CWQModelCard)
