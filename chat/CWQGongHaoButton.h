#pragma once

#include <QPushButton>

// A button of a public account's menu bar: a caption and the action it stands for. Owner:
// the public-account page (CWQSpokenChat), which retires it with deleteLater.
class CWQGongHaoButton : public QPushButton {
    Q_OBJECT
public:
    CWQGongHaoButton();

    void setButtonData(const QString& sType, const QString& sData, int flag);

signals:
    // A press of the left button alone, after the press itself (which opens the button's menu when it has
    // one).
    void clicked(const QString& sType, const QString& sData, int flag);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_type;
    QString m_data;
    int m_flag = 0;
};
