// The library's own control messages, above the platform's control-message range.
#pragma once

#include "platform/vcl/types.h"

namespace korvane::widgets {

constexpr vcl::UINT CM_SKNTRANSPARENTCHANGED = 0xB0CD, CM_SKNBACKCHANGED = 0xB0CE,
                    CM_SKNAFTERENTER = 0xB0CF, CM_SKNAFTEREXIT = 0xB0D0,
                    CM_SKNBEVELCHANGED = 0xB0D1, CM_SKNBACKREFRESH = 0xB0D4,
                    CM_SKNTHEMECHANGED = 0xB0D6;

}  // namespace korvane::widgets
