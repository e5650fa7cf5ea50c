// The visual-styles queries of the library, answered in one place: this system has no visual
// styles, so every query says "not themed" and the classic drawing paths are the ones taken.
// Code that would draw themed marks the left-out branch with a one-line comment.
#pragma once

#include <string>

#include "platform/vcl/types.h"

namespace korvane::widgets {

using HTHEME = void*;

inline bool IsThemeActive() { return false; }
inline bool IsAppThemed() { return false; }
// No theme data exists for any window class: always nullptr.
inline HTHEME OpenThemeData(vcl::HWND, const std::string&) { return nullptr; }
inline int CloseThemeData(HTHEME) { return 0; }

}  // namespace korvane::widgets
