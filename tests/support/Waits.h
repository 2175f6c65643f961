#pragma once

#include <functional>

// How long a test waits for the event it needs before it calls the event lost. A slow or busy
// machine (two shared cores, a sanitizer) makes events late, never missing, so a test waits for
// the event itself and only a broken build reaches these bounds. Each is many times the slowest
// time seen on such a machine; none says how fast anything should be (the benchmarks do that).
namespace waits
{
// A web view starting and its page loading and marking itself ready: the slowest seen took
// seconds under a sanitizer on two busy cores, one host's window over 16 s.
inline constexpr int pageMs = 180000;

// Anything else: a script's answer, an event or a state the page reports, an animation frame,
// the editor's tick, a child process's end, an open or close returning.
inline constexpr int eventMs = 60000;
} // namespace waits

namespace fixtures
{
// Runs the message loop until done() holds or timeoutMs pass; whether done() held. The bound is for
// failure only: whatever done() waits for comes in the end unless something is broken.
bool pumpUntil (const std::function<bool()>& done, int timeoutMs = waits::eventMs);

// Runs the message loop for this long: for giving something that must not happen the chance to,
// never in place of waiting for something that must.
void pumpFor (int ms);
} // namespace fixtures
