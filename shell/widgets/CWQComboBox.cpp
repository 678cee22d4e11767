/*
 * Lets the list close first, then drops the focus.
 */
#include "shell/widgets/CWQComboBox.h"

CWQComboBox::CWQComboBox(QWidget* parent)
    : QComboBox(parent)
{
}

CWQComboBox::~CWQComboBox() = default;

void CWQComboBox::hidePopup()
{
    QComboBox::hidePopup();
    clearFocus();
}
