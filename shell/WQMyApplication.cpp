/*
 * Hands the command line to QApplication, which keeps argc by reference.
 */
#include "shell/WQMyApplication.h"

WQMyApplication::WQMyApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}
