#include "contacts/CWQSendInviteDialog.h"

#include "contacts/CWQCardStyle.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

CWQSendInviteDialog::CWQSendInviteDialog()
{
    setObjectName(QStringLiteral("CWQSendInviteDialog"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // The window is its panel: nothing of it lies outside the picture it paints.
    setFixedSize(scaledPixels(450), scaledPixels(132));
    const auto place = [](QWidget* w, const char* name, int x, int y, int width, int height, qreal points) {
        w->setObjectName(QLatin1String(name));
        w->setGeometry(scaledPixels(x), scaledPixels(y), scaledPixels(width), scaledPixels(height));
        if (points > 0)
            w->setFont(CWQCardStyle::font(points));
    };
    // The panel is the picture below its top margin, scaled over the whole window: placed at its
    // own size the window's grey showed below it, a band that grew with the UI scale.
    m_lbe_bg = new QLabel(this);
    m_lbe_bg->setObjectName(QStringLiteral("m_lbe_bg"));
    m_lbe_bg->setGeometry(rect());
    m_lbe_bg->setScaledContents(true);
    const QPixmap panel = CWQCardStyle::picture(QStringLiteral(":/images/feedback_bg_ok.png"));
    m_lbe_bg->setPixmap(panel.copy(0, panel.height() - 132, 450, 132));
    // The text column starts where its longest line ends inside the 450-wide panel, with the
    // margin the tick keeps on its left.
    m_lbe_text = new QLabel(this);
    place(m_lbe_text, "m_lbe_text", 185, 20, 245, 41, 13.5);
    QFont bold = m_lbe_text->font();
    bold.setBold(true);
    m_lbe_text->setFont(bold);
    m_lbe_text->setWordWrap(true);
    m_lbe_labelhere = new QLabel(this);
    place(m_lbe_labelhere, "m_lbe_labelhere", 185, 80, 20, 25, 10.5);
    m_btn_contactview = new QPushButton(this);
    place(m_btn_contactview, "m_btn_contactview", 195, 80, 61, 25, 10.5);
    m_le_underline = new QLabel(this);
    place(m_le_underline, "m_le_underline", 255, 80, 175, 25, 10.5);

    m_lbe_text->setText(QStringLiteral("<font color=#476294>")
        + tr("The invitation has been sent, waiting for verification") + "</font>");
    m_lbe_labelhere->setText(QStringLiteral("<font color=#858d93>") + tr("nc_here") + "</font>");
    m_btn_contactview->setText(tr("nc_contacter"));
    m_le_underline->setText(QStringLiteral("<font color=#858d93>") + tr("review detail") + "</font>");
    const QString look
        = QStringLiteral("color:rgb(71,98,148);background-color: rgb(230, 240, 255);border:none;}");
    m_btn_contactview->setStyleSheet(QStringLiteral("QPushButton{text-decoration:underline;border-radius:")
        + QString::number(4 * g_uiScale, 'g', 6) + "px;" + look + "QPushButton:hover{" + look
        + "QPushButton:pressed{" + look);
    connect(m_btn_contactview, &QPushButton::clicked, this, &CWQSendInviteDialog::onGotoNewContactView);

    m_closeTimer = new QTimer(this);
    // Three seconds, not the coarse timer's "about three".
    m_closeTimer->setTimerType(Qt::PreciseTimer);
    connect(m_closeTimer, &QTimer::timeout, this, &CWQSendInviteDialog::onStartTimer);
    m_closeTimer->start(kCloseAfterMs);
}

CWQSendInviteDialog::~CWQSendInviteDialog()
{
    delete m_closeTimer;
}

void CWQSendInviteDialog::onStartTimer()
{
    if (!m_closeTimer->isActive())
        return;
    m_closeTimer->stop();
    close();
}

void CWQSendInviteDialog::onGotoNewContactView()
{
    emit CWQNotifyCenter::instance()->notifyRefresh(CWQBuilder::instance()->getCurrentUPlatId(),
        WQNR::NOTIFY_SHOW_INVITE_DETAIL, 0, QString(),
        QVariantMap { { QStringLiteral("obj"), QStringLiteral("invite") } });
}
