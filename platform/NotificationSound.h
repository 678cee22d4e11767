#pragma once

#include <QString>

// Plays a short notification sound without blocking the caller.
class NotificationSound {
public:
    // Starts the sound file (a Qt resource path is fine) once and returns at once.
    static void play(const QString& file);
};
