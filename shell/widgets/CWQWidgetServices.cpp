/*
 * Supplies the logging category and the fallback answers for the widget services. Each fallback
 * returns a value that callers already treat as "nothing happened".
 */
#include "shell/widgets/CWQWidgetServices.h"

Q_LOGGING_CATEGORY(lcWidgets, "vokara.widgets")

namespace {

// Answers while the shell is not installed: nothing opened, captured or transferred.
class Unwired : public CWQWidgetServices {
public:
    // The callback is dropped without being run, just as on cancel.
    void getOpenFilePath(QWidget*, int, const QObject*, std::function<void(const QString&)>) override { }
    void startScreenCapture() override { }
    void getHttpResource(quint64, const QString&) override { }
    // The empty id makes the photo widget stop before it disables its button.
    QString postResourceFile(quint64, const QString&) override { return QString(); }
    bool retryPostResource(quint64, const QString&) override { return false; }
};

} // namespace

template <>
CWQSeamSlot CWQSeam<CWQWidgetServices>::s_slot { "CWQWidgetServices", lcWidgets,
    &cwqSeamFallback<CWQWidgetServices, Unwired> };
static const CWQSeamList listed(CWQWidgetServices::s_slot);
