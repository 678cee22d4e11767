#pragma once

class QString;

// Plugs the contacts windows into the shell and the conversations at start-up: the shared
// card dialog, the mini card, the invitation dialogs and the create menu's "add contact".
namespace CWQContactsSubsystem {
void install();
// The compiled-in pictures of the contacts windows (install() registers them too).
void initResources();
// Shows a person's full card in the shared card dialog; the own card is the editable one.
void showPersonalCard(const QString& userUniId);
}
