#pragma once

#include "shell/widgets/CWQWidget.h"

class QLabel;

// The kind of an activity (notice, activity, vote, survey, location report): an icon in the
// kind's colour and its name. Shared by the group activity list and the notice feature.
class CWQNoticeTypeWidget : public CWQWidget {
    Q_OBJECT

public:
    explicit CWQNoticeTypeWidget(QWidget* parent = nullptr);

    // An unknown type shows neither icon nor text. The badge is 73 pixels wide, or as wide as
    // the type's name needs.
    void setType(int type);
    // The width of the widest badge, for a column that holds badges of every type.
    static int widestWidth();

    QLabel* textLabel() const { return m_text; }
    QLabel* iconLabel() const { return m_icon; }

private:
    void fitWidth();

    QLabel* m_text = nullptr;
    QLabel* m_icon = nullptr;
};
