#pragma once

#include <functional>

class QLineEdit;
class QWidget;

// Widgets of the contacts subsystem that the conversation list shows: its search box and the
// organisation switcher. The contacts subsystem installs them at start-up (it sits beside
// this one and may not be linked from here). Without an install the list falls back to a
// plain line edit and no switcher, and says so once in the log.
struct CWQChatListWidgets {
    struct SearchBox {
        QWidget* box = nullptr; // placed in the list column
        QLineEdit* edit = nullptr; // its text field, searched while typing
    };
    std::function<SearchBox(QWidget* parent, int height)> createSearchBox;
    // The organisation switcher, a new one for each pop-up.
    std::function<QWidget*()> createOrgSwitch;

    static CWQChatListWidgets& instance();
    static SearchBox searchBox(QWidget* parent, int height);
    static QWidget* orgSwitch();
};
