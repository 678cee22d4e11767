#pragma once

#include "shell/widgets/CWQWidget.h"

class QLabel;
class QPushButton;

// What the composer knows of a question block: its kind (0 essay, 1 choice), its 1-based
// number shown in the header, its question text, and the delete request it sends up. The
// block never removes itself; the composer takes it out, deletes it and renumbers the rest.
class CWQNoticeBlock : public CWQWidget {
    Q_OBJECT
public:
    int getQuestionType() const { return questionType; }
    int getQuestionIndex() const { return questionIndex; }
    void setQuestionIndex(int index);
    // The question as typed, untrimmed.
    virtual QString getQuestionText() const = 0;
    // The edit that takes the focus when the block is added.
    virtual QWidget* questionEdit() const = 0;

    QLabel* headerLabel() const { return m_header; }
    QPushButton* deleteButton() const { return m_delete; }

signals:
    void removeItem(int type, int index, QWidget* block);

public slots:
    void on_btnQuestionDelete_clicked();

protected:
    CWQNoticeBlock(int type, int index, const QString& headerSuffix);
    // The header strip: the number with its suffix, a stretch, the delete button.
    QWidget* buildHeader();

    const int questionType;
    int questionIndex;

private:
    QString m_suffix;
    QLabel* m_header = nullptr;
    QPushButton* m_delete = nullptr;
};
