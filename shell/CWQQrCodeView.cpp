/*
 * Shows a QR code in a fixed square label, swapping the placeholder for the drawn code and then
 * uncovering the logo, and reports left clicks through logoClicked.
 */
#include "shell/CWQQrCodeView.h"

#include "core/CWQCommonCompress.h"
#include "core/CWQSettingsGlobal.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace {
qreal screenRatio()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}
} // namespace

CWQQrCodeView::CWQQrCodeView(QWidget* parent)
    : QLabel(parent)
{
    const int side = scaledPixels(230);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(side, side);
    setScaledContents(true);
    QPixmap placeholder(QStringLiteral(":/images/logo_qrcode.png"));
    placeholder.setDevicePixelRatio(screenRatio());
    setPixmap(placeholder);

    m_centreLogo = new QLabel(this);
    const int logoSide = scaledPixels(34);
    m_centreLogo->setFixedSize(logoSide, logoSide);
    m_centreLogo->setScaledContents(true);
    m_centreLogo->setPixmap(QPixmap(QStringLiteral(":/images/logo_qrcode_center.png")));
    // Centres the logo: with unscaled sizes of 230 and 34 it sits (230 - 34) / 2 = 98 from the
    // left and the top.
    m_centreLogo->move((side - logoSide) / 2, (side - logoSide) / 2);
    m_centreLogo->hide();
}

void CWQQrCodeView::setQRCode(const QString& text)
{
    QPixmap code = CWQCommon::createQRCodePixmap(text, width());
    // Returning here keeps the picture shown so far, be it the placeholder or an earlier code.
    if (code.isNull())
        return;
    code.setDevicePixelRatio(screenRatio());
    setPixmap(code);
    m_hasCode = true;
    m_centreLogo->show();
    m_centreLogo->raise();
}

void CWQQrCodeView::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the square does not count, so a press can be cancelled by dragging away.
    if (event->button() != Qt::LeftButton || !rect().contains(event->pos())) {
        event->ignore();
        return;
    }
    event->accept();
    emit logoClicked();
}
