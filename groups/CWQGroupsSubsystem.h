#pragma once

// Plugs the groups, the member picker and the audio conferences into the shell and the
// conversations at start-up.
namespace CWQGroupsSubsystem {
void install();
}
