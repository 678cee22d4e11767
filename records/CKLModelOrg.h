#pragma once

#include "records/CWQModelBase.h"

#include <QMetaType>

// An organisation as the directory lists it.
class CKLModelOrgEntity : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    qint64 id = 0;
    qint64 userId = 0; // set by the organisation table, not part of the map form
    QString loginName;
    QString name;
    QString contact;
    QString contactWay;
    QString email;
    QString homepage;
    QString photoResId;
    QString orgInfoResId;
    QString description;
    qint32 status = 0;
    qint64 createTime = 0;
    qint64 modifyTime = 0;
};

// One node of the organisation tree: a department, or the place of a member in one.
class CKLModelOrgStruct : public CWQModelBase {
public:
    // Sorts a department without a sequence number after its siblings.
    static constexpr qint64 kNoSequence = 2147483647;

    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    QString code;
    QString name;
    QString path;
    qint64 id = 0;
    qint64 orgId = 0;
    qint64 parentId = 0;
    qint64 status = 0;
    qint64 type = 0;
    qint64 orgMemberId = 0;
    qint64 seq = kNoSequence;
    qint64 level = 0; // depth, derived from the "-" separators of code
};

// One member entry of a department.
class CKLModelOrgMember : public CKLModelCardBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    // Whether the user may open a one-to-one conversation with this member.
    bool canSendMessage() const;

    QString namePinyin; // filled by the organisation table
    QString telephone;
    QString email;
    QString fax;
    QString address;
    QString roleCode;
    QString loginName;
    QString busiTags;
    QString posiTags;
    QString secondPosition;
    QString serialNumber;
    qint64 seq = CKLModelOrgStruct::kNoSequence;
    qint64 structId = 0; // the department of the entry, set by the organisation table
    qint32 sendPrivateMessage = 0;
    qint32 visibleFlag = 0;
};

// Which parts of an organisation changed since the last query.
class CKLModelOrgModifyStatus : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    qint64 orgId = 0;
    qint32 isEntityModified = 0;
    qint32 isStructModified = 0;
    qint32 isMemberModified = 0;
};

// The switches of an organisation; the server nests most of them in "confAttr".
class CWQModelOrgConfig : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    qint32 EnableRemindCall = 0;
    qint32 EnableINTRemindCall = 0;
    QString orgName;
    qint64 orgId = 0;
    qint32 EnableKnowledgeBase = 0;
    qint32 IsHideOrgMemberCount = 0;
};

// One pay account of the user, which conference and group creation may name.
class CWQModelPayAccount : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    QString payAccount;
    qint32 type = 0;
    QString payAccountName;
    qint32 balance = 0;
};

Q_DECLARE_METATYPE(CKLModelOrgMember)
Q_DECLARE_METATYPE(CKLModelOrgMember*)
