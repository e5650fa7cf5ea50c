/*
 * Builds GLSL programs for shaders written to Direct3D's conventions and feeds them uniforms and
 * vertex data. Build wraps the vertex source so that its result is converted to GL's clip space,
 * compiles both stages and links them with fixed attribute locations. For a draw, Use makes the
 * program current and sends the uniforms, while BindProgramInputs points the attribute arrays at
 * the streams and returns a mask of those it enabled. That mask goes to DisableProgramInputs
 * afterwards. The input enum ties all this together: its values are attribute locations, name
 * indices and mask bits at once.
 */
#include "platform/d3d9/gl/gl_program.h"

#include <cstdint>

namespace korvane::d3d9::gl {

namespace {

// Attribute locations of the vertex inputs (backend.h lists them).
enum Input { InPosition, InNormal, InColor, InTexCoord0, InTexCoord1, InTangent, InputCount };
// Indexed by Input, so the order must match the enum; the names must match the attributes declared
// in kVertexHeader.
const char* const kInputNames[InputCount] = {"inPosition", "inNormal",    "inColor",
                                             "inTexCoord0", "inTexCoord1", "inTangent"};

// The define renames the source's main to korvaneShaderMain, which the footer's own main calls
// before adjusting gl_Position. The footer has to undefine it first, or its main would be renamed
// as well.
const char kVertexHeader[] =
    "#version 120\n"
    "attribute vec3 inPosition;\n"
    "attribute vec3 inNormal;\n"
    "attribute vec4 inColor;\n"
    "attribute vec2 inTexCoord0;\n"
    "attribute vec2 inTexCoord1;\n"
    "attribute vec4 inTangent;\n"
    "uniform vec2 korvaneClipAdjust;\n"
    "#define main korvaneShaderMain\n"
    "#line 0\n";  // GLSL 1.20 numbers the line after "#line n" as n + 1
// Direct3D clip z runs from 0 to w, GL's from -w to w; rows are stored top-down (y negated) and
// pixel centres sit half a pixel right and down, as the fixed function does it.
const char kVertexFooter[] =
    "\n#undef main\n"
    "void main() {\n"
    "  korvaneShaderMain();\n"
    "  vec4 p = gl_Position;\n"
    "  gl_Position = vec4(p.x + p.w * korvaneClipAdjust.x, -p.y + p.w * korvaneClipAdjust.y,\n"
    "                     2.0 * p.z - p.w, p.w);\n"
    "}\n";
const char kFragmentHeader[] = "#version 120\n#line 0\n";

std::string InfoLog(GLuint object, bool program) {
  GLint length = 0;
  if (program) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // The length GL reports includes the terminating null, which is trimmed below along with
  // trailing newlines.
  std::string text(std::size_t(length > 0 ? length : 0), '\0');
  if (length > 0) {
    if (program) glGetProgramInfoLog(object, length, nullptr, text.data());
    else glGetShaderInfoLog(object, length, nullptr, text.data());
  }
  while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.pop_back();
  return text;
}

// Returns the shader, which the caller must delete, or 0 after appending the log to messages.
GLuint Compile(GLenum kind, const std::string& source, std::string& messages) {
  GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    messages += (kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + InfoLog(shader, false) + "\n";
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

void GlProgram::Delete() {
  if (program_) glDeleteProgram(program_);
  program_ = 0;
}

// Both stages are compiled before either is checked, so messages can report errors from both. On
// failure it returns false and leaves no shader or new program behind.
bool GlProgram::Build(const std::string& vertexSource, const std::string& fragmentSource, std::string& messages) {
  messages.clear();
  GLuint vs = Compile(GL_VERTEX_SHADER, kVertexHeader + vertexSource + kVertexFooter, messages);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentHeader + fragmentSource, messages);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  // Locations take effect only at link time, so they are bound before glLinkProgram.
  for (int i = 0; i < InputCount; ++i) glBindAttribLocation(program_, GLuint(i), kInputNames[i]);
  glLinkProgram(program_);
  // GL keeps an attached shader alive until its program is deleted, so these calls only give up
  // our hold on them.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    messages += "link: " + InfoLog(program_, true) + "\n";
    glDeleteProgram(program_);
    program_ = 0;
    return false;
  }
  adjust_ = glGetUniformLocation(program_, "korvaneClipAdjust");
  return true;
}

void GlProgram::Use(const ProgramBinding& b, const D3DVIEWPORT9& vp) {
  // The glUniform calls below write to the current program, so this comes first.
  glUseProgram(program_);
  // Locations are looked up again only when the array's address or count changes, so a reused
  // array must keep its names in the same order. The values are sent on every call.
  if (cachedFor_ != b.uniforms || cachedCount_ != b.uniformCount) {
    locations_.assign(b.uniformCount, -1);
    for (UINT i = 0; i < b.uniformCount; ++i)
      if (b.uniforms[i].name) locations_[i] = glGetUniformLocation(program_, b.uniforms[i].name);
    cachedFor_ = b.uniforms;
    cachedCount_ = b.uniformCount;
  }
  // Clip space is 2 units wide after the division by w, so half a pixel is 1 / width: 0.00125 for
  // 800 pixels. The footer multiplies by p.w to cancel that division. A zero size gives no shift.
  if (adjust_ >= 0)
    glUniform2f(adjust_, vp.Width ? 1.0f / float(vp.Width) : 0.0f, vp.Height ? 1.0f / float(vp.Height) : 0.0f);
  for (UINT i = 0; i < b.uniformCount; ++i) {
    GLint at = locations_[i];
    // Skips uniforms without a name and those GL does not know, such as ones the linker removed as
    // unused.
    if (at < 0) continue;
    const ProgramUniform& u = b.uniforms[i];
    switch (u.type) {
      case ProgramUniform::Matrix:
        // Direct3D's rows become GLSL's columns: M * v in GLSL is v * M in Direct3D.
        glUniformMatrix4fv(at, 1, GL_FALSE, u.floats);
        break;
      case ProgramUniform::Float:
        switch (u.components) {
          case 1: glUniform1fv(at, 1, u.floats); break;
          case 2: glUniform2fv(at, 1, u.floats); break;
          case 3: glUniform3fv(at, 1, u.floats); break;
          default: glUniform4fv(at, 1, u.floats); break;
        }
        break;
      case ProgramUniform::Int:
        switch (u.components) {
          case 1: glUniform1iv(at, 1, u.ints); break;
          case 2: glUniform2iv(at, 1, u.ints); break;
          case 3: glUniform3iv(at, 1, u.ints); break;
          default: glUniform4iv(at, 1, u.ints); break;
        }
        break;
    }
  }
}

// Fills one Element per input, from the declaration if there is one and otherwise from the FVF,
// then hands them to GL. Bit i of the result means that attribute array i was enabled.
// GL_ARRAY_BUFFER is left on whichever buffer was bound last.
unsigned BindProgramInputs(const D3DVERTEXELEMENT9* elements, UINT count, DWORD fvf, const StreamSource* streams,
                           const int* streamStrides) {
  struct Element {
    int stream = -1, offset = 0, size = 0;
    GLenum type = GL_FLOAT;
    bool normalized = false;
  } inputs[InputCount];
  if (elements) {
    // Stream 0xFF marks the declaration's end element.
    for (UINT i = 0; i < count && elements[i].Stream != 0xFF; ++i) {
      const D3DVERTEXELEMENT9& e = elements[i];
      int input = -1;
      switch (e.Usage) {
        case D3DDECLUSAGE_POSITION: input = e.UsageIndex == 0 ? InPosition : -1; break;
        case D3DDECLUSAGE_NORMAL: input = e.UsageIndex == 0 ? InNormal : -1; break;
        case D3DDECLUSAGE_COLOR: input = e.UsageIndex == 0 ? InColor : -1; break;
        case D3DDECLUSAGE_TEXCOORD: input = e.UsageIndex == 0 ? InTexCoord0 : e.UsageIndex == 1 ? InTexCoord1 : -1; break;
        case D3DDECLUSAGE_TANGENT: input = e.UsageIndex == 0 ? InTangent : -1; break;
        default: break;
      }
      if (input < 0 || e.Stream >= 4) continue;
      Element& in = inputs[input];
      in.stream = e.Stream;
      in.offset = e.Offset;
      switch (e.Type) {
        case D3DDECLTYPE_FLOAT1: in.size = 1; break;
        case D3DDECLTYPE_FLOAT2: in.size = 2; break;
        case D3DDECLTYPE_FLOAT3: in.size = 3; break;
        case D3DDECLTYPE_FLOAT4: in.size = 4; break;
        // A D3DCOLOR lies in memory as blue, green, red, alpha. GL_BGRA in place of a size
        // restores the order, and GL requires normalized values with it, so 255 becomes 1.0.
        case D3DDECLTYPE_D3DCOLOR:
          in.size = GL_BGRA;
          in.type = GL_UNSIGNED_BYTE;
          in.normalized = true;
          break;
        default: in.stream = -1; break;  // types effects here do not use
      }
    }
  } else {
    VertexLayout l;
    // Pretransformed vertices are already in screen space, so no program inputs are set up for
    // them.
    if (!LayoutFromFVF(fvf, l) || l.pretransformed) return 0;
    // An FVF describes a single stream, hence stream 0 throughout; the type stays GL_FLOAT unless
    // given.
    inputs[InPosition] = {0, l.position, 3};
    if (l.normal >= 0) inputs[InNormal] = {0, l.normal, 3};
    if (l.diffuse >= 0) inputs[InColor] = {0, l.diffuse, GL_BGRA, GL_UNSIGNED_BYTE, true};
    for (int set = 0; set < 2; ++set)
      if (l.texcoord[set] >= 0) inputs[InTexCoord0 + set] = {0, l.texcoord[set], l.texcoordSize[set]};
  }
  unsigned enabled = 0;
  for (int i = 0; i < InputCount; ++i) {
    const Element& in = inputs[i];
    // An absent input gets a constant instead of an array: opaque white for the colour, (0, 0, 0,
    // 1) for the rest.
    if (in.stream < 0) {
      if (i == InColor) glVertexAttrib4f(GLuint(i), 1.0f, 1.0f, 1.0f, 1.0f);
      else glVertexAttrib4f(GLuint(i), 0.0f, 0.0f, 0.0f, 1.0f);
      continue;
    }
    const StreamSource& src = streams[in.stream];
    // Bound even when it is 0, because glVertexAttribPointer takes its pointer as an offset into
    // whatever buffer is bound. With a buffer, a stream offset of 96 and an element offset of 12
    // give 108; without one, the same sum is added to the client address.
    glBindBuffer(GL_ARRAY_BUFFER, src.buffer);
    std::size_t at = src.offset + std::size_t(in.offset);
    const void* pointer = src.buffer ? reinterpret_cast<const void*>(at) : static_cast<const void*>(src.data + at);
    if (!src.buffer && !src.data) continue;
    glVertexAttribPointer(GLuint(i), in.size, in.type, in.normalized ? GL_TRUE : GL_FALSE, streamStrides[in.stream], pointer);
    glEnableVertexAttribArray(GLuint(i));
    enabled |= 1u << i;
  }
  return enabled;
}

// Takes the mask from BindProgramInputs; arrays left enabled would still be read by later draws.
void DisableProgramInputs(unsigned enabled) {
  for (int i = 0; i < InputCount; ++i)
    if (enabled & (1u << i)) glDisableVertexAttribArray(GLuint(i));
}

}  // namespace korvane::d3d9::gl
