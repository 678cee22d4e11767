#pragma once

// Plugs the documents and favourites tab into the shell at start-up.
namespace CWQDocumentsTabSubsystem {
void install();
}
