#pragma once

#include "core/WQNR.h"
#include "shell/widgets/CWQMovedDialog.h"

#include <QPointer>
#include <QVariantMap>

#include <memory>

class CKLModelConvGroup;
class CWQAnimate;
class CWQButtonResImage;
class CWQLabel;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTextEdit;

// The group's settings: head picture, name, creator, introduction, the two group-wide
// switches and the leave or dismiss button. Every change goes to the server as the whole
// group record; the dialog does not wait for the answer.
// Owner: the group page, which holds it by QPointer and retires it with itself; it deletes itself on close.
class CWQGroupManagementDialog : public CWQMovedDialog {
    Q_OBJECT
public:
    static constexpr int kIntroLimit = 140;
    static constexpr int kIntroLines = 8;

    CWQGroupManagementDialog(const QString& dialogId, QWidget* parent = nullptr);
    ~CWQGroupManagementDialog() override;

    QPushButton* saveButton() const { return btnGroupSave; }
    CWQButtonResImage* headButton() const { return btnGroupHeadImage; }
    CWQLabel* nameLabel() const { return lblGroupName; }
    CWQLabel* creatorLabel() const { return lblGroupCreator; }
    QLineEdit* nameEdit() const { return leGroupName; }
    QPushButton* editNameButton() const { return btnEditGroupName; }
    CWQLabel* introLabel() const { return lblGroupIntro; }
    QTextEdit* introEdit() const { return teGroupIntro; }
    QPushButton* editIntroButton() const { return btnEditGroupIntro; }
    QCheckBox* manageCheck() const { return chkGroupManage; }
    QCheckBox* hiddenMobileCheck() const { return chkGroupHiddenMobile; }
    QPushButton* deleteButton() const { return btnGroupDelete; }
    QString pendingResId() const { return m_newResId; }
    QWidget* photoDialog() const { return m_photoDialog; }

public slots:
    virtual void onBtnEditGroupName();
    virtual void onBtnEditGroupInfo();
    virtual void onBtnSaveGroupInfo();
    virtual void onIntroTextChanged();
    virtual void onExitGroup();
    virtual void chkGroupHiddenStateChanged();
    virtual void chkGroupManageStateChanged();
    void on_teGroupIntro_textChanged();
    void on_btnGroupHeadImage_clicked();
    void onPhotoEditted(QString photoPath);
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void onNotifyResource(qulonglong uPlatId, QString resID, int statCode, QVariantMap retData);

private:
    void buildForm();
    bool loadGroupInfo();
    void fitIntroLabel();
    void sendGroupUpdate();
    void saveHeadImage();
    void retryUpload(const QString& resId);
    void showUploadBusy(bool show);
    bool isMultiSend() const;

    CWQButtonResImage* btnGroupHeadImage;
    QPushButton* btnGroupSave;
    CWQLabel* lblGroupName;
    QLineEdit* leGroupName;
    QPushButton* btnEditGroupName;
    CWQLabel* lblGroupCreator;
    CWQLabel* lblGroupIntro;
    QTextEdit* teGroupIntro;
    QPushButton* btnEditGroupIntro;
    QCheckBox* chkGroupManage;
    QCheckBox* chkGroupHiddenMobile;
    QPushButton* btnGroupDelete;
    CWQAnimate* m_busy = nullptr;
    QPointer<QWidget> m_photoDialog;

    QString m_dialogId;
    QString m_photoResId;
    QString m_name;
    QString m_creatorName;
    QString m_introduction;
    // What the name and introduction edits held once filled: unchanged, they stand for the values.
    QString m_nameAsLoaded;
    QString m_introAsLoaded;
    bool m_isCreator = false;
    int m_maintainType = 0;
    std::unique_ptr<CKLModelConvGroup> m_group;
    QString m_newResId;
    QString m_photoPath;
    bool m_uploading = false;
    bool m_uploaded = false;
    bool m_trimming = false;
};
