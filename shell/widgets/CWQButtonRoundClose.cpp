/*
 * Sets up a square button of fixed, scaled size and reports the mouse entering and leaving as
 * signals.
 */
#include "shell/widgets/CWQButtonRoundClose.h"

#include "core/CWQSettingsGlobal.h"
#include "shell/widgets/CWQWidgetStyle.h"

CWQButtonRoundClose::CWQButtonRoundClose(QWidget* parent)
    : QPushButton(parent)
{
    CWQWidgetStyle::initResources();
    // The name lets a style sheet select this button.
    setObjectName(QStringLiteral("CWQButtonRoundClose"));
    setFixedSize(scaledPixels(12), scaledPixels(12));
}

CWQButtonRoundClose::~CWQButtonRoundClose() = default;

void CWQButtonRoundClose::enterEvent(QEvent* event)
{
    QPushButton::enterEvent(event);
    emit mouseEnter();
}

void CWQButtonRoundClose::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    emit mouseLeave();
}
