/*
 * Wraps one picture button in a fixed square cell and forwards resource ids to it.
 */
#include "shell/widgets/CWQImagePictureWidget.h"

#include "core/CWQSettingsGlobal.h"
#include "shell/widgets/CWQButtonResImage.h"

#include <QVBoxLayout>

CWQImagePictureWidget::CWQImagePictureWidget()
{
    setFixedSize(scaledPixels(93), scaledPixels(93));
    auto* layout = new QVBoxLayout(this);
    const int margin = scaledPixels(7);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    m_image = new CWQButtonResImage;
    m_image->setFixedSize(scaledPixels(78), scaledPixels(78));
    m_image->setOption(CWQButtonImage::OptCache, false);
    m_image->m_defaultPicture = QStringLiteral(":/images/photo_default_60.png");
    m_image->setOption(CWQButtonImage::OptDirectDefault, true);
    m_image->m_scaleMode = CWQButtonImage::ScaleFill;
    m_image->setOption(CWQButtonImage::OptPassive, true); // clicks reach the owner
    layout->addWidget(m_image);
}

CWQImagePictureWidget::~CWQImagePictureWidget()
{
    // The layout made the cell the button's parent. Deleting the button here removes it from the
    // child list, so QWidget's destructor does not delete it again.
    delete m_image;
}

void CWQImagePictureWidget::setResId(const QString& resId)
{
    m_image->setResId(resId, QStringLiteral("_200"));
}
