#pragma once

#include "shell/widgets/CWQWidget.h"

class CWQButtonResImage;

// A cell of the group picture grid: the picture resource filling a square.
class CWQImagePictureWidget : public CWQWidget {
    Q_OBJECT

public:
    CWQImagePictureWidget();
    ~CWQImagePictureWidget() override;

    // Shows the resource's 200-pixel variant.
    void setResId(const QString& resId);
    CWQButtonResImage* imageButton() const { return m_image; }

private:
    CWQButtonResImage* m_image;
};
