#pragma once

#include "shell/widgets/CWQWidget.h"

#include <QModelIndex>

class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class CWQButtonResImage;
class CWQLabel;

namespace Ui {
// A department row of the picker: return button, check box, name, enter arrow, line.
class CWQSelecterOrgItemWidget {
public:
    void setupUi(QWidget* row);

    QVBoxLayout* vlMain = nullptr;
    QPushButton* btnSelecterReturn = nullptr;
    QCheckBox* chkSelecterMember = nullptr;
    CWQLabel* lblSelecterStructName = nullptr;
    QLabel* btnSelecterEnter = nullptr;
    QFrame* hlineBottom = nullptr;
};

// A member row of the picker: check box, head picture, name, line.
class CWQSelecterMemberItemWidget {
public:
    void setupUi(QWidget* row);

    QVBoxLayout* vlMain = nullptr;
    QCheckBox* chkSelecterMember = nullptr;
    CWQButtonResImage* btnSelecterMemberHead = nullptr;
    CWQLabel* lblSelecterMemberName = nullptr;
    QFrame* hlineBottom = nullptr;
};

// A chosen entry: head picture or department icon, name, remove button.
class CWQSelecterResultItemWidget {
public:
    void setupUi(QWidget* row);

    QHBoxLayout* hlMain = nullptr;
    CWQButtonResImage* btnSelecterMemberHead = nullptr;
    QLabel* lblSelecterOrgImg = nullptr;
    CWQLabel* lblSelecterMemberName = nullptr;
    QPushButton* btnSelecterMemberCancel = nullptr;
};
} // namespace Ui

// A department in the picker's organisation page. Row 0 is the current department (return
// button unless it is a root, no arrow); later rows are sub-departments with an arrow.
class CWQSelecterOrgItemWidget : public CWQWidget {
    Q_OBJECT

public:
    explicit CWQSelecterOrgItemWidget(QWidget* parent = nullptr);
    ~CWQSelecterOrgItemWidget() override;

    void setStructInfo(qint64 row, quint64 parentId);

    Ui::CWQSelecterOrgItemWidget* ui;
    QModelIndex index;
    quint64 parentID = 0;

signals:
    void enterSpecialStruct(qulonglong structID);
    void structCheckedChange(QModelIndex index);

public slots:
    void on_btnSelecterReturn_clicked();
    void on_chkSelecterMember_clicked(bool checked);
};

// A member in the picker's organisation page.
class CWQSelecterMemberItemWidget : public CWQWidget {
    Q_OBJECT

public:
    explicit CWQSelecterMemberItemWidget(QWidget* parent = nullptr);
    ~CWQSelecterMemberItemWidget() override;

    void setMemberInfo(const QString& photoResId, qint64 registered, const QString& name);

    Ui::CWQSelecterMemberItemWidget* ui;
    QModelIndex index;

signals:
    void memberCheckedChange(QModelIndex index);

public slots:
    void on_chkSelecterMember_clicked(bool checked);
};

// An entry of the picker's chosen list; it names itself by its ids, never by its row.
class CWQSelecterResultItemWidget : public CWQWidget {
    Q_OBJECT

public:
    explicit CWQSelecterResultItemWidget(QWidget* parent = nullptr);
    ~CWQSelecterResultItemWidget() override;

    // Type 1 is a department (icon, no head); others are people.
    void setResultInfo(qint64 type, const QString& photoResId, qint64 registered, const QString& name);

    Ui::CWQSelecterResultItemWidget* ui;
    quint64 structId = 0;
    QString userUniId;

signals:
    void removeCurrentSelecter(qulonglong structId, QString userUniId);

public slots:
    void on_btnSelecterMemberCancel_clicked();
};
