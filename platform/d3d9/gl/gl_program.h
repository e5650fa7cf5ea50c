// GLSL programs of effects on the GL device: compiling and linking with the device's own
// additions to the sources, uniforms, textures and vertex inputs for a draw.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/backend.h"
#include "platform/d3d9/gl/gl_api.h"
#include "platform/d3d9/gl/gl_pipeline.h"

namespace korvane::d3d9::gl {

class GlProgram : public BackendProgram {
 public:
  // Compiles and links; false with the compiler's or linker's messages.
  bool Build(const std::string& vertexSource, const std::string& fragmentSource, std::string& messages);
  // Makes the program current and sends its uniforms for a viewport of width x height pixels.
  void Use(const ProgramBinding& binding, const D3DVIEWPORT9& viewport);
  // Deletes the GL program (the owner makes its context current first).
  void Delete();

 private:
  GLuint program_ = 0;
  GLint adjust_ = -1;
  const ProgramUniform* cachedFor_ = nullptr;
  UINT cachedCount_ = 0;
  std::vector<GLint> locations_;
};

// Points the program's vertex inputs at the streams (declaration elements by usage, or the
// FVF's parts); returns the attribute bits it enabled, for DisableProgramInputs.
unsigned BindProgramInputs(const D3DVERTEXELEMENT9* elements, UINT count, DWORD fvf, const StreamSource* streams,
                           const int* streamStrides);
void DisableProgramInputs(unsigned enabled);

}  // namespace korvane::d3d9::gl
