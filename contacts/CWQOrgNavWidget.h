#pragma once

#include "records/CKLModelOrg.h"
#include "shell/widgets/CWQWidget.h"

#include <QStringList>

// The organisation browser's breadcrumb: the department and its ancestors as labels between
// arrows; a click on one emits its department id. Its owner lays it out right to left.
class CWQOrgNavWidget : public CWQWidget {
    Q_OBJECT

public:
    explicit CWQOrgNavWidget(QWidget* parent = nullptr);
    ~CWQOrgNavWidget() override;

    void setDepartment(CKLModelOrgStruct department);

signals:
    void deptClicked(qulonglong structId);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QStringList names;
    QStringList ids;
};
