// Caption-bar metrics: the caption bar of a window and the part of it where its text may go,
// in window coordinates, from the window's styles and the fixed system metrics.
#pragma once

#include <cstdint>

#include "platform/vcl/types.h"

namespace korvane::widgets {

// Whether the new-style (Windows 95 and later) caption look applies; always on here, kept as a
// switch so the older look stays reachable.
extern bool SknNewStyleControls;

// Caption flags, in and out of SknGetCaptionRects.
constexpr std::uint16_t cfTextEnd = 0x01,      // in: the caption ends where the text ends
    cfOwnerDraw = 0x02,                        // in: the caption starts at the text's left edge
    cfSmallCaption = 0x04,                     // out: a tool window's small caption
    cfIcon = 0x08,                             // out: a system-menu icon left of the text
    cfMinimized = 0x10,                        // out: the window is minimised
    cfForceIcon = 0x20;                        // in: treat the window as having an icon

int SknCaptionButtonWidth();
int SknCaptionHeight();
int SknDialogFrameWidth();
int SknDialogFrameHeight();
int SknBorderWidth();
int SknBorderHeight();
int SknFrameWidth();
int SknFrameHeight();
int SknSmallCaptionHeight();
int SknSmallCaptionButtonWidth();
int SknSmallIconWidth();

void SknGetCaptionRects(vcl::HWND Wnd, vcl::TRect& CaptionRect, vcl::TRect& TextRect,
                        std::uint16_t& Flags);
// The text step of the former; does nothing for a handle that is no visible window.
void SknGetCaptionTextRect(vcl::HWND Wnd, const vcl::TRect& CaptionRect, vcl::DWORD Style,
                           vcl::TRect& TextRect, std::uint16_t& Flags, vcl::DWORD ExStyle);

}  // namespace korvane::widgets
