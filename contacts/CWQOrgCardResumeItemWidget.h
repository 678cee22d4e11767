#pragma once

#include "shell/widgets/CWQWidget.h"

class CWQLabel;
class QLabel;
class QVBoxLayout;

// A read-only row of the career and education list: a section header, or one entry
// with its name, position and period.
class CWQOrgCardResumeItemWidget : public CWQWidget {
    Q_OBJECT
public:
    CWQOrgCardResumeItemWidget(int rowKind, QWidget* parent = nullptr);
    ~CWQOrgCardResumeItemWidget() override;

    void setItemData(int rowKind, const QString& name, const QString& position, const QString& time);

    QString nameText() const;
    QString positionText() const;
    QString timeText() const;
    QString titleText() const;

private:
    QVBoxLayout* vlMain = nullptr;
    QLabel* lblImgTitle = nullptr;
    QLabel* lblTxtTitle = nullptr;
    QLabel* lblTxtName = nullptr;
    CWQLabel* lblTxtNameVal = nullptr;
    QLabel* lblTxtPosition = nullptr;
    CWQLabel* lblTxtPositionVal = nullptr;
    QLabel* lblTxtTime = nullptr;
    QLabel* lblTxtTimeVal = nullptr;
};
