#pragma once

#include <QApplication>

// The client's application object: one per process, made by main on its stack.
class WQMyApplication : public QApplication {
    Q_OBJECT

public:
    WQMyApplication(int& argc, char** argv);
};
