/*
 * Lets the user type a feedback text and submits it through the settings module. openFor shows the
 * one dialog, whose Send button is enabled only while the text holds more than white space.
 * Sending first checks the module, the platform and the connection; if one is missing, the user is
 * told and the dialog stays open with its text. Otherwise the text is submitted and the dialog
 * closes at once. The reply comes later as a notification, handled by a process-wide listener that
 * does not depend on the dialog.
 */
#include "shell/CWQFeedBackWidget.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqSysSettings.h"
#include "shell/CWQSettingsStyle.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQWidget.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

namespace {

QFont pointFont(double points)
{
    QFont font;
    font.setPointSizeF(points);
    return font;
}

void showMessage(const QString& text)
{
    CWQAsk::inform(nullptr, text, qApp);
}

// The answer of a sent feedback arrives after its dialog has gone; the user is told it anyway.
void watchReplies()
{
    // The guard keeps the listener single. Without it each sending would add a connection, and
    // after three sendings one reply would show three boxes. With qApp as its context the
    // connection outlasts the dialogs.
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    QObject::connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, qApp,
        [](qulonglong, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc, const QVariantMap&) {
            if (type != WQNR::NOTIFY_REFRESH_SUBMITFEEDBACK)
                return;
            // A status of 0 counts as success; other values show the description that came with
            // the reply.
            showMessage(statCode == 0
                    ? CWQFeedBackWidget::tr("The feedback has been sent. Thank you!")
                    : CWQFeedBackWidget::tr("The feedback could not be sent: %1").arg(statDesc));
        });
}

} // namespace

CWQFeedBackWidget::CWQFeedBackWidget(QWidget* parent)
    : CWQMovedDialog(parent)
{
    setObjectName(QStringLiteral("CWQFeedBackWidget"));
    CWQSettingsStyle::apply(this);
    // The title bar is hidden, but the window manager names the window by its title.
    setWindowTitle(tr("Feed back"));
    setFixedSize(scaledPixels(380), scaledPixels(200));
    auto* vlMain = new QVBoxLayout(m_frameWidget);
    vlMain->setObjectName(QStringLiteral("vlMain"));
    vlMain->setSpacing(0);
    vlMain->setContentsMargins(scaledPixels(22), 0, scaledPixels(22), 0);
    vlMain->insertWidget(0, m_lblTitle);
    vlMain->addSpacing(scaledPixels(14));
    auto* horizontalLayout = new QHBoxLayout;
    lblFeed = new QLabel(m_frameWidget);
    lblFeed->setObjectName(QStringLiteral("lblFeed"));
    lblFeed->setFont(pointFont(10.5));
    horizontalLayout->addWidget(lblFeed);
    horizontalLayout->addStretch();
    vlMain->addLayout(horizontalLayout);
    vlMain->addSpacing(scaledPixels(6));
    textEdit = new QTextEdit(m_frameWidget);
    textEdit->setObjectName(QStringLiteral("textEdit"));
    textEdit->setAcceptRichText(false);
    // Before scaling, the fixed heights take 14 + 6 + 110 + 26 + 10 = 166 of the dialog's 200,
    // leaving 34 for the label and the stretch.
    textEdit->setFixedHeight(scaledPixels(110));
    textEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    vlMain->addWidget(textEdit);
    vlMain->addStretch();
    auto* horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->addStretch();
    auto makeButton = [this](const char* name) {
        auto* button = new QPushButton(m_frameWidget);
        button->setObjectName(QLatin1String(name));
        button->setFixedSize(scaledPixels(80), scaledPixels(26));
        button->setFont(pointFont(10.5));
        // Keeps the button from becoming a dialog's automatic default for the Enter key.
        button->setAutoDefault(false);
        return button;
    };
    btnFeedBackSend = makeButton("btnFeedBackSend");
    btnFeedCancel = makeButton("btnFeedCancel");
    horizontalLayout_2->addWidget(btnFeedBackSend);
    horizontalLayout_2->addSpacing(scaledPixels(20));
    horizontalLayout_2->addWidget(btnFeedCancel);
    vlMain->addLayout(horizontalLayout_2);
    vlMain->addSpacing(scaledPixels(10));
    m_frameWidget->raise();
    m_frameWidget->setObjectName(QStringLiteral("CWQFeedBackWidgetBg"));
    m_lblTitle->setText(QString());
    m_lblTitle->hide();
    // An untouched editor emits no textChanged, so the button has to start disabled here.
    btnFeedBackSend->setEnabled(false);
    lblFeed->setText(tr("Feed back"));
    btnFeedBackSend->setText(tr("Send"));
    btnFeedCancel->setText(tr("Cancel"));
    // Connects the on_..._... slots by object name, so it must come after the children are created
    // and named. Renaming textEdit, btnFeedBackSend or btnFeedCancel without its slot breaks the
    // connection, and the compiler does not notice.
    QMetaObject::connectSlotsByName(this);
}

CWQFeedBackWidget::~CWQFeedBackWidget() = default;

CWQFeedBackWidget* CWQFeedBackWidget::openFor(QWidget* mainWindow)
{
    // The QPointer turns null when the closed dialog is deleted, so the next call makes an empty
    // one. While a dialog is open it is shown again with its text, and mainWindow is then ignored.
    static QPointer<CWQFeedBackWidget> dialog;
    if (!dialog) {
        dialog = new CWQFeedBackWidget(mainWindow);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    dialog->showNormal();
    dialog->raise();
    return dialog;
}

void CWQFeedBackWidget::on_textEdit_textChanged()
{
    btnFeedBackSend->setEnabled(!textEdit->toPlainText().trimmed().isEmpty());
}

void CWQFeedBackWidget::on_btnFeedBackSend_clicked()
{
    const QString content = textEdit->toPlainText().trimmed();
    if (content.isEmpty())
        return;
    CWQBuilder* builder = CWQBuilder::instance();
    auto* module = builder->module<CWQModuleReqSysSettings>();
    const quint64 uPlatId = builder->getCurrentUPlatId();
    if (!module || !builder->getUniPlatManager(uPlatId)
        || builder->getNetStatus(uPlatId) != WQ::WQNetConnected) {
        showMessage(tr("The feedback cannot be sent now: there is no connection to the server. "
                       "Please try again later."));
        return;
    }
    // The listener is in place before the request goes out, so that even a quick reply finds it.
    watchReplies();
    module->submitFeedback(
        CWQSettingsGlobal::instance()->getLoginMobile(), builder->getCurrentUserUniId(), content);
    // With the WA_DeleteOnClose that openFor sets, closing also discards the dialog; the content
    // has already been handed over by then.
    close();
}

void CWQFeedBackWidget::on_btnFeedCancel_clicked()
{
    close();
}
