#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Opening pages and files and revealing a file, as the Windows shell offers them:
// the desktop services first, xdg-open as the fallback; a file goes to xdg-open first when
// there is one, whose answer tells whether a program took it. Programs are started with
// their arguments as a list, never through a shell command line.
class DesktopShell {
public:
    // A web page or any other address in the desktop's handler.
    static bool openUrl(const QUrl& url);
    // A local file with the program associated with its type. The verdict comes on the
    // calling thread, at once or a few seconds later: false when no program took the file.
    static void openFile(const QString& path, const std::function<void(bool opened)>& verdict);
    // Shows the file selected in the file manager; without one that can, opens its folder.
    // The verdict, as openFile's, is false when nothing showed the folder.
    static void showInFolder(const QString& path, const std::function<void(bool shown)>& verdict);
};
