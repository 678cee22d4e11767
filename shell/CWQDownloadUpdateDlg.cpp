#include "shell/CWQDownloadUpdateDlg.h"

CWQDownloadUpdateDlg::CWQDownloadUpdateDlg(QWidget* parent)
    : QWidget(parent)
{
}
