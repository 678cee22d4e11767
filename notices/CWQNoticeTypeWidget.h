#pragma once

#include "shell/widgets/CWQWidget.h"

class QLabel;

// The kind of an activity row (notice, activity, vote, survey, location report): an icon
// in the kind's colour and its name.
class CWQNoticeTypeWidget : public CWQWidget {
    Q_OBJECT

public:
    explicit CWQNoticeTypeWidget(QWidget* parent = nullptr);

    // An unknown type shows neither icon nor text.
    void setType(int type);

    QLabel* textLabel() const { return m_text; }
    QLabel* iconLabel() const { return m_icon; }

private:
    QLabel* m_text = nullptr;
    QLabel* m_icon = nullptr;
};
