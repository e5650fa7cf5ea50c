// The user's runtime folder ($XDG_RUNTIME_DIR): Qt warns at every start unless it is a private
// folder of the user, and the named mutex keeps its lock files there.
#pragma once

namespace korvane::vcl {

// Makes sure $XDG_RUNTIME_DIR names a private folder of this user (owned, mode 0700); when it
// is unset or unusable, a folder of our own is made (once per user: $TMPDIR or /tmp,
// "runtime-korvane-UID") and set, so that Qt starts without its warning. Call before the
// QApplication; it is also run before main in every program that has controls.
void EnsureRuntimeDir();

}  // namespace korvane::vcl
