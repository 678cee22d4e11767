#pragma once

#include "shell/widgets/CWQWidget.h"

#include <QVariantList>

class CWQEditCardResumeItemWidget;
class QLabel;
class QVBoxLayout;

// The career and education section of a personal card: read-only rows, or, in edit
// mode, editable rows whose data the list keeps row for row, checks and hands out.
class CWQOrgCardResumeWidget : public CWQWidget {
    Q_OBJECT
public:
    explicit CWQOrgCardResumeWidget(QWidget* parent = nullptr);
    ~CWQOrgCardResumeWidget() override;

    // Rebuilds the rows from the two JSON arrays; the height they need.
    int setResumeData(const QString& careerJson, const QString& educationJson, bool editMode);
    // "OK", or the message of the first fault in row order.
    QString checkInput() const;
    // Appends one map per edited entry (does not clear the lists).
    void getResumeData(QVariantList& careerList, QVariantList& educationList) const;

    QVariantList itemData() const { return m_itemData; }
    QVBoxLayout* rowsLayout() const { return m_layout; }

public slots:
    void onAddItem(int rowKind);
    void onRemoveItem(int rowKind, CWQEditCardResumeItemWidget* row);
    void onChangeItemData(QString keyWord, QString value, CWQEditCardResumeItemWidget* row);

private:
    int initShowItems(const QString& careerJson, const QString& educationJson);
    int initEditItems(const QString& careerJson, const QString& educationJson);
    CWQEditCardResumeItemWidget* addEditRow(int kind, int at, const QVariantMap& entry);
    void insertItemData(QWidget* row, int kind, const QString& name, const QString& position,
        const QString& timeFrom, const QString& timeTo);
    void updateItemData(int index, const QString& keyWord, const QString& value);
    void growParent(int by);

    QVBoxLayout* m_layout = nullptr;
    QLabel* lblNoResume = nullptr;
    int m_careerCount = 0;
    int m_educationCount = 0;
    QVariantList m_itemData;
};
