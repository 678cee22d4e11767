#pragma once

#include <QApplication>
#include <QString>

#include <functional>

namespace VkTest {

// The application of the widget tests. It keeps the deliveries running on the window thread
// (each event's receiver and the loop level it came at) and fails the test when an object is
// destroyed while a loop Qt runs was started inside a delivery to it (a drag from a text box,
// a menu's or a dialog's exec): that delivery's frames return into the freed object. This
// catches the roads that free a window directly, by its own deleteLater inside the drag's
// loop or by a model reset, however the window was made; going by CWQRetire passes.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    ~GuardedApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // What a catch does: by default a fatal message naming the freed receiver, which ends the
    // test; a test of the guard itself takes the message instead. Returns the previous one.
    using Report = std::function<void(const QString& what)>;
    static Report setReport(Report report);
};

}
