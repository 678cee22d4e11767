#pragma once

#include "core/WQNR.h"
#include "records/CWQModelResourceInfo.h"
#include "shell/widgets/CWQLabel.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class CKLModelCardBase;
class CKLModelOrgMember;
class CWQButtonResImage;
class CWQModelCard;
class CWQModelContact;
class CWQOrgCardResumeSummaryWidget;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QTextEdit;

// The full card of one person: head image, name, position, organisation, department and
// contact details over the personal card body, with the actions that fit who is shown.
// On the user's own card it also edits and saves the card.
class CWQContactDetailInfoViewEx : public QWidget {
    Q_OBJECT
public:
    enum SourceKind { OrgMember = 0, Contact = 1, MicroCard = 2 };

    CWQContactDetailInfoViewEx();
    ~CWQContactDetailInfoViewEx() override;

    void setEmbeddedMode(bool dialogMode);
    bool setUserUniId(const QString& userUniId, bool trusted);
    bool showCard(const CKLModelCardBase* record, int kind);

    QString userUniId() const { return m_userUniId; }
    quint64 contactId() const { return m_contactId; }
    const CWQModelCard* card() const { return m_card; }
    CWQOrgCardResumeSummaryWidget* body() const;
    bool isEditing() const;
    // The card shows the signed-in user: the only card that offers and accepts editing.
    bool isOwnCard() const;
    // The card shows nobody: the person was not found or may not be shown.
    bool showsNobody() const { return m_nobodyShown; }

    // The widgets a test or the dialog drives.
    QLabel* nameLabel() const { return m_name; }
    QLabel* positionLabel() const { return m_position; }
    QLabel* orgLabel() const { return m_org; }
    QLabel* branchLabel() const { return m_branch; }
    QLabel* branchCaption() const { return m_branchCaption; }
    QTextEdit* mobileField() const { return m_mobile; }
    QTextEdit* telephoneField() const { return m_telephone; }
    QTextEdit* emailField() const { return m_email; }
    CWQButtonResImage* headButton() const { return m_head; }
    QPushButton* sendButton() const { return m_btnSend; }
    QPushButton* addButton() const { return m_btnAdd; }
    QPushButton* deleteButton() const { return m_btnDelete; }
    QPushButton* editButton() const { return m_btnEdit; }
    QPushButton* saveButton() const { return m_btnSave; }
    QPushButton* cancelButton() const { return m_btnCancel; }
    QPushButton* closeButton() const { return m_btnClose; }

public slots:
    void editPhoto();
    void removeContact();
    void addContact();
    void SendMsg();
    void onNotifyRefresh(
        qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, QString statDesc, QVariantMap retData);
    void onNotifyResource(qulonglong uPlatId, QString resID, int statCode, QVariantMap retData);
    void editContact();
    void saveEdit();
    void cancelEdit();
    void onCancel();
    void onClosePhotoEditDialog();
    void onPhotoEditted(QString photoPath);
    void onMaxSize() { }
    void onSizeChange() { }

private:
    void build();
    bool fillCard(const CWQModelContact* contact, const CKLModelOrgMember* member,
        const CKLModelCardBase* source, int kind);
    void fillContactDetails(const CKLModelOrgMember* member);
    void layoutActionButtons(bool sendHidden);
    void showNobody(const QString& userUniId, const QString& text);
    void setCardBody(const CWQModelCard* record);
    void rebuildBody(bool editMode);
    void showHeadImage(const QString& resId);
    void leaveEditButtons();
    bool submitCardChanges();
    void handleSaveFailure(WQNR::NOTIFY_TYPE type);
    void headUploadFailed();
    void restoreFailedPart(WQNR::NOTIFY_TYPE type);
    void applyCardDetail(const QVariantMap& retData);
    // Another card of the user's own saved a part: this one shows it too.
    void takeSavedElsewhere(WQNR::NOTIFY_TYPE type, const QVariantMap& retData);
    // Sends the own card's head and sign; answered by NOTIFY_REFRESH_ORG_MODIFY_CARD.
    void sendCardChange(const QString& headId);
    CWQModelCard& ensureCard();

    // Widgets.
    QPushButton* m_btnClose = nullptr;
    QGridLayout* m_closeGrid = nullptr;
    QGridLayout* m_headerGrid = nullptr;
    QGridLayout* m_actionGrid = nullptr;
    CWQButtonResImage* m_head = nullptr;
    CWQLabel* m_name = nullptr;
    CWQLabel* m_position = nullptr;
    QLabel* m_orgCaption = nullptr;
    CWQLabel* m_org = nullptr;
    QLabel* m_branchCaption = nullptr;
    CWQLabel* m_branch = nullptr;
    QList<QLabel*> m_captions;
    QTextEdit* m_mobile = nullptr;
    QTextEdit* m_telephone = nullptr;
    QTextEdit* m_email = nullptr;
    QScrollArea* m_bodyArea = nullptr;
    QPushButton* m_btnSend = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QPushButton* m_btnAdd = nullptr;
    QPushButton* m_btnSave = nullptr;
    QPushButton* m_btnEdit = nullptr;
    QPushButton* m_btnCancel = nullptr;

    // Fields.
    QPointer<QWidget> photoDialog;
    CWQModelResourceInfo photoResInfo;
    QString m_userUniId;
    QString m_displayName;
    QString m_photoResId;
    quint64 m_contactId = 0;
    bool messagingBlocked = false;
    bool trustedContext = false;
    bool needsInvitation = true;
    bool uploadedPhotoCurrent = false;
    bool dialogMode = false;
    QString oldSign, newSign, oldPhotoResId, oldCareerList, oldEducationList, oldSummary, newCareerList,
        newEducationList, newSummary;
    // Names this card's own card changes in their answers: only the card that saved answers
    // its save's failures, and shows one message per save.
    const QString m_saveTag;
    bool failureMessageArmed = false;
    // The chosen head image until the server holds it: a failed upload is sent again by the
    // next save, an upload under way is not started twice.
    QString pendingPhotoFile;
    QString m_uploadingPhotoFile;
    CWQModelCard* m_card = nullptr;
    bool m_nobodyShown = false;
    // A card-detail reply that came while the own card was edited: applied when the edit ends.
    QVariantMap m_deferredDetail;
    // Head and sign changes sent and not yet answered: a card detail answered meanwhile may
    // have been read before them, and must not put the old head or sign back.
    int m_cardChangesInFlight = 0;
};
