#pragma once

// Plugs the notice pages and the notice composer into the shell and the conversations at
// start-up.
namespace CWQNoticesSubsystem {
void install();
}
