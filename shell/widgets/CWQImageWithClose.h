#pragma once

#include "shell/widgets/CWQPictureWithClose.h"

// A picked picture with a remove button; "Preview" shows on hover.
class CWQImageWithClose : public CWQPictureWithClose {
    Q_OBJECT

public:
    CWQImageWithClose();
    ~CWQImageWithClose() override;

signals:
    void btnClosePressed(CWQImageWithClose* widget);

public slots:
    void onbtnClose_Pressed() override;
};
