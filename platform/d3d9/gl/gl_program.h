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

// Sources that test VERTEX_NORMALS (#ifdef) are linked twice: with it defined, for vertices that
// carry normals, and without. Each draw takes the one its vertices call for, so a shader's
// fallback for missing normals costs nothing on vertices that have them (a branch would, since
// the renderer computes both sides of it for every pixel).
class GlProgram : public BackendProgram {
 public:
  // Compiles and links; false with the compiler's or linker's messages.
  bool Build(const std::string& vertexSource, const std::string& fragmentSource, std::string& messages);
  // Makes the program current and sends its uniforms for the viewport; `inputs` are the vertex
  // inputs BindProgramInputs enabled for the draw (they choose the variant).
  void Use(const ProgramBinding& binding, const D3DVIEWPORT9& viewport, unsigned inputs);
  // Deletes the GL programs (the owner makes its context current first).
  void Delete();

 private:
  struct Linked {
    GLuint program = 0;
    GLint adjust = -1;
    const ProgramUniform* cachedFor = nullptr;
    UINT cachedCount = 0;
    std::vector<GLint> locations;
  };
  bool Link(Linked& linked, const std::string& vertexSource, const std::string& fragmentSource, bool vertexNormals,
            std::string& messages);
  Linked plain_;    // the only one, or the one for vertices without normals
  Linked normals_;  // for vertices with normals, when the sources test VERTEX_NORMALS
};

// Points the program's vertex inputs at the streams (declaration elements by usage, or the
// FVF's parts); returns the attribute bits it enabled, for DisableProgramInputs.
unsigned BindProgramInputs(const D3DVERTEXELEMENT9* elements, UINT count, DWORD fvf, const StreamSource* streams,
                           const int* streamStrides);
void DisableProgramInputs(unsigned enabled);

}  // namespace korvane::d3d9::gl
