#pragma once

#include "shell/widgets/CWQWidget.h"

// A page of a stacked widget; its owner asks the current page what it shows.
class CWQStackBaseWidget : public CWQWidget {
public:
    // The value of a page that shows no conversation.
    static constexpr int kNoDialogType = -2;

    using CWQWidget::CWQWidget;

    // The conversation's dialog type, or kNoDialogType.
    virtual int getDialogType() { return kNoDialogType; }
};
