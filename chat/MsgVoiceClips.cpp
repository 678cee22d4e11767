/*
 * Measures and decodes voice clips on the thread pool and hands each result back to the thread
 * this object lives on. m_running has no lock, so request must be called on that same thread.
 */
#include "chat/MsgVoiceClips.h"

#include "chat/MsgViewServices.h"

#include <QtConcurrent>

MsgVoiceClips::MsgVoiceClips(QObject* parent)
    : QObject(parent)
{
}

MsgVoiceClips* MsgVoiceClips::instance()
{
    static MsgVoiceClips* clips = new MsgVoiceClips();
    return clips;
}

void MsgVoiceClips::request(quint64 uPlatId, const QString& resId, const QString& direction, Step step)
{
    const bool decode = step == Step::Decode;
    // Each step has its own key, so a running measure does not hold back a decode of the same
    // clip.
    const QString key = resId + (decode ? QStringLiteral("|decode") : QStringLiteral("|measure"));
    if (resId.isEmpty() || m_running.contains(key))
        return;
    m_running.insert(key);
    MsgViewServices* services = MsgViewServices::instance();
    QtConcurrent::run([this, services, uPlatId, resId, direction, decode, key] {
        QVariantMap result
            = decode ? services->decryptResFile(uPlatId, resId) : services->measureVoiceClip(uPlatId, resId);
        result.insert(QStringLiteral("resId"), resId);
        result.insert(QStringLiteral("direction"), direction);
        QMetaObject::invokeMethod(
            this,
            [this, resId, result, decode, key] {
                // Removed before the signal, so a listener may request the step again.
                m_running.remove(key);
                emit clipKnown(resId, result, decode);
            },
            Qt::QueuedConnection);
    });
}
