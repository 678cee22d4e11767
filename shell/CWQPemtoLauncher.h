#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>

class QWidget;
class SiblingLauncher;

// The launch of the sibling product Pemto from the main window: one launcher process held at a
// time, started with the signed-in user's identity and the organisation's settings; a request
// while it runs brings the product's window forward instead. Lives as a child of the main window,
// so the launcher ends with it.
class CWQPemtoLauncher : public QObject {
    Q_OBJECT

public:
    // The launcher object of that main window, made on first use.
    static CWQPemtoLauncher* of(QWidget* mainWindow);
    ~CWQPemtoLauncher() override;

    // The configured launcher ("Pemto/launcherPath"; default the client's companion folder and
    // "/pemtoware/PemtoIDEManger") and the product's window title ("Pemto/windowTitle").
    static QString launcherPath();
    static QString windowTitle();
    // The six arguments of the current platform and user; userName may be empty.
    static QStringList arguments(const QString& userName);

    bool isHeld() const;

public slots:
    // Launch, or activate the running launcher.
    void launchOrActivate(const QString& userName);
    void onPemtoFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onPemtoError(QProcess::ProcessError error);

signals:
    // The outcome of a launch, for whoever waits on it.
    void launched(bool started);

private:
    explicit CWQPemtoLauncher(QWidget* mainWindow);
    void activate();
    void showMessage(const QString& text);

    SiblingLauncher* m_launcher = nullptr;
};
