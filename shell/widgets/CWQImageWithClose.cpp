/*
 * Sends itself along with the close signal, so that one slot can serve several pictures.
 */
#include "shell/widgets/CWQImageWithClose.h"

#include "shell/widgets/CWQButtonImage.h"

CWQImageWithClose::CWQImageWithClose()
    : CWQPictureWithClose(70, 64, CWQButtonImage::OverlayPreview)
{
}

CWQImageWithClose::~CWQImageWithClose() = default;

void CWQImageWithClose::onbtnClose_Pressed()
{
    emit btnClosePressed(this);
}
