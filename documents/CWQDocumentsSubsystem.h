#pragma once

// Plugs the viewers into the shell at start-up: the picture viewer, the screen capture
// and the PDF kit's release at exit, since the shell may not include this library.
namespace CWQDocumentsSubsystem {
void install();
}
