/*
 * Shows a code picture in a label that fills a fixed square, with a logo label centred on top. A
 * placeholder stands there until setQRCode first succeeds, which is also when the logo appears. A
 * left press and release inside the square emit logoClicked; the widget does not renew the code
 * itself.
 */
#include "documents/CWQQRCodeWidget.h"

#include "core/CWQCommonCompress.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

CWQQRCodeWidget::CWQQRCodeWidget(QWidget* parent)
    : CWQWidget(parent)
    , m_codeLabel(new QLabel(this))
    , m_codeSize(scaledPixels(230))
    , m_logoSize(scaledPixels(34))
{
    setFixedSize(m_codeSize, m_codeSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_codeLabel);
    m_codeLabel->setScaledContents(true);
    QPixmap placeholder = CWQUtil::getPixmap(QStringLiteral(":/images/logo_qrcode.png"), false, 0, 0, false);
    placeholder.setDevicePixelRatio(CWQSettingsGlobal::instance()->pixelRatio());
    m_codeLabel->setPixmap(placeholder);

    m_logoLabel = new QLabel(m_codeLabel);
    // Centres the logo: with sizes of 230 and 34 it sits at 98, 98 within the code label.
    const int at = (m_codeSize - m_logoSize) / 2;
    m_logoLabel->setGeometry(at, at, m_logoSize, m_logoSize);
    m_logoLabel->setScaledContents(true);
    m_logoLabel->setPixmap(
        CWQUtil::getPixmap(QStringLiteral(":/images/logo_qrcode_center.png"), false, 0, 0, false));
    m_logoLabel->hide();
}

CWQQRCodeWidget::~CWQQRCodeWidget() = default;

void CWQQRCodeWidget::setQRCode(const QString& text)
{
    QPixmap code = CWQCommon::createQRCodePixmap(text, m_codeSize);
    if (code.isNull())
        return;
    m_logoLabel->show();
    m_logoLabel->raise();
    code.setDevicePixelRatio(CWQSettingsGlobal::instance()->pixelRatio());
    m_codeLabel->setPixmap(code);
}

void CWQQRCodeWidget::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press is what brings the release here.
    event->setAccepted(event->button() == Qt::LeftButton && rect().contains(event->pos()));
}

void CWQQRCodeWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // The release arrives even when the pointer was dragged off after the press, so letting go
    // outside cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos())) {
        event->accept();
        emit logoClicked();
        return;
    }
    event->ignore();
}
