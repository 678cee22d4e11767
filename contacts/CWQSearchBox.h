#pragma once

#include "shell/widgets/CWQWidget.h"

class QLabel;
class QLineEdit;
class CWQButtonResImage;

namespace Ui {
// The box's form: four children at fixed places, no layout.
class CWQSearchBox {
public:
    void setupUi(QWidget* box);

    QLabel* m_lbe_searchbox = nullptr;
    QLabel* m_lbe_search_ico = nullptr;
    CWQButtonResImage* m_btn_close = nullptr;
    QLineEdit* m_edit_searchbox = nullptr;
};
} // namespace Ui

// The client's one-line search field. It searches nothing itself: it turns typing into
// search(text), while typing (mode 0) or on Return (mode 1); the owner decides what a search is.
class CWQSearchBox : public CWQWidget {
    Q_OBJECT

public:
    explicit CWQSearchBox(QWidget* parent = nullptr);
    ~CWQSearchBox() override;

    // Fits the box into a taller or wider place, keeping the content vertically centred.
    void setBoxSize(int height, int extraWidth);
    // True when the field holds text, which is copied into text.
    bool getSearchText(QString& text) const;
    // Emits search with the field's text; owners call it after clearing the field in mode 1.
    void startSearch();

    QLineEdit* edit() const { return ui->m_edit_searchbox; }
    CWQButtonResImage* clearButton() const { return ui->m_btn_close; }

    // 0 search while typing, 1 search on Return; owners write it directly.
    int searchMode = 0;

signals:
    void search(QString searchText);

public slots:
    void onSearch(const QString& text);
    void onSearch();
    void onClose();

private:
    Ui::CWQSearchBox* ui;
};
