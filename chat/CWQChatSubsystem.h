#pragma once

// Plugs the conversations into the layers below: the services the chat pane, the message
// views and the conversation list use, and the shell hooks of the web view, the chat tab and
// the windows the shell opens in it. Called once, by the program's wiring.
namespace CWQChatSubsystem {
void install();
}
