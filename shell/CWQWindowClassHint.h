#pragma once

#include <QObject>

// Gives every window of the program, as it is shown, the X class hint that the desktop entry's
// StartupWMClass names ("vokara"): Qt names the class after the application's name, "沃卡",
// and the desktop would not match the windows to the entry.
class CWQWindowClassHint : public QObject {
    Q_OBJECT

public:
    // Once, on the application.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
