#pragma once

#include "core/CWQSeam.h"

#include <QString>

#include <functional>

class QWidget;

// What the common widgets ask of the controller and the resource module, which sit
// above this library; the shell installs its implementation.
class CWQWidgetServices : public CWQSeam<CWQWidgetServices> {
public:
    virtual ~CWQWidgetServices() = default;

    // The controller's one-file open dialog; type 1 offers pictures. Returns at once;
    // `chosen` runs with the file's URL while `context` lives, and not on cancel.
    virtual void getOpenFilePath(
        QWidget* owner, int type, const QObject* context, std::function<void(const QString&)> chosen)
        = 0;
    // Starts a screen capture, as the capture hot key does.
    virtual void startScreenCapture() = 0;
    // Downloads a web picture into its cache file; reported through notifyResource
    // with the URL as resource id.
    virtual void getHttpResource(quint64 uPlatId, const QString& url) = 0;
    // Uploads a local file as a new resource without progress notifications; the
    // resource id, empty when no resource record could be made for the file.
    virtual QString postResourceFile(quint64 uPlatId, const QString& filePath) = 0;
    // Posts a resource again without progress notifications; false when the module
    // has no record of it.
    virtual bool retryPostResource(quint64 uPlatId, const QString& resId) = 0;
};

template <> CWQSeamSlot CWQSeam<CWQWidgetServices>::s_slot;
