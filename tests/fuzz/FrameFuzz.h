#pragma once

#include <QByteArray>

// One fuzz input for the frame decoders: the bytes are cut into frames as a connection
// cuts a received stream, and every frame is decoded into packets of several kinds, in
// clear and under a body key. Must never crash or hang.
namespace FrameFuzz {

// Call once before the first input: quiets the logs and points the trace at /dev/null.
void setUp();
// As a platform connection reads it: replies and pushes.
void runOne(const QByteArray& data);
// As a resource connection reads it: the replies of uploads, downloads and the session.
void runResourceOne(const QByteArray& data);

} // namespace FrameFuzz
