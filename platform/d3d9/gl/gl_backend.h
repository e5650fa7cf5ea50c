// The OpenGL backend of the Direct3D 9 device: draws through the fixed-function pipeline of an
// OpenGL 2.1 compatibility context into framebuffer objects and presents into a native window
// hosted by the device window's control.
#pragma once

#include <memory>
#include <string>

#include "platform/d3d9/backend.h"

namespace korvane::d3d9 {

// The OpenGL backend (never null; CreateDevice fails when no GL context can be made).
std::unique_ptr<Backend> MakeGlBackend();

namespace gl {
// For tests: with checking on, every backend call ends with a GL error check; errors are counted
// and the first is described.
void SetErrorChecks(bool on);
int ErrorCount();
std::string FirstError();
void ResetErrors();
}  // namespace gl

}  // namespace korvane::d3d9
