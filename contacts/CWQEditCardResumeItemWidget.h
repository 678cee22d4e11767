#pragma once

#include "shell/widgets/CWQWidget.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

// One row of the career and education list being edited: a section header, an entry
// (name, position or class, start and end month) or the button that adds an entry. The
// row keeps no data: every change leaves at once as a key word and a value.
class CWQEditCardResumeItemWidget : public CWQWidget {
    Q_OBJECT
public:
    // Row kinds, shared with the list and the read-only rows.
    enum Kind {
        EducationHeader = 0,
        CareerHeader = 1,
        Education = 2,
        Career = 3,
        AddEducation = 4,
        AddCareer = 5
    };
    // The value of a date whose year is not entered.
    static const QString kNoDate;
    // The value of a year or month that names no calendar month.
    static const QString kInvalidDate;

    CWQEditCardResumeItemWidget(int rowKind, QWidget* parent = nullptr);
    ~CWQEditCardResumeItemWidget() override;

    int rowKind() const { return m_kind; }
    void setItemData(int rowKind, const QString& name, const QString& position, const QString& timeFrom,
        const QString& timeTo);
    // Local midnight of the first day of the month as decimal ms; kNoDate without a year,
    // kInvalidDate for a year that is not a number or a month above 12.
    static QString getTimeStamp(const QString& year, const QString& month);

    QLineEdit* nameEdit() const { return leEditTextNameVal; }
    QLineEdit* positionEdit() const { return leEditTxtPositionVal; }
    QLineEdit* yearFromEdit() const { return leEditTxtYearFrom; }
    QLineEdit* monthFromEdit() const { return leEditTxtMonthFrom; }
    QLineEdit* yearToEdit() const { return leEditTxtYearTo; }
    QLineEdit* monthToEdit() const { return leEditTxtMonthTo; }
    QPushButton* addButton() const { return btnEditAdd; }
    QPushButton* removeButton() const { return btnEditRemove; }

signals:
    void addItem(int rowKind);
    void removeItem(int rowKind, CWQEditCardResumeItemWidget* row);
    void changeItemData(QString keyWord, QString value, CWQEditCardResumeItemWidget* row);

private slots:
    void on_btnEditAdd_clicked();
    void on_btnEditRemove_clicked();
    void on_leEditTextNameVal_textChanged(const QString& arg1);
    void on_leEditTxtPositionVal_textChanged(const QString& arg1);
    void on_leEditTxtYearFrom_textChanged(const QString& arg1);
    void on_leEditTxtMonthFrom_textChanged(const QString& arg1);
    void on_leEditTxtYearTo_textChanged(const QString& arg1);
    void on_leEditTxtMonthTo_textChanged(const QString& arg1);

private:
    void buildForm();
    void fillDate(const QString& time, QLineEdit* year, QLineEdit* month);

    int m_kind;
    QVBoxLayout* vlMain = nullptr;
    QLabel* lblEditImgTitle = nullptr;
    QLabel* lblEditTxtTitle = nullptr;
    QWidget* editResumeCellWidget = nullptr;
    QLabel* lblEditTxtName = nullptr;
    QLineEdit* leEditTextNameVal = nullptr;
    QPushButton* btnEditRemove = nullptr;
    QLabel* lblEditTxtPosition = nullptr;
    QLineEdit* leEditTxtPositionVal = nullptr;
    QLabel* lblEditTxtTime = nullptr;
    QLineEdit* leEditTxtYearFrom = nullptr;
    QLineEdit* leEditTxtMonthFrom = nullptr;
    QLineEdit* leEditTxtYearTo = nullptr;
    QLineEdit* leEditTxtMonthTo = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QPushButton* btnEditAdd = nullptr;
};
