#pragma once

#include "shell/widgets/CWQWidget.h"

class CWQMicroUploaderWidget;
class QLabel;
class QLineEdit;
class QPushButton;

// An added option (the third and later) of a choice question: its text, its attachment slot
// and its delete button.
class CWQNoticeOptionWidget : public CWQWidget {
    Q_OBJECT
public:
    CWQNoticeOptionWidget(QWidget* parent, int index);
    ~CWQNoticeOptionWidget() override;

    int getOptionIndex() const { return optionIndex; }
    void setOptionIndex(int index);
    QString getText() const;
    CWQMicroUploaderWidget* getUploader() const { return widget; }
    QLineEdit* lineEdit() const { return lineEdit_2; }
    QPushButton* deleteButton() const { return btnQuestionDelete; }

signals:
    void onDeleteButtonClicked(int index, QWidget* child);

public slots:
    void on_btnQuestionDelete_clicked();
    void on_lineEdit_2_textChanged(const QString& arg1);

private:
    QLabel* lblOption;
    QLineEdit* lineEdit_2;
    QPushButton* btnQuestionDelete;
    CWQMicroUploaderWidget* widget;
    int optionIndex;
};
