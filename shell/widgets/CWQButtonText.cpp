/*
 * Only passes the parent on; everything else is QPushButton's own behaviour.
 */
#include "shell/widgets/CWQButtonText.h"

CWQButtonText::CWQButtonText(QWidget* parent)
    : QPushButton(parent)
{
}

CWQButtonText::~CWQButtonText() = default;
