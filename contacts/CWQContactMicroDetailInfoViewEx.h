#pragma once

#include "core/WQNR.h"
#include "records/ContactRecords.h"

#include <QDialog>
#include <QVariantMap>

class CKLModelOrgMember;
class CWQButtonResImage;
class CWQLabel;
class QPushButton;
class QTimer;

// The small card other pages pop up for a person: photo, name, department and position,
// with chat, add or delete contact and the way to the full card.
// Owner: the shared card is its own (instance(), one of the account's windows, retired when
// the account leaves); one made for a pop-up menu belongs to that menu.
class CWQContactMicroDetailInfoViewEx : public QDialog {
    Q_OBJECT
public:
    explicit CWQContactMicroDetailInfoViewEx(QWidget* parent = nullptr);
    ~CWQContactMicroDetailInfoViewEx() override;

    // The shared card, made without a parent on first use.
    static CWQContactMicroDetailInfoViewEx* instance();
    static bool exists();
    static void destroy();

    // Copies the record: the caller keeps its own.
    void loadCard(const CWQModelMicroCard& record);
    // Shows the card as a popup centred over the main window.
    void setPopupInfo();

    bool popupMode = false;

    const CWQModelMicroCard& card() const { return m_card; }
    quint64 contactId() const { return m_contactId; }
    bool needsInvitation() const { return m_needsInvitation; }
    CWQLabel* nameLabel() const { return m_name; }
    CWQLabel* branchLabel() const { return m_branch; }
    CWQLabel* positionLabel() const { return m_position; }
    QPushButton* chatButton() const;
    QPushButton* addButton() const { return m_btnAdd; }
    QPushButton* secondAddButton() const { return m_btnAdd2; }
    QPushButton* deleteButton() const { return m_btnDelete; }
    QPushButton* moreButton() const { return m_btnMore; }

signals:
    void jumpToDetailChat();

public slots:
    void onNotifyRefresh(
        qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, QString statDesc, QVariantMap mapData);
    void onShowDetil();
    void addContact();
    void delContact();
    void onTimeout();
    void SendMsg();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool sameOrganisation() const;
    void showRestricted(bool keepPosition);
    void applyOrgMember(const CKLModelOrgMember& member);
    void hideButtonsForSelf();
    bool isSelf(const QString& userUniId) const;

    CWQModelMicroCard m_card;
    quint64 m_contactId = 0;
    bool m_needsInvitation = true;
    QTimer* m_hideTimer = nullptr;
    bool m_autoHide = false;
    bool m_pointerInside = false;

    CWQButtonResImage* m_photo = nullptr;
    CWQLabel* m_name = nullptr;
    CWQLabel* m_branch = nullptr;
    CWQLabel* m_position = nullptr;
    CWQButtonResImage* m_chat = nullptr;
    QPushButton* m_btnAdd = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QPushButton* m_btnAdd2 = nullptr;
    QPushButton* m_btnMore = nullptr;
};
