/*
 * Builds a banner of fixed, scaled size from its form and fills in the picture.
 */
#include "shell/widgets/CWQImageRectDlg.h"

#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "shell/widgets/CWQWidgetStyle.h"
#include "ui_CWQImageRectDlg.h"

CWQImageRectDlg::CWQImageRectDlg(QWidget* parent)
    : CWQWidget(parent)
    , m_ui(new Ui::CWQImageRectDlg)
{
    CWQWidgetStyle::initResources();
    m_ui->setupUi(this);
    setFixedSize(scaledPixels(375), scaledPixels(100));
    // setupUi() creates lblImg, so this has to come after it.
    m_ui->lblImg->setPixmap(
        CWQUtil::getPixmap(QStringLiteral(":/images/logo_update_info.png"), false, 0, 0, false));
}

CWQImageRectDlg::~CWQImageRectDlg()
{
    delete m_ui;
}
