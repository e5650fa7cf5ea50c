// The whole GUI layer in one include.
#pragma once

#include "platform/vcl/types.h"
#include "platform/vcl/sysutils.h"
#include "platform/vcl/classes.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/clipbrd.h"
#include "platform/vcl/caret.h"
#include "platform/vcl/oem.h"
#include "platform/vcl/tool_window.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/imglist.h"
#include "platform/vcl/actnlist.h"
