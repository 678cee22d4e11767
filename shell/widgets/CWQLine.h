#pragma once

#include "shell/widgets/CWQWidget.h"

// The thin vertical line beside the settings window's entries; a mark shows the chosen one.
class CWQLine : public CWQWidget {
    Q_OBJECT

public:
    explicit CWQLine(QWidget* parent = nullptr);
    ~CWQLine() override;

    int tabIndex() const { return m_tabIndex; }

public slots:
    void setTabIndex(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_tabIndex = 0;
};
