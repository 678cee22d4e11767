#pragma once

#include <QString>

// The rows of heads, group pictures and pictures the user brings: what the window thread is
// held, peak memory and memory kept after each, through the views' own roads.
void headRows(const QString& folder);
