/*
 * Sets one widget attribute once the base has built the frame.
 */
#include "shell/widgets/CWQMovedDialog.h"

CWQMovedDialog::CWQMovedDialog(QWidget* parent)
    : CWQMovedDialogWin(parent)
{
    setAttribute(Qt::WA_AlwaysShowToolTips);
}
