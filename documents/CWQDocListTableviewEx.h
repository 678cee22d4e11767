#pragma once

#include <QTableView>

class CWQAnimate;
class CWQDocListDelegateEx;

// The picker's list view: one document per row, painted by its delegate, with the loading
// animation centred over it until the server's list has come.
class CWQDocListTableviewEx : public QTableView {
    Q_OBJECT
public:
    explicit CWQDocListTableviewEx(QWidget* parent = nullptr);
    ~CWQDocListTableviewEx() override;

    // Resets the shown model and applies the view settings again.
    void refreshView();
    void stopLoading();
    CWQAnimate* loadingAnimation() const { return m_loadingAnimation; }

private:
    CWQAnimate* m_loadingAnimation;
    CWQDocListDelegateEx* m_delegate;
};
