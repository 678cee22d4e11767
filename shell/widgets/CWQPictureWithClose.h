#pragma once

#include "shell/widgets/CWQWidget.h"

class CWQButtonResImage;
class CWQButtonRoundClose;

// A picture with a small round close button at its top-right corner; the hover
// overlay of the picture stays while the pointer rests on the close button.
class CWQPictureWithClose : public CWQWidget {
    Q_OBJECT

public:
    // The picture button (named "img").
    CWQButtonResImage* getImageButton() const { return m_image; }
    CWQButtonRoundClose* closeButton() const { return m_close; }

public slots:
    virtual void onbtnClose_Pressed() = 0;
    void onbtnClose_mouseEnter();
    void onbtnClose_mouseLeave();
    // The widget's own hover is of no interest; the picture button tracks its own.
    void enterEvent(QEvent*) override { }
    void leaveEvent(QEvent*) override { }

protected:
    // side: the widget's fixed side; picture: the picture button's side, placed 6 pixels down.
    CWQPictureWithClose(int side, int picture, quint8 overlayMode);

private:
    CWQButtonResImage* m_image;
    CWQButtonRoundClose* m_close;
};
