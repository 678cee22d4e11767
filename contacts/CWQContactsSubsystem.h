#pragma once

// The contacts and organisation subsystem's wiring: the contacts tab of the main window and
// the widgets the conversation list shows (search box, organisation switcher).
namespace CWQContactsSubsystem {
void install();
}
