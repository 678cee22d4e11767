#pragma once

#include "shell/widgets/CWQWidgetServices.h"

// What the common widgets get from the controller (its file-open dialog and the screen
// capture) and from the resource module (web pictures and uploads).
class CWQShellWidgetServices : public CWQWidgetServices {
public:
    // Installs the one process-wide object, and the box that tells of files no program opens.
    static void install();

    void getOpenFilePath(QWidget* owner, int type, const QObject* context,
        std::function<void(const QString&)> chosen) override;
    void startScreenCapture() override;
    void getHttpResource(quint64 uPlatId, const QString& url) override;
    QString postResourceFile(quint64 uPlatId, const QString& filePath) override;
    bool retryPostResource(quint64 uPlatId, const QString& resId) override;
};
