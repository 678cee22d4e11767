#include "shell/CWQOfflineNotice.h"

#include "core/CWQNotifyCenter.h"
#include "protocol/CWQFrameCodec.h"
#include "protocol/CWQPtclBase.h"
#include "shell/CWQRegistryLink.h"

CWQOfflineNotice::CWQOfflineNotice(QWidget* parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("lblOfflineNotice"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setStyleSheet(QStringLiteral("background:#fff4e0;color:#7a4a00;padding:6px 12px;"));
    hide();
    CWQNotifyCenter* center = CWQNotifyCenter::instance();
    connect(center, &CWQNotifyCenter::notifyNetStatus, this, &CWQOfflineNotice::onNetStatus);
    connect(center, &CWQNotifyCenter::notifyUserStatus, this,
        [this](
            qulonglong uPlatId, WQ::WQUserStatus status, const QString&) { onUserStatus(uPlatId, status); });
}

QString CWQOfflineNotice::sentenceFor(const QString& reason)
{
    // The proxy's settings are on the sign-in window only: the sentence says how to get there,
    // and that the account settings' Logout gets there by closing the whole program.
    if (reason == CWQPtclBase::proxyRefusedText())
        return tr("The proxy refused the user name or password: Logout in the account settings "
                  "closes Vokara; start it again and correct them in the network settings of the "
                  "sign-in window.");
    if (reason == CWQPtclBase::noAnswerText())
        return tr(
            "The server does not answer: Vokara keeps trying; if this goes on, tell your administrator.");
    if (reason.isEmpty())
        return tr("The server cannot be reached: check the network connection; Vokara reconnects by itself.");
    // The connection's own sentence says what to do (a keyring to unlock).
    return reason;
}

void CWQOfflineNotice::onNetStatus(qulonglong uPlatId, WQ::WQNetStatus status, const QString& reason)
{
    if (uPlatId != CWQRegistryLink::currentUPlatId())
        return;
    // A connection kept on a link too slow for the server's answers says so while connected,
    // and withdraws it (an empty reason) once the link keeps pace again.
    const QString tooSlow = CWQFrameCodec::statusText(PTCL_REPLY_TOO_SLOW);
    if (status == WQ::WQNetConnected) {
        if (reason == tooSlow) {
            setText(reason);
            show();
        } else if (reason.isEmpty() && text() == tooSlow) {
            hide();
        }
        return;
    }
    // Connecting says nothing new: the last reason holds until the platform is online.
    if (status != WQ::WQNetUnconnect)
        return;
    setText(sentenceFor(reason));
    show();
}

void CWQOfflineNotice::onUserStatus(qulonglong uPlatId, WQ::WQUserStatus status)
{
    if (status == WQ::WQUserOnline && uPlatId == CWQRegistryLink::currentUPlatId())
        hide();
}
