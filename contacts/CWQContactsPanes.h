#pragma once

#include <QString>

#include <functional>

class QWidget;
class CKLModelCardBase;

// The right-pane views of the contacts tab that the card side of this subsystem builds: a
// person's full card, the invitation list and a public account's card. The tab reaches them
// only through these interfaces; install() puts the real views in. Without an install the
// tab shows its placeholder pictures and logs once that nothing is installed.
class CWQPersonCardPane {
public:
    virtual ~CWQPersonCardPane() = default;
    virtual QWidget* widget() = 0;
    virtual void setEmbeddedMode(bool embedded) = 0;
    // kind 0 an organisation member, 1 a contact; false when the person may not be shown.
    virtual bool showCard(const CKLModelCardBase& person, int kind) = 0;
    virtual bool setUserUniId(const QString& userUniId, bool query) = 0;
};

class CWQInvitationListPane {
public:
    virtual ~CWQInvitationListPane() = default;
    virtual QWidget* widget() = 0;
    virtual void reloadInvitations() = 0;
    virtual void removeInvitation(quint64 invitationId) = 0;
    virtual void refreshInvitation(quint64 invitationId) = 0;
};

class CWQAccountCardPane {
public:
    virtual ~CWQAccountCardPane() = default;
    virtual QWidget* widget() = 0;
    virtual void dingyue(
        const QString& photoResId, const QString& description, bool subscribe, const QString& loginName)
        = 0;
};

struct CWQContactsPanes {
    std::function<CWQPersonCardPane*(QWidget* parent)> createPersonCard;
    std::function<CWQInvitationListPane*(QWidget* parent)> createInvitationList;
    std::function<CWQAccountCardPane*(QWidget* parent)> createAccountCard;

    static CWQContactsPanes& instance();
    // Each returns null, logging once, when its view is not installed.
    static CWQPersonCardPane* personCard(QWidget* parent);
    static CWQInvitationListPane* invitationList(QWidget* parent);
    static CWQAccountCardPane* accountCard(QWidget* parent);
};
