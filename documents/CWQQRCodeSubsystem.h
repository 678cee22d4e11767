#pragma once

// Plugs the QR sign-in's code widget into the shell. The sign-in window makes it, so the program
// installs it before that window, apart from the other viewers (CWQDocumentsSubsystem).
namespace CWQQRCodeSubsystem {
void install();
}
