#pragma once

#include <QComboBox>

// A combo box that gives up the keyboard focus when its list closes.
class CWQComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit CWQComboBox(QWidget* parent = nullptr);
    ~CWQComboBox() override;

    void hidePopup() override;
};
