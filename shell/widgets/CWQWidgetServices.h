#pragma once

#include <QString>

class QWidget;

// What the common widgets ask of the controller and the resource module, which sit
// above this library: the controller installs an implementation at start-up. Until
// then nothing is opened, captured or transferred.
class CWQWidgetServices {
public:
    virtual ~CWQWidgetServices() = default;

    // The installed services, or built-in ones that do nothing.
    static CWQWidgetServices* instance();
    // Installs the services (nullptr restores the built-in ones). Not owned.
    static void install(CWQWidgetServices* services);

    // The controller's one-file open dialog; type 1 offers pictures. Empty when cancelled.
    virtual QString getOpenFilePath(QWidget* owner, int type);
    // Starts a screen capture, as the capture hot key does.
    virtual void startScreenCapture() { }
    // Downloads a web picture into its cache file; reported through notifyResource
    // with the URL as resource id.
    virtual void getHttpResource(quint64 uPlatId, const QString& url);
    // Uploads a local file as a new resource without progress notifications; the
    // resource id, empty when no resource record could be made for the file.
    virtual QString postResourceFile(quint64 uPlatId, const QString& filePath);
    // Posts a resource again without progress notifications; false when the module
    // has no record of it.
    virtual bool retryPostResource(quint64 uPlatId, const QString& resId);
};
