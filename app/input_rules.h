// The rules of the main window's keyboard and mouse that both builds share: which keys the
// keyboard hook may act on while an edit box or a modal window has the keyboard, and how the
// pointer wraps at the edges of the 3D view while the right button turns the camera.
#pragma once

#include "platform/vcl/types.h"

namespace korvane::vcl {
class TCustomForm;
}

namespace korvane::app {

// What a key-down may do at this moment besides ending autoplay, which any key does (key-up
// always clears its own entry).
enum class TKeyScope {
  All,       // the whole key table
  TextEdit,  // an edit box has the keyboard: Shift, Esc and the function keys
  Help,      // the help window is open: Shift, and Esc closes it
  Modal,     // another modal window is open (a question, the promotion dialog): Shift only
};

// The scope now: the help window (may be null) when it is visible, else a shown modal form,
// else a focused text edit (an edit or memo, the skinned edit, an editable combo box).
TKeyScope KeyScopeNow(const vcl::TCustomForm* help);
bool TextEditFocused();
// Whether a key-down of `key` runs its table entry in `scope`.
bool KeyActs(TKeyScope scope, vcl::Word key);

// The wrap of a right-button drag: p in the view's client coordinates, width and height the
// view's. Near the left or right edge the pointer jumps to the other side, near the top or the
// bottom likewise; the vertical jump keeps p's X, so in a corner only the vertical one counts.
// Returns true (q the pointer's new place) when it wrapped; else q = p.
bool WrapPointer(vcl::TPoint p, int width, int height, vcl::TPoint& q);

}  // namespace korvane::app
