#include "platform/NotificationSound.h"

#include <QSound>

void NotificationSound::play(const QString& file)
{
    QSound::play(file);
}
