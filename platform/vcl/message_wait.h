// A rest for a loop that has nothing to draw: it ends as soon as something is to be handled.
#pragma once

namespace korvane::vcl {

// Waits at most `milliseconds` for an event (a posted message, input, a thread's send) and
// handles what has come.
void WaitForMessages(int milliseconds);

}  // namespace korvane::vcl
