#pragma once

#include "notices/CWQNoticeBlock.h"

class CWQMicroUploaderWidget;
class CWQNoticeOptionWidget;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;

// A choice question of the composer: the question, single or multiple choice with the most
// choices allowed, two fixed options and any number of added ones, each with an attachment.
class CWQNoticeChoiceWidget : public CWQNoticeBlock {
    Q_OBJECT
public:
    explicit CWQNoticeChoiceWidget(int index);
    ~CWQNoticeChoiceWidget() override;

    QString getQuestionText() const override;
    QWidget* questionEdit() const override;
    int getOptionCount() const { return optionCount; }
    // Option i counted from 0; empty text and null for a number outside the options.
    QString getOptionText(int i) const;
    CWQMicroUploaderWidget* getOptionUploader(int i) const;
    bool isSingleChoice() const;
    // Always between 1 and the option count, and the entry the combo shows.
    int getVoteLimit() const { return voteLimit; }
    int blockHeightValue() const { return blockHeight; }

    QComboBox* comboBox() const { return comBoxMulti; }
    QRadioButton* singleButton() const { return radioBtnSingle; }
    QRadioButton* multiButton() const { return radioBtnMulti; }
    QPushButton* addOptionButton() const { return btnAddOption; }
    QLineEdit* optionEdit(int i) const;
    CWQNoticeOptionWidget* optionRow(int i) const;

public slots:
    void on_btnAddOption_clicked();
    void onBtnDeleteOption(int index, QWidget* child);
    void on_radioBtnMulti_clicked();
    void on_radioBtnSingle_clicked();
    void on_comBoxMulti_activated(int index);
    void on_leChoiceTiltle_textChanged(const QString& arg1);
    void on_leChoiceOption1_textChanged(const QString& arg1);
    void on_leChoiceOption2_textChanged(const QString& arg1);

private:
    void buildForm();
    QGridLayout* optionGrid(
        int number, QLineEdit** edit, CWQMicroUploaderWidget** uploader, const char* uploaderName);
    QString limitEntry(int n) const;

    QLineEdit* leChoiceTiltle;
    QRadioButton* radioBtnSingle;
    QRadioButton* radioBtnMulti;
    QComboBox* comBoxMulti;
    QLineEdit* leChoiceOption1;
    QLineEdit* leChoiceOption2;
    CWQMicroUploaderWidget* uploaderFFileWidget1;
    CWQMicroUploaderWidget* uploaderFFileWidget1_2;
    QVBoxLayout* vlOption;
    QPushButton* btnAddOption;

    int optionCount = 2;
    int voteLimit = 1;
    int blockHeight = 300;
};
