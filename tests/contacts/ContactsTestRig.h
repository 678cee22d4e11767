#pragma once

// A contacts tab made the way the program makes it (the subsystem's install and the shell's
// hook), over a platform signed in to the local server through the account module.
#include "ModuleTestClient.h"
#include "support/LocalServerFixture.h"

#include <QWidget>

#include <memory>

class CWQContactFormViewEx;

class ContactsTestRig {
public:
    // A local server with the demo organisation, or with one generated on top of it.
    explicit ContactsTestRig(int generatedMembers = 0, int generatedDepartments = 0);
    ~ContactsTestRig();

    bool start(QString* error);
    // Signs a demo account in (1 Wang, 2 Anna) as platform uPlatId and waits for its directory.
    bool signIn(quint64 uPlatId, int account, int timeoutMs = 60000);
    CWQContactFormViewEx* openTab();
    // The id of the first invitation the platform holds pending, once it holds one; 0 when none
    // came in the time.
    static quint64 waitForInvitation(quint64 uPlatId, int timeoutMs = 60000);
    // Retires the tab as a sign-out retires the main window, by deleteLater.
    void retireTab();
    LocalServerFixture& server() { return m_server; }
    ModuleTestClient::NoticeRecorder& notices() { return *m_notices; }

private:
    LocalServerFixture m_server;
    ModuleTestClient::RecordingLink m_link;
    std::unique_ptr<ModuleTestClient::NoticeRecorder> m_notices;
    std::unique_ptr<QWidget> m_tab;
};
