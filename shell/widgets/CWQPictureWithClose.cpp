/*
 * Lays out a picture button with a close button over its corner, and leaves what closing means to
 * the derived class. The close button's enter and leave signals switch the picture's overlay
 * option.
 */
#include "shell/widgets/CWQPictureWithClose.h"

#include "core/CWQSettingsGlobal.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQButtonRoundClose.h"

CWQPictureWithClose::CWQPictureWithClose(int side, int picture, quint8 overlayMode)
{
    setFixedSize(scaledPixels(side), scaledPixels(side));
    m_image = new CWQButtonResImage(this);
    m_image->setObjectName(QStringLiteral("img"));
    m_image->setOption(CWQButtonImage::OptCache, false);
    m_image->setOption(CWQButtonImage::OptSized, true);
    // With side 56 and picture 50, before scaling, the picture covers 0 to 50 across and 6 to 56
    // down, leaving a strip of 6 at the top and right for the close button.
    m_image->setGeometry(0, scaledPixels(6), scaledPixels(picture), scaledPixels(picture));
    m_image->m_overlayMode = overlayMode;
    m_image->m_defaultPicture = QStringLiteral(":/images/photo_default_60.png");
    m_image->setOption(CWQButtonImage::OptDirectDefault, true);

    // Created after the picture, so it is stacked above it where the two overlap.
    m_close = new CWQButtonRoundClose(this);
    m_close->move(width() - m_close->width(), 0);
    // The slot is pure virtual here; the call is dispatched when the signal fires, so the derived
    // override runs.
    connect(m_close, &CWQButtonRoundClose::clicked, this, &CWQPictureWithClose::onbtnClose_Pressed);
    connect(m_close, &CWQButtonRoundClose::mouseEnter, this, &CWQPictureWithClose::onbtnClose_mouseEnter);
    connect(m_close, &CWQButtonRoundClose::mouseLeave, this, &CWQPictureWithClose::onbtnClose_mouseLeave);
}

void CWQPictureWithClose::onbtnClose_mouseEnter()
{
    m_image->setOption(CWQButtonImage::OptOverlayAlways, true);
    m_image->repaint();
}

void CWQPictureWithClose::onbtnClose_mouseLeave()
{
    m_image->setOption(CWQButtonImage::OptOverlayAlways, false);
    m_image->repaint();
}
