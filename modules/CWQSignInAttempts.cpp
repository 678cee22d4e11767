/*
 * Tracks at most one sign-in exchange per platform by a tag, and separately the QR code last given
 * to it. begin() hands out the tag, later replies are checked against it, and finish() or
 * abandon() frees the platform for the next exchange.
 */
#include "modules/CWQSignInAttempts.h"

QString CWQSignInAttempts::begin(quint64 uPlatId)
{
    QMutexLocker lock(&m_mutex);
    if (m_current.contains(uPlatId))
        return QString();
    // One counter serves all platforms, so a late reply tagged signin:1 cannot match the exchange
    // begun afterwards as signin:2.
    const QString tag = QStringLiteral("signin:%1").arg(++m_counter);
    m_current.insert(uPlatId, tag);
    return tag;
}

bool CWQSignInAttempts::finish(quint64 uPlatId, const QString& tag)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_current.find(uPlatId);
    if (tag.isEmpty() || it == m_current.end() || it.value() != tag)
        return false;
    m_current.erase(it);
    return true;
}

bool CWQSignInAttempts::isCurrent(quint64 uPlatId, const QString& tag) const
{
    QMutexLocker lock(&m_mutex);
    // An unknown platform yields an empty string, which an empty tag would equal; hence the first
    // test.
    return !tag.isEmpty() && m_current.value(uPlatId) == tag;
}

bool CWQSignInAttempts::abandon(quint64 uPlatId)
{
    QMutexLocker lock(&m_mutex);
    return m_current.remove(uPlatId) > 0;
}

void CWQSignInAttempts::setQRCode(quint64 uPlatId, const QString& code)
{
    QMutexLocker lock(&m_mutex);
    m_qrCodes.insert(uPlatId, code);
}

QString CWQSignInAttempts::qrCode(quint64 uPlatId) const
{
    QMutexLocker lock(&m_mutex);
    return m_qrCodes.value(uPlatId);
}

QString CWQSignInAttempts::takeQRCode(quint64 uPlatId)
{
    QMutexLocker lock(&m_mutex);
    return m_qrCodes.take(uPlatId);
}
