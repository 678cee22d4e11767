#pragma once

#include "core/WQNR.h"
#include "shell/widgets/CWQWidget.h"

#include <QVariantMap>

class CWQButtonResImage;
class CWQButtonText;
class CWQModelCard;
class QLabel;
class QPushButton;

// The account page: the user's head picture and name from the own card, which it keeps
// current from the card notifications of the current platform; the card window; "Logout",
// which ends the client.
class CWQAccountSettingsDlg : public CWQWidget {
    Q_OBJECT

public:
    CWQAccountSettingsDlg();
    ~CWQAccountSettingsDlg() override;

    CWQButtonResImage* btnMyImage = nullptr;
    QLabel* lblName = nullptr;
    CWQButtonText* btnViewTarnCard = nullptr;
    QPushButton* btnLogout = nullptr;

public slots:
    void initMyCard(CWQModelCard* orgDb);
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void on_btnViewTarnCard_clicked();
    void on_btnLogout_clicked();
};
