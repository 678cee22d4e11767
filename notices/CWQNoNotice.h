#pragma once

#include "shell/widgets/CWQWidget.h"

class QHBoxLayout;
class QLabel;

namespace Ui {
// The empty page's form: one picture, which the application style sheet draws.
class CWQNoNotice {
public:
    void setupUi(QWidget* page);

    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* imgNoNotice = nullptr;
};
} // namespace Ui

// What a notice list tab shows when it has no notice.
class CWQNoNotice : public CWQWidget {
    Q_OBJECT

public:
    explicit CWQNoNotice(QWidget* parent = nullptr);
    ~CWQNoNotice() override;

    QLabel* picture() const;

private:
    Ui::CWQNoNotice* ui;
};
