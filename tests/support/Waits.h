// How long a test waits on the wall clock for work done on another thread or in another process
// (the in-process quote server, a socket peer, a child program, a worker) before it gives up.
// Each such wait is a safety net that turns a hang into a failure, never a measure of speed: the
// bound is far above what a sanitized build on a heavily loaded machine takes, so that a machine
// ten times slower still meets it. A test never waits this long unless something is broken.
//
// A test that needs something NOT to happen does not wait a while for it: it sends a marker
// behind it on the same ordered path (a frame on the same connection, a posted message) and
// checks once the marker has arrived.
#pragma once

#include <chrono>

namespace testsupport {

inline constexpr int kSafetyNetSeconds = 300;
inline constexpr int kSafetyNetMs = kSafetyNetSeconds * 1000;
inline constexpr std::chrono::seconds kSafetyNet{kSafetyNetSeconds};

}  // namespace testsupport
