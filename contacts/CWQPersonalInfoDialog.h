#pragma once

#include "core/WQNR.h"
#include "shell/widgets/CWQMovedDialogWin.h"

#include <QVariantMap>

class CWQContactDetailInfoViewEx;
class CWQShadow;
class QGridLayout;
class QPushButton;

// The one window in which every page outside the contacts tab shows a person's full card.
// It is hidden, not destroyed, between uses.
// Owner: the process-wide instance(), one of the account's windows (CWQAccountWindows), retired
// when the account leaves; others reach it through instance().
class CWQPersonalInfoDialog : public CWQMovedDialogWin {
    Q_OBJECT
public:
    CWQPersonalInfoDialog();
    ~CWQPersonalInfoDialog() override;

    // The shared dialog, made on first use.
    static CWQPersonalInfoDialog* instance();
    static bool exists();

    CWQContactDetailInfoViewEx* cardView() const { return m_card; }

public slots:
    void onCancel();
    void onNotifyRefresh(
        qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, QString statDesc, QVariantMap mapData);

private:
    QPushButton* m_btnClose = nullptr;
    CWQContactDetailInfoViewEx* m_card = nullptr;
    QGridLayout* m_cardLayout = nullptr;
    CWQShadow* m_shadow = nullptr;
};
