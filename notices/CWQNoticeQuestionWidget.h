#pragma once

#include "notices/CWQNoticeBlock.h"

class QLabel;
class QLineEdit;

// An essay question of the composer: its number, "Question" and one line for the text.
class CWQNoticeQuestionWidget : public CWQNoticeBlock {
    Q_OBJECT
public:
    explicit CWQNoticeQuestionWidget(int index);
    ~CWQNoticeQuestionWidget() override;

    QString getQuestionText() const override;
    QWidget* questionEdit() const override;
    QLineEdit* lineEdit() const { return m_lineEdit; }

public slots:
    void on_lineEdit_textChanged(const QString& arg1);

private:
    QLabel* lblQuestion;
    QLineEdit* m_lineEdit;
};
