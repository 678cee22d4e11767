#pragma once

#include <QMenu>

// A pop-up menu without frame and system shadow; its style sheet draws it.
class CWQMenuNoShadow : public QMenu {
    Q_OBJECT

public:
    explicit CWQMenuNoShadow(QWidget* parent = nullptr);
    ~CWQMenuNoShadow() override;
};
