/*
 * Turns a double click of the left button into a signal, after QPushButton has handled the event
 * itself.
 */
#include "shell/widgets/CWQButtonBase.h"

#include <QMouseEvent>

CWQButtonBase::CWQButtonBase(QWidget* parent)
    : QPushButton(parent)
{
}

CWQButtonBase::~CWQButtonBase() = default;

void CWQButtonBase::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPushButton::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit leftDoubleClicked();
}
