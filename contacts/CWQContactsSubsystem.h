#pragma once

class QString;

// Plugs the contacts and organisation windows into the shell and the conversations at
// start-up: the contacts tab, the conversation list's search box and organisation switcher,
// the shared card dialog, the mini card, the invitation dialogs and the create menu's
// "add contact".
namespace CWQContactsSubsystem {
void install();
// Shows a person's full card in the shared card dialog; the own card is the editable one.
void showPersonalCard(const QString& userUniId);
}
