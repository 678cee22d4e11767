#pragma once

// Plugs the conversations into the shell at start-up: the hooks the shell calls for the
// web view and the chat windows, since the shell may not include this library.
namespace CWQChatSubsystem {
void install();
}
