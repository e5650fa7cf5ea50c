// The system's own pictures: the message-box icons and the check-box and radio-button cells of
// DrawFrameControl,
// read from the program's resources (Resources/, made by the asset generator).
#pragma once

#include "platform/vcl/graphics.h"
#include "platform/vcl/types.h"

namespace korvane::vcl {

// The standard icons of message boxes.
constexpr int IDI_HAND = 32513, IDI_QUESTION = 32514, IDI_EXCLAMATION = 32515, IDI_ASTERISK = 32516;
// A system icon by number (32 x 32, transparent around the sign). The icon is shared and lives as
// long as the program; null for other numbers or when the picture is missing. Instance is
// always null (no program icons are loaded this way).
TIcon* LoadIcon(void* Instance, int Name);

// DrawFrameControl's buttons: check-box cells (DFCS_BUTTONCHECK, three-state with
// DFCS_BUTTON3STATE) and radio-button cells (DFCS_BUTTONRADIO), checked, inactive, flat. The
// classic 13 x 13 cells are stretched nearest-pixel to the rectangle; a radio cell is round and
// leaves the pixels around it as they were.
constexpr UINT DFC_BUTTON = 4, DFCS_BUTTONCHECK = 0x0000, DFCS_BUTTONRADIO = 0x0004,
               DFCS_BUTTON3STATE = 0x0008, DFCS_INACTIVE = 0x0100, DFCS_PUSHED = 0x0200,
               DFCS_CHECKED = 0x0400, DFCS_FLAT = 0x4000;

namespace detail {
// DrawFrameControl's check-box cells; false when the state is not a check box or the picture
// is missing.
bool DrawCheckCell(HDC dc, const TRect& r, UINT state);
// DrawFrameControl's radio-button cells; false when the picture is missing.
bool DrawRadioCell(HDC dc, const TRect& r, UINT state);
}  // namespace detail

}  // namespace korvane::vcl
