#pragma once

#include <QMenu>

// A pop-up menu without frame and system shadow; its style sheet draws it.
class CWQMenuNoShadow : public QMenu {
    Q_OBJECT

public:
    explicit CWQMenuNoShadow(QWidget* parent = nullptr);
    ~CWQMenuNoShadow() override;

    // A menu built for one opening (a context menu filled on each press): it deletes
    // itself once it has closed, so repeated presses leave nothing behind.
    static CWQMenuNoShadow* createTransient(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
