#pragma once

#include <QString>

// The rows of heads, group pictures, pictures the user brings and a real progressive picture
// on each road that shows one (a bubble, an article, the viewer, a notice, a file to send):
// what the window thread is held, peak memory and memory kept after each, through the views'
// own roads.
void headRows(const QString& folder);
