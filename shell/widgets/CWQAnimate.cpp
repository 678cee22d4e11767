/*
 * Ties a movie's playback to the label's visibility, so a hidden label advances no frames.
 */
#include "shell/widgets/CWQAnimate.h"

#include "core/CWQSettingsGlobal.h"
#include "shell/widgets/CWQWidgetStyle.h"

#include <QMovie>

CWQAnimate::CWQAnimate(QWidget* parent)
    : QLabel(parent)
{
    CWQWidgetStyle::initResources();
    setFixedSize(scaledPixels(32), scaledPixels(32));
    m_movie = new QMovie(this);
    // Decoded frames are kept, so later loops need not decode them again.
    m_movie->setCacheMode(QMovie::CacheAll);
    m_movie->setFileName(QStringLiteral(":/images/loading.gif"));
    // Reads the size fixed above, so setFixedSize must come first.
    m_movie->setScaledSize(size());
    setMovie(m_movie);
}

CWQAnimate::~CWQAnimate()
{
    m_movie->stop();
}

void CWQAnimate::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    m_movie->start();
}

void CWQAnimate::hideEvent(QHideEvent* event)
{
    QLabel::hideEvent(event);
    m_movie->stop();
}
