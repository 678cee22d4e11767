#pragma once

#include <QWidget>

class CWQButtonResImage;
class QPushButton;
class QTextEdit;

// The panel of a subscription account the user has not subscribed to: its picture, its
// description and the button that asks to subscribe.
class CWQContactShowCardInfo : public QWidget {
    Q_OBJECT
public:
    explicit CWQContactShowCardInfo(QWidget* parent = nullptr);

    QString loginName() const { return m_loginName; }
    CWQButtonResImage* headButton() const { return m_head; }
    QTextEdit* description() const { return m_text; }
    QPushButton* subscribeButton() const { return m_subscribe; }

public slots:
    void dingyue(QString res, QString txt, bool bSubcri, QString loginname);
    void makeSubcripation();

private:
    QString m_loginName;
    CWQButtonResImage* m_head = nullptr;
    QTextEdit* m_text = nullptr;
    QPushButton* m_subscribe = nullptr;
};
