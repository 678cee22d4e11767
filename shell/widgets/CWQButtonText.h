#pragma once

#include <QPushButton>

// The plain text button of the forms.
class CWQButtonText : public QPushButton {
    Q_OBJECT

public:
    explicit CWQButtonText(QWidget* parent = nullptr);
    ~CWQButtonText() override;
};
