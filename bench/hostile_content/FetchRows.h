#pragma once

// The rows of what arrives from a host that answers a fetch a message causes as a hostile or a
// slow host does: a compressed answer that inflates far past the bound, silent addresses of one
// host ahead of another host's picture, and a big picture over a slow, steady link. Each row goes
// through the program's own fetch (the installed CWQWebFetch, the rich-media pictures' road) and
// prints its figures.
void fetchRows();
