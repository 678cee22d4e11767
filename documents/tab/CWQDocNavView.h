#pragma once

#include <QFont>
#include <QWidget>

class QPushButton;

namespace Ui {
// The bar's form: the title, upload and back buttons at fixed places.
class CWQDocNavView {
public:
    void setupUi(QWidget* bar);

    QPushButton* m_btn_document = nullptr;
    QPushButton* m_btn_update = nullptr;
    QPushButton* m_btn_pre = nullptr;
};
} // namespace Ui

// The strip above the documents list: a back arrow and a title that both mean "back", and an
// upload button. Its owner sets the title and shows or hides the upload button.
class CWQDocNavView : public QWidget {
    Q_OBJECT

public:
    CWQDocNavView();
    ~CWQDocNavView() override;

    // The title of the shown level; the title button widens to hold a longer text, centred.
    void setTitle(const QString& title);

    Ui::CWQDocNavView* form;

signals:
    void onBack();
    void onUpdate();

public slots:
    void onBacking();
    void onUpdating();

private:
    QFont m_titleFont;
};
