#pragma once

#include <QByteArray>

// One fuzz input for the frame decoder: the bytes are cut into frames as the
// connection cuts a received stream, and every frame is decoded into packets of
// several kinds, in clear and under a body key. Must never crash or hang.
namespace FrameFuzz {

// Call once before the first input: quiets the logs and points the trace at /dev/null.
void setUp();
void runOne(const QByteArray& data);

} // namespace FrameFuzz
