/*
 * Translates a block of Direct3D fixed-function state into OpenGL calls and points GL's vertex
 * arrays at the caller's streams. Apply compares each group of state with the copy last sent and
 * sends what differs; while valid_ is false it sends the full set. The steps share that copy, so
 * their order matters, and BindVertices relies on the unit count that ApplyStages leaves. The
 * picture is kept with its rows top-down, which the projection, culling, stencil faces and scissor
 * depend on. Init must run first, with the GL context current.
 */
#include "platform/d3d9/gl/gl_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/gl/gl_tables.h"

namespace korvane::d3d9::gl {

namespace {

// Direct3D passes float states as the bits of a DWORD, so the bits are copied and not converted:
// 0x3F800000 gives 1.0.
float AsFloat(DWORD v) {
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

// Row-vector product a * b.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r;
  // With row vectors the left matrix applies first: Multiply(world, view) takes a point through
  // world and then through view.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

// Compares bits, not values: 0.0 and -0.0 count as different, which costs no more than a needless
// resend.
bool Same(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

// D3DCOLOR 0xAARRGGBB as GL's RGBA floats.
void ColorFloats(DWORD c, float out[4]) {
  // For example 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128 / 255, about 0.502.
  out[0] = float((c >> 16) & 0xFF) / 255.0f;
  out[1] = float((c >> 8) & 0xFF) / 255.0f;
  out[2] = float(c & 0xFF) / 255.0f;
  out[3] = float((c >> 24) & 0xFF) / 255.0f;
}

void SetEnabled(GLenum cap, bool on) {
  if (on) glEnable(cap);
  else glDisable(cap);
}

// The mask strips the complement and alpha-replicate flags, which ArgOperand handles. On unit 0
// GL_PREVIOUS is the primary colour, just as CURRENT is the diffuse colour in Direct3D's first
// stage.
GLenum ArgSource(DWORD arg) {
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_CURRENT: return GL_PREVIOUS;
    case D3DTA_TEXTURE: return GL_TEXTURE;
    case D3DTA_TFACTOR: return GL_CONSTANT;
    case D3DTA_TEMP: return GL_PREVIOUS;     // no temporary register in the combiners
    default: return GL_PRIMARY_COLOR;        // DIFFUSE, SPECULAR (approximated)
  }
}

// The alpha combiner accepts only the alpha operands, so `alpha` forces them even when the
// argument has no replicate flag.
GLenum ArgOperand(DWORD arg, bool alpha) {
  bool complement = arg & D3DTA_COMPLEMENT;
  if (alpha || (arg & D3DTA_ALPHAREPLICATE)) return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
  return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

// One combiner (colour or alpha) of a texture unit from a stage's operation and arguments.
void SetCombiner(bool alpha, DWORD op, DWORD arg0, DWORD arg1, DWORD arg2) {
  const GLenum modeName = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
  const GLenum srcName[3] = {GLenum(alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB), GLenum(alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB),
                             GLenum(alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB)};
  const GLenum operandName[3] = {GLenum(alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB),
                                 GLenum(alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB),
                                 GLenum(alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB)};
  // The starting values are those of a plain MODULATE: arg1 times arg2 at scale 1. The cases below
  // change only what differs, and the third source matters only to the interpolating modes.
  GLenum mode = GL_MODULATE;
  DWORD args[3] = {arg1, arg2, D3DTA_CURRENT};
  GLenum thirdOperand = 0;
  float scale = 1.0f;
  switch (op) {
    case D3DTOP_DISABLE: mode = GL_REPLACE; args[0] = D3DTA_CURRENT; break;  // alpha only
    case D3DTOP_SELECTARG1: mode = GL_REPLACE; break;
    case D3DTOP_SELECTARG2: mode = GL_REPLACE; args[0] = arg2; break;
    case D3DTOP_MODULATE2X: scale = 2.0f; break;
    case D3DTOP_MODULATE4X: scale = 4.0f; break;
    case D3DTOP_ADD: case D3DTOP_ADDSMOOTH: mode = GL_ADD; break;
    case D3DTOP_ADDSIGNED: mode = GL_ADD_SIGNED; break;
    case D3DTOP_ADDSIGNED2X: mode = GL_ADD_SIGNED; scale = 2.0f; break;
    case D3DTOP_SUBTRACT: mode = GL_SUBTRACT; break;
    // GL_INTERPOLATE computes args[0] * f + args[1] * (1 - f) with f from the third source. With
    // arg1 = 0.8, arg2 = 0.4 and a diffuse alpha of 0.25 the result is 0.2 + 0.3 = 0.5.
    // thirdOperand makes the colour combiner read f from alpha too.
    case D3DTOP_BLENDDIFFUSEALPHA: mode = GL_INTERPOLATE; args[2] = D3DTA_DIFFUSE; thirdOperand = GL_SRC_ALPHA; break;
    case D3DTOP_BLENDTEXTUREALPHA: mode = GL_INTERPOLATE; args[2] = D3DTA_TEXTURE; thirdOperand = GL_SRC_ALPHA; break;
    case D3DTOP_BLENDFACTORALPHA: mode = GL_INTERPOLATE; args[2] = D3DTA_TFACTOR; thirdOperand = GL_SRC_ALPHA; break;
    case D3DTOP_BLENDCURRENTALPHA: mode = GL_INTERPOLATE; args[2] = D3DTA_CURRENT; thirdOperand = GL_SRC_ALPHA; break;
    case D3DTOP_LERP: mode = GL_INTERPOLATE; args[2] = arg0; break;
    // GL_DOT3_RGBA writes the dot product to alpha as well and overrides the alpha combiner, which
    // matches Direct3D's replication to all four channels.
    case D3DTOP_DOTPRODUCT3: mode = alpha ? GL_MODULATE : GL_DOT3_RGBA; break;
    default: break;  // MODULATE and what the combiners cannot express
  }
  glTexEnvi(GL_TEXTURE_ENV, modeName, GLint(mode));
  for (int i = 0; i < 3; ++i) {
    glTexEnvi(GL_TEXTURE_ENV, srcName[i], GLint(ArgSource(args[i])));
    GLenum operand = i == 2 && thirdOperand ? thirdOperand : ArgOperand(args[i], alpha);
    glTexEnvi(GL_TEXTURE_ENV, operandName[i], GLint(operand));
  }
  // Sent even when it is 1, or a unit that last ran MODULATE2X would keep doubling. GL accepts
  // only 1, 2 and 4 here.
  glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
}

// The alpha test compares 8-bit alpha with an integer reference: ref / 255 is exactly the value
// an 8-bit alpha of ref gives (llvmpipe compares in 8 bits, so no halfway thresholds).
void SetAlphaFunc(DWORD func, DWORD ref) { glAlphaFunc(CompareFunc(func), float(ref & 0xFF) / 255.0f); }

// Whether a stage's operations read its texture.
bool ReadsTexture(const DWORD* t) {
  auto isTexture = [](DWORD arg) { return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
  auto reads = [&](DWORD op, DWORD arg0, DWORD arg1, DWORD arg2) {
    if (op == D3DTOP_DISABLE) return false;
    if (op == D3DTOP_BLENDTEXTUREALPHA) return true;
    // An argument counts only if the operation uses it: SELECTARG2 with the texture in arg1 reads
    // no texture, and arg0 matters to LERP alone among the operations tested here.
    return (op != D3DTOP_SELECTARG2 && isTexture(arg1)) || (op != D3DTOP_SELECTARG1 && isTexture(arg2)) ||
           (op == D3DTOP_LERP && isTexture(arg0));
  };
  return reads(t[D3DTSS_COLOROP], t[D3DTSS_COLORARG0], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2]) ||
         reads(t[D3DTSS_ALPHAOP], t[D3DTSS_ALPHAARG0], t[D3DTSS_ALPHAARG1], t[D3DTSS_ALPHAARG2]);
}

constexpr unsigned kVertexArray = 1, kNormalArray = 2, kColorArray = 4, kSecondaryArray = 8;
// Bits 1 to 8 belong to the four arrays above, so the units start at 16: unit 0 has 16, unit 3 has
// 128.
constexpr unsigned TexArrayBit(int unit) { return 16u << unit; }

}  // namespace

// Walks the components in the fixed order an FVF lays them out, adding each size to a running
// offset. Position, normal and one two-float texture set give offsets 0, 12 and 24 and a stride of
// 32. A component that is absent takes no room. False means the position type is not one of those
// listed.
bool LayoutFromFVF(DWORD fvf, VertexLayout& l) {
  l = VertexLayout{};
  int offset = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: l.position = 0; offset = 12; break;
    case D3DFVF_XYZRHW: l.position = 0; l.pretransformed = 1; offset = 16; break;
    case D3DFVF_XYZW: l.position = 0; offset = 16; break;
    case D3DFVF_XYZB1: case D3DFVF_XYZB2: case D3DFVF_XYZB3: case D3DFVF_XYZB4: case D3DFVF_XYZB5:
      l.position = 0;  // blend weights follow the position; the fixed function here ignores them
      offset = 12 + 4 * int(((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZ) / 2);
      break;
    default: return false;
  }
  if (fvf & D3DFVF_NORMAL) { l.normal = offset; offset += 12; }
  // Point size is not recorded, but its four bytes must be stepped over or every later offset
  // would be wrong.
  if (fvf & D3DFVF_PSIZE) offset += 4;
  if (fvf & D3DFVF_DIFFUSE) { l.diffuse = offset; offset += 4; }
  if (fvf & D3DFVF_SPECULAR) { l.specular = offset; offset += 4; }
  int sets = int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  for (int i = 0; i < sets && i < 8; ++i) {
    static const int kSizes[4] = {2, 3, 4, 1};
    // Each set has a two-bit size code from bit 16 up, and the codes are not in order of size: 0
    // means two floats, 1 three, 2 four and 3 one.
    int size = kSizes[(fvf >> (16 + 2 * i)) & 3];
    l.texcoord[i] = offset;
    l.texcoordSize[i] = size;
    offset += 4 * size;
  }
  l.stride = offset;
  l.streamStride[0] = offset;
  return true;
}

// Elements the fixed function cannot use, by usage or by type, are passed over and do not cause a
// failure. A declaration holds no strides, so streamStride keeps its default here.
bool LayoutFromDeclaration(const D3DVERTEXELEMENT9* elements, UINT count, VertexLayout& l) {
  l = VertexLayout{};
  // Stream 0xFF is the end marker of a declaration, and `count` bounds the walk if the marker is
  // absent. A null `elements` skips the loop and ends in false.
  for (UINT i = 0; elements && i < count && elements[i].Stream != 0xFF; ++i) {
    const D3DVERTEXELEMENT9* e = &elements[i];
    int stream = std::min<int>(e->Stream, 3);
    // The types FLOAT1 to FLOAT4 are numbered 0 to 3, so the type plus one is the count of floats;
    // 0 stands for any other type and fails the tests below.
    int floats = e->Type <= D3DDECLTYPE_FLOAT4 ? e->Type + 1 : 0;
    switch (e->Usage) {
      case D3DDECLUSAGE_POSITION:
        if (floats >= 3) { l.position = e->Offset; l.positionStream = stream; }
        break;
      case D3DDECLUSAGE_POSITIONT:
        if (floats == 4) { l.position = e->Offset; l.positionStream = stream; l.pretransformed = 1; }
        break;
      case D3DDECLUSAGE_NORMAL:
        if (floats == 3) { l.normal = e->Offset; l.normalStream = stream; }
        break;
      case D3DDECLUSAGE_COLOR:
        if (e->Type != D3DDECLTYPE_D3DCOLOR) break;
        if (e->UsageIndex == 0) { l.diffuse = e->Offset; l.diffuseStream = stream; }
        else if (e->UsageIndex == 1) { l.specular = e->Offset; l.specularStream = stream; }
        break;
      case D3DDECLUSAGE_TEXCOORD:
        if (floats > 0 && e->UsageIndex < 8) {
          l.texcoord[e->UsageIndex] = e->Offset;
          l.texcoordSize[e->UsageIndex] = floats;
          l.texcoordStream[e->UsageIndex] = stream;
        }
        break;
      default: break;  // tangents, blend weights ...: not used by the fixed function
    }
  }
  // A negative offset means the component is absent, and a layout without a usable position cannot
  // be drawn.
  return l.position >= 0;
}

// Needs the GL context current. Makes the objects that live as long as the pipeline and sets the
// GL state that no Direct3D state changes later.
void Pipeline::Init() {
  glGenSamplers(kStages, samplers_);
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  const std::uint32_t white = 0xFFFFFFFF;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
  // The texture has a single level; this limit keeps it complete under a filter that uses mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Specular is added after texturing, as Direct3D does.
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  // Flat shading in Direct3D takes the colour of a triangle's first vertex, while GL's default is
  // the last.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  // GL's default alignment of 4 expects padding after rows whose length is not a multiple of four
  // bytes; 1 means rows are packed tightly.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The cached copy says nothing about the state GL is in now, so the next Apply must send
  // everything.
  valid_ = false;
}

// Needs the context that made the objects to be current. The names are zeroed afterwards, so a
// second call deletes nothing.
void Pipeline::Release() {
  if (samplers_[0]) glDeleteSamplers(kStages, samplers_);
  if (white_) glDeleteTextures(1, &white_);
  std::fill(std::begin(samplers_), std::end(samplers_), 0u);
  white_ = 0;
}

// To be called when a texture is deleted: GL may give the same name to a new texture, and the
// cache would then take the new one for already bound. 0xFFFFFFFF stands for a name that matches
// no real texture.
void Pipeline::ForgetTexture(GLuint texture) {
  for (int i = 0; i < kStages; ++i)
    if (unitTextures_[i] == texture) unitTextures_[i] = 0xFFFFFFFF;
  for (int i = 0; i < kStages; ++i)
    if (sent_.textures[i] == texture) sent_.textures[i] = 0xFFFFFFFF;
}

// The order is fixed by shared state. ApplyTransforms sets sentPretransformed_, which ApplyRaster
// reads; ApplyMaterial compares with sent_.rs, which ApplyRaster overwrites at its end. valid_
// turns true only after the last step, so on a first pass each step sends all it has.
void Pipeline::Apply(const FixedState& s, const VertexLayout& layout, int w, int h) {
  ApplyTransforms(s, layout, w, h);
  ApplyLights(s);
  ApplyMaterial(s, layout);
  ApplyRaster(s);
  ApplySamplers(s);
  ApplyStages(s, layout);
  if (!valid_) valid_ = true;
}

void Pipeline::ApplyTransforms(const FixedState& s, const VertexLayout& layout, int w, int h) {
  const D3DVIEWPORT9& vp = s.viewport;
  // A change of w or h alone also counts, and through this flag resends the depth range and the
  // projection too.
  bool viewportChanged = !valid_ || !Same(&vp, &sent_.viewport, sizeof vp) || w != sentWidth_ || h != sentHeight_;
  bool pre = layout.pretransformed;
  if (viewportChanged) {
    glViewport(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height));
    sentWidth_ = w;
    sentHeight_ = h;
  }
  if (viewportChanged || pre != sentPretransformed_ || !valid_) {
    if (pre) glDepthRange(0.0, 1.0);  // pretransformed z is the depth itself
    else glDepthRange(vp.MinZ, vp.MaxZ);
  }
  // The projection carries a shift that depends on the viewport's size, so a new viewport rebuilds
  // it even when the application's matrix is the same.
  bool projChanged = viewportChanged || !Same(&s.projection, &sent_.projection, sizeof(D3DMATRIX));
  bool worldViewChanged = !valid_ || !Same(&s.world, &sent_.world, sizeof(D3DMATRIX)) ||
                          !Same(&s.view, &sent_.view, sizeof(D3DMATRIX));
  if (pre != sentPretransformed_ || !valid_) {
    // Pretransformed drawing loads identity over both matrices while sent_ still records the
    // application's. Comparing matrices would miss that, so a switch either way reloads both.
    projChanged = worldViewChanged = true;
  }
  if (projChanged) {
    glMatrixMode(GL_PROJECTION);
    if (pre) {
      glLoadIdentity();
    } else {
      // Clip z from 0..w to -w..w, rows top-down (y negated), and pixel centres on integer
      // coordinates as Direct3D samples them (half a pixel right and down).
      D3DMATRIX adjust{};
      // With row vectors the result is x + w / Width, w / Height - y and 2z - w. In a viewport 640
      // wide a pixel spans 2/640 of the clip range, so 1/640 is half a pixel. A z of 0 becomes -w
      // and a z of w stays w.
      adjust._11 = 1.0f;
      adjust._22 = -1.0f;
      adjust._33 = 2.0f;
      adjust._43 = -1.0f;
      adjust._44 = 1.0f;
      adjust._41 = vp.Width ? 1.0f / float(vp.Width) : 0.0f;
      adjust._42 = vp.Height ? 1.0f / float(vp.Height) : 0.0f;
      D3DMATRIX p = Multiply(s.projection, adjust);
      // Direct3D stores rows for row vectors and GL stores columns for column vectors. Both give
      // the same sixteen floats in memory, so nothing is transposed.
      glLoadMatrixf(&p._11);
    }
    glMatrixMode(GL_MODELVIEW);
    sent_.projection = s.projection;
  }
  sent_.viewport = vp;
  if (worldViewChanged) {
    // Must be tested before sent_.view is overwritten below. A change of the world matrix alone
    // leaves the lights as they are.
    if (!Same(&s.view, &sent_.view, sizeof(D3DMATRIX))) lightsValid_ = false;  // lights live in world space
    sent_.world = s.world;
    sent_.view = s.view;
    if (!pre) {
      D3DMATRIX wv = Multiply(s.world, s.view);
      glMatrixMode(GL_MODELVIEW);
      glLoadMatrixf(&wv._11);
    } else {
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
    }
  }
  sentPretransformed_ = pre;
}

void Pipeline::ApplyLights(const FixedState& s) {
  const DWORD* rs = s.rs;
  // Planes, like lights, are given in world space and kept by GL in eye space: a new view
  // (which clears lightsValid_) needs them given again.
  bool planesChanged = !valid_ || !lightsValid_ ||
                       !Same(s.clipPlanes, sent_.clipPlanes, sizeof s.clipPlanes);
  // The sizes are compared first, so the memory comparison runs only over lists of equal length;
  // empty lists skip it, as their data pointer may be null.
  bool lightsChanged = !valid_ || !lightsValid_ || s.lights.size() != sent_.lights.size() ||
                       (!s.lights.empty() && !Same(s.lights.data(), sent_.lights.data(), s.lights.size() * sizeof(D3DLIGHT9)));
  if (!lightsChanged && !planesChanged) return;
  // Lights and clip planes are given in world space: specify them under the view matrix.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // GL transforms light positions, spot directions and clip planes by the modelview in force when
  // they are given. The push and pop keep the draw's own world-view matrix intact.
  glLoadMatrixf(&s.view._11);
  if (lightsChanged) {
    int count = std::min<int>(int(s.lights.size()), kMaxLights);
    for (int i = 0; i < count; ++i) {
      const D3DLIGHT9& l = s.lights[std::size_t(i)];
      GLenum id = GL_LIGHT0 + GLenum(i);
      glLightfv(id, GL_DIFFUSE, &l.Diffuse.r);
      glLightfv(id, GL_SPECULAR, &l.Specular.r);
      glLightfv(id, GL_AMBIENT, &l.Ambient.r);
      if (l.Type == D3DLIGHT_DIRECTIONAL) {
        // A position with w = 0 is a direction towards the light, while Direct3D gives the way the
        // light travels. Light falling along (0, -1, 0) is therefore sent as (0, 1, 0, 0).
        const float dir[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
        glLightfv(id, GL_POSITION, dir);
        glLightf(id, GL_SPOT_CUTOFF, 180.0f);
      } else {
        const float pos[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
        glLightfv(id, GL_POSITION, pos);
        // GL divides by the attenuation sum, so three zeros would divide by zero; a constant term
        // of 1 leaves the light undimmed.
        bool allZero = l.Attenuation0 == 0.0f && l.Attenuation1 == 0.0f && l.Attenuation2 == 0.0f;
        glLightf(id, GL_CONSTANT_ATTENUATION, allZero ? 1.0f : l.Attenuation0);
        glLightf(id, GL_LINEAR_ATTENUATION, l.Attenuation1);
        glLightf(id, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
        if (l.Type == D3DLIGHT_SPOT) {
          const float dir[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
          glLightfv(id, GL_SPOT_DIRECTION, dir);
          // Phi and Theta are full cone angles in radians and GL wants half the angle in degrees.
          // GL takes a cutoff of 0 to 90, or 180 for no cone, hence the limit of half pi; the
          // inner cone is kept inside the outer one.
          float outer = std::clamp(l.Phi * 0.5f, 0.0f, 1.5707963f);
          float inner = std::clamp(l.Theta * 0.5f, 0.0f, outer);
          glLightf(id, GL_SPOT_CUTOFF, outer * 57.29578f);
          // GL's falloff is cos^e from the axis: pick e so that halfway between the cones the
          // light is at 0.5^Falloff, as Direct3D's (cos - cos outer) / (cos inner - cos outer).
          float mid = std::cos((inner + outer) * 0.5f);
          // Solves mid^e = 0.5^Falloff for e. With half angles of 0 and 60 degrees mid is cos 30 =
          // 0.866, and a Falloff of 1 gives 0.693 / 0.144, about 4.8. For a very narrow cone
          // log(mid) nears zero, so the division is skipped and GL's largest exponent, 128, is
          // used.
          float e = mid < 0.9999f ? std::max(0.0f, l.Falloff) * std::log(0.5f) / std::log(mid) : 128.0f;
          glLightf(id, GL_SPOT_EXPONENT, std::clamp(e, 0.0f, 128.0f));
        } else {
          glLightf(id, GL_SPOT_CUTOFF, 180.0f);
          glLightf(id, GL_SPOT_EXPONENT, 0.0f);
        }
      }
      if (i >= sentLightCount_ || !lightsValid_ || !valid_) glEnable(id);
    }
    // Turns off what is left of a longer list: going from five lights to two disables 2, 3 and 4.
    // On a first pass the loop runs up to kMaxLights, because any of them might be on.
    // sentLightCount_ must still hold the old count here.
    for (int i = count; i < std::max(sentLightCount_, valid_ ? 0 : kMaxLights); ++i) glDisable(GL_LIGHT0 + GLenum(i));
    sentLightCount_ = count;
    sent_.lights = s.lights;  // keeps its capacity: no allocation once the count is reached
    lightsValid_ = true;
  }
  if (planesChanged) {
    for (int i = 0; i < kClipPlanes; ++i) {
      const double eq[4] = {s.clipPlanes[i][0], s.clipPlanes[i][1], s.clipPlanes[i][2], s.clipPlanes[i][3]};
      glClipPlane(GL_CLIP_PLANE0 + GLenum(i), eq);
    }
    std::memcpy(sent_.clipPlanes, s.clipPlanes, sizeof s.clipPlanes);
  }
  glPopMatrix();
  (void)rs;
}

void Pipeline::ApplyMaterial(const FixedState& s, const VertexLayout& layout) {
  const DWORD* rs = s.rs;
  // Without a diffuse colour in the vertex nothing may be tracked: BindVertices sets a constant
  // white then, and tracking would put that white in place of the material's colour.
  bool colourVertex = rs[D3DRS_COLORVERTEX] && layout.diffuse >= 0;
  // Which material colours follow the vertex's diffuse colour (GL tracks one colour).
  auto tracks = [&](D3DRENDERSTATETYPE source) { return colourVertex && rs[source] == D3DMCS_COLOR1; };
  bool d = tracks(D3DRS_DIFFUSEMATERIALSOURCE), a = tracks(D3DRS_AMBIENTMATERIALSOURCE);
  bool sp = tracks(D3DRS_SPECULARMATERIALSOURCE), e = tracks(D3DRS_EMISSIVEMATERIALSOURCE);
  // glColorMaterial takes a single mode. Diffuse and ambient can be tracked as a pair; otherwise
  // the first match in the order diffuse, ambient, specular, emission is taken, and 0 means none.
  int mode = d && a ? GL_AMBIENT_AND_DIFFUSE : d ? GL_DIFFUSE : a ? GL_AMBIENT : sp ? GL_SPECULAR : e ? GL_EMISSION : 0;
  bool specularOn = rs[D3DRS_SPECULARENABLE] != 0;
  // sent_.rs still holds the previous draw's states at this point. Run after ApplyRaster, this
  // test would miss specular being switched.
  bool changed = !valid_ || mode != sentMaterialMode_ || !Same(&s.material, &sent_.material, sizeof s.material) ||
                 specularOn != (sent_.rs[D3DRS_SPECULARENABLE] != 0);
  if (!changed) return;
  if (mode != sentMaterialMode_ || !valid_) {
    if (mode) {
      glColorMaterial(GL_FRONT_AND_BACK, GLenum(mode));
      glEnable(GL_COLOR_MATERIAL);
    } else {
      glDisable(GL_COLOR_MATERIAL);
    }
  }
  // Material colours not tracked (GL overwrote a tracked one, so all are sent again).
  const D3DMATERIAL9& m = s.material;
  const float black[4] = {0, 0, 0, 0};
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.Diffuse.r);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.Ambient.r);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specularOn ? &m.Specular.r : black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m.Emissive.r);
  // With specular off Direct3D computes no specular term. GL still evaluates its power, and a
  // power of 0 on long normals (a model scaled down in its world matrix) gives a non-finite term
  // that the black specular colour does not cancel: lit faces turned white. Any other power
  // multiplied by black is 0.
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, specularOn ? std::clamp(m.Power, 0.0f, 128.0f) : 1.0f);
  sent_.material = m;
  sentMaterialMode_ = mode;
}

void Pipeline::ApplyRaster(const FixedState& s) {
  const DWORD* rs = s.rs;
  DWORD* was = sent_.rs;
  // `was` stays as it is until the copy at the end of the method, so a state that appears in two
  // groups, such as SEPARATEALPHABLENDENABLE, sets off both.
  auto changed = [&](std::initializer_list<D3DRENDERSTATETYPE> states) {
    if (!valid_) return true;
    for (auto st : states)
      if (rs[st] != was[st]) return true;
    return false;
  };
  if (changed({D3DRS_ZENABLE})) SetEnabled(GL_DEPTH_TEST, rs[D3DRS_ZENABLE] != D3DZB_FALSE);
  if (changed({D3DRS_ZWRITEENABLE})) glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  if (changed({D3DRS_ZFUNC})) glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
  if (changed({D3DRS_FILLMODE})) {
    DWORD f = rs[D3DRS_FILLMODE];
    glPolygonMode(GL_FRONT_AND_BACK, f == D3DFILL_POINT ? GL_POINT : f == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
  }
  if (changed({D3DRS_SHADEMODE})) glShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
  if (changed({D3DRS_CULLMODE})) {
    // Rows are kept top-down, which mirrors the picture: a face clockwise on screen is
    // counter-clockwise for GL, so GL's front faces are Direct3D's clockwise ones.
    DWORD c = rs[D3DRS_CULLMODE];
    SetEnabled(GL_CULL_FACE, c != D3DCULL_NONE);
    if (c != D3DCULL_NONE) glCullFace(c == D3DCULL_CCW ? GL_BACK : GL_FRONT);
    // Set once and then left alone; the cull mode chooses between front and back and does not
    // redefine the front.
    if (!valid_) glFrontFace(GL_CCW);
  }
  if (changed({D3DRS_ALPHATESTENABLE})) SetEnabled(GL_ALPHA_TEST, rs[D3DRS_ALPHATESTENABLE] != 0);
  if (changed({D3DRS_ALPHAFUNC, D3DRS_ALPHAREF})) SetAlphaFunc(rs[D3DRS_ALPHAFUNC], rs[D3DRS_ALPHAREF]);
  if (changed({D3DRS_ALPHABLENDENABLE})) SetEnabled(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
  if (changed({D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_SEPARATEALPHABLENDENABLE, D3DRS_SRCBLENDALPHA,
               D3DRS_DESTBLENDALPHA})) {
    GLenum src, dst;
    BlendFactors(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], src, dst);
    if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
      GLenum srcA, dstA;
      BlendFactors(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], srcA, dstA);
      glBlendFuncSeparate(src, dst, srcA, dstA);
    } else {
      glBlendFunc(src, dst);
    }
  }
  if (changed({D3DRS_BLENDOP, D3DRS_BLENDOPALPHA, D3DRS_SEPARATEALPHABLENDENABLE})) {
    GLenum op = BlendEquation(rs[D3DRS_BLENDOP]);
    // With separate alpha off, the colour operation serves alpha as well, whatever BLENDOPALPHA
    // holds.
    glBlendEquationSeparate(op, rs[D3DRS_SEPARATEALPHABLENDENABLE] ? BlendEquation(rs[D3DRS_BLENDOPALPHA]) : op);
  }
  if (changed({D3DRS_BLENDFACTOR})) {
    float c[4];
    ColorFloats(rs[D3DRS_BLENDFACTOR], c);
    glBlendColor(c[0], c[1], c[2], c[3]);
  }
  if (changed({D3DRS_COLORWRITEENABLE})) {
    DWORD m = rs[D3DRS_COLORWRITEENABLE];
    // Bits 1, 2, 4 and 8 are red, green, blue and alpha: a value of 7 writes the colours and keeps
    // the target's alpha.
    glColorMask(m & 1 ? GL_TRUE : GL_FALSE, m & 2 ? GL_TRUE : GL_FALSE, m & 4 ? GL_TRUE : GL_FALSE, m & 8 ? GL_TRUE : GL_FALSE);
  }
  if (changed({D3DRS_STENCILENABLE})) SetEnabled(GL_STENCIL_TEST, rs[D3DRS_STENCILENABLE] != 0);
  // Off, every sample of a pixel takes the pixel's one value: a multisampled buffer then shows
  // hard edges, as Direct3D's does.
  if (changed({D3DRS_MULTISAMPLEANTIALIAS})) SetEnabled(GL_MULTISAMPLE, rs[D3DRS_MULTISAMPLEANTIALIAS] != 0);
  if (changed({D3DRS_STENCILFUNC, D3DRS_STENCILREF, D3DRS_STENCILMASK, D3DRS_CCW_STENCILFUNC, D3DRS_TWOSIDEDSTENCILMODE,
               D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS, D3DRS_CCW_STENCILFAIL,
               D3DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILPASS})) {
    // Both faces are set every time. With two-sided mode off the back face repeats the front's
    // function and operations, so leaving the mode clears the counter-clockwise settings. The
    // reference and mask are common to both faces.
    bool two = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
    GLint ref = GLint(rs[D3DRS_STENCILREF] & 0xFF);
    GLuint mask = rs[D3DRS_STENCILMASK];
    // GL's front faces are Direct3D's clockwise ones (see the cull mode).
    glStencilFuncSeparate(GL_FRONT, CompareFunc(rs[D3DRS_STENCILFUNC]), ref, mask);
    glStencilOpSeparate(GL_FRONT, StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                        StencilOp(rs[D3DRS_STENCILPASS]));
    D3DRENDERSTATETYPE f = two ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC;
    D3DRENDERSTATETYPE sf = two ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL;
    D3DRENDERSTATETYPE zf = two ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL;
    D3DRENDERSTATETYPE ps = two ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS;
    glStencilFuncSeparate(GL_BACK, CompareFunc(rs[f]), ref, mask);
    glStencilOpSeparate(GL_BACK, StencilOp(rs[sf]), StencilOp(rs[zf]), StencilOp(rs[ps]));
  }
  if (changed({D3DRS_STENCILWRITEMASK})) glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
  // Pretransformed vertices are never lit.
  int lighting = rs[D3DRS_LIGHTING] && !sentPretransformed_ ? 1 : 0;
  if (!valid_ || lighting != sentLighting_) SetEnabled(GL_LIGHTING, lighting != 0);
  sentLighting_ = lighting;
  if (changed({D3DRS_AMBIENT})) {
    float c[4];
    ColorFloats(rs[D3DRS_AMBIENT], c);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
  }
  if (changed({D3DRS_LOCALVIEWER})) glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[D3DRS_LOCALVIEWER] ? 1 : 0);
  if (changed({D3DRS_NORMALIZENORMALS})) SetEnabled(GL_NORMALIZE, rs[D3DRS_NORMALIZENORMALS] != 0);
  if (changed({D3DRS_SPECULARENABLE})) SetEnabled(GL_COLOR_SUM, rs[D3DRS_SPECULARENABLE] != 0);
  if (changed({D3DRS_FOGENABLE, D3DRS_FOGTABLEMODE, D3DRS_FOGVERTEXMODE})) {
    // The table mode wins when both are set: table LINEAR with vertex EXP gives GL_LINEAR.
    DWORD mode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
    SetEnabled(GL_FOG, rs[D3DRS_FOGENABLE] && mode != D3DFOG_NONE);
    glFogi(GL_FOG_MODE, mode == D3DFOG_EXP ? GL_EXP : mode == D3DFOG_EXP2 ? GL_EXP2 : GL_LINEAR);
  }
  if (changed({D3DRS_FOGSTART, D3DRS_FOGEND, D3DRS_FOGDENSITY, D3DRS_FOGCOLOR})) {
    glFogf(GL_FOG_START, AsFloat(rs[D3DRS_FOGSTART]));
    glFogf(GL_FOG_END, AsFloat(rs[D3DRS_FOGEND]));
    glFogf(GL_FOG_DENSITY, AsFloat(rs[D3DRS_FOGDENSITY]));
    float c[4];
    ColorFloats(rs[D3DRS_FOGCOLOR], c);
    glFogfv(GL_FOG_COLOR, c);
  }
  if (changed({D3DRS_CLIPPLANEENABLE, D3DRS_CLIPPING})) {
    // Bit i stands for plane i, so 5 enables planes 0 and 2. With clipping off no plane is
    // enabled.
    DWORD bits = rs[D3DRS_CLIPPING] ? rs[D3DRS_CLIPPLANEENABLE] : 0;
    for (int i = 0; i < kClipPlanes; ++i) SetEnabled(GL_CLIP_PLANE0 + GLenum(i), (bits >> i) & 1);
  }
  if (changed({D3DRS_SCISSORTESTENABLE})) SetEnabled(GL_SCISSOR_TEST, rs[D3DRS_SCISSORTESTENABLE] != 0);
  if (!valid_ || !Same(&s.scissor, &sent_.scissor, sizeof s.scissor)) {
    const RECT& r = s.scissor;  // top-down rows: the rectangle as Direct3D gives it
    // GL rejects a negative size, so an inverted rectangle becomes an empty one.
    glScissor(r.left, r.top, std::max<LONG>(0, r.right - r.left), std::max<LONG>(0, r.bottom - r.top));
    sent_.scissor = r;
  }
  if (changed({D3DRS_DEPTHBIAS, D3DRS_SLOPESCALEDEPTHBIAS})) {
    float bias = AsFloat(rs[D3DRS_DEPTHBIAS]), slope = AsFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
    bool on = bias != 0.0f || slope != 0.0f;
    SetEnabled(GL_POLYGON_OFFSET_FILL, on);
    // Direct3D's bias is in depth units; GL's unit is one step of the 24-bit depth buffer.
    if (on) glPolygonOffset(slope, bias * 16777215.0f);
  }
  if (changed({D3DRS_POINTSIZE})) glPointSize(std::max(1.0f, AsFloat(rs[D3DRS_POINTSIZE])));
  // Copies all states, including those other steps act on. It has to come last, since each test
  // above compares with the old values.
  std::memcpy(sent_.rs, rs, sizeof sent_.rs);
}

void Pipeline::ApplySamplers(const FixedState& s) {
  for (int i = 0; i < kStages; ++i) {
    const DWORD* p = s.samp[i];
    // One changed state resends the whole sampler; the stages that did not change cost only a
    // comparison.
    if (valid_ && Same(p, sent_.samp[i], sizeof s.samp[i])) continue;
    GLuint smp = samplers_[i];
    glSamplerParameteri(smp, GL_TEXTURE_WRAP_S, GLint(TextureAddress(p[D3DSAMP_ADDRESSU])));
    glSamplerParameteri(smp, GL_TEXTURE_WRAP_T, GLint(TextureAddress(p[D3DSAMP_ADDRESSV])));
    glSamplerParameteri(smp, GL_TEXTURE_WRAP_R, GLint(TextureAddress(p[D3DSAMP_ADDRESSW])));
    // GL has one enumerant for the minifying filter and the mipmap filter together, so both states
    // go into it.
    glSamplerParameteri(smp, GL_TEXTURE_MIN_FILTER, GLint(MinFilter(p[D3DSAMP_MINFILTER], p[D3DSAMP_MIPFILTER])));
    glSamplerParameteri(smp, GL_TEXTURE_MAG_FILTER, GLint(MagFilter(p[D3DSAMP_MAGFILTER])));
    float border[4];
    ColorFloats(p[D3DSAMP_BORDERCOLOR], border);
    glSamplerParameterfv(smp, GL_TEXTURE_BORDER_COLOR, border);
    glSamplerParameterf(smp, GL_TEXTURE_LOD_BIAS, AsFloat(p[D3DSAMP_MIPMAPLODBIAS]));
    // Direct3D's maximum mip level is the index of the largest level allowed: a value of 2 keeps
    // levels 0 and 1 from being used, which for GL is a lower limit on the level of detail.
    glSamplerParameterf(smp, GL_TEXTURE_MIN_LOD, float(p[D3DSAMP_MAXMIPLEVEL]));
    // Each sampler object stays bound to its own unit, so later changes to its parameters take
    // effect without binding it again. Its settings override those stored in the texture.
    if (!valid_) glBindSampler(GLuint(i), smp);
    std::memcpy(sent_.samp[i], p, sizeof s.samp[i]);
  }
}

void Pipeline::ApplyStages(const FixedState& s, const VertexLayout& layout) {
  const DWORD* rs = s.rs;
  // The texture factor is every unit's constant colour (the raster states are already sent).
  bool tfactorChanged = !valid_ || rs[D3DRS_TEXTUREFACTOR] != sentTFactor_;
  // Has its own copy because ApplyRaster has already put the new states in sent_.rs; a comparison
  // with that would never show a change.
  sentTFactor_ = rs[D3DRS_TEXTUREFACTOR];
  // Pretransformed or not changes nothing here; texture coordinates depend on the layout.
  (void)layout;
  bool active = true;
  int units = 0;
  for (int i = 0; i < kStages; ++i) {
    const DWORD* t = s.tss[i];
    // The first stage whose colour operation is DISABLE ends the chain, and the later stages stay
    // off whatever their own operations say.
    active = active && t[D3DTSS_COLOROP] != D3DTOP_DISABLE;
    GLenum target = 0;
    GLuint texture = 0;
    // A stage that reads a texture it does not have passes the current colour on, as Direct3D
    // does (untextured objects with the default stages show their diffuse colour and alpha): its
    // GL unit is simply off. One that reads no texture runs on a white one.
    bool passThrough = active && !s.textures[i] && ReadsTexture(t);
    if (active && !passThrough) {
      target = s.textures[i] ? s.textureTargets[i] : GLenum(GL_TEXTURE_2D);
      texture = s.textures[i] ? s.textures[i] : white_;
      // One past the highest running unit, not a count of running ones: with stages 0 and 2
      // running and stage 1 passing through, this is 3.
      units = i + 1;
    }
    bool targetChanged = !valid_ || target != unitTargets_[i];
    bool textureChanged = targetChanged || texture != unitTextures_[i];
    // Entries 1 to 6 are the two operations with their first and second arguments; the zeroth
    // arguments lie elsewhere and are tested apart. A unit that was off missed any update in the
    // meantime, so unitTargets_[i] == 0 sends it in full when it comes back.
    bool envChanged = !valid_ || (active && (!Same(t + 1, sent_.tss[i] + 1, 6 * sizeof(DWORD)) ||
                                             t[D3DTSS_COLORARG0] != sent_.tss[i][D3DTSS_COLORARG0] ||
                                             t[D3DTSS_ALPHAARG0] != sent_.tss[i][D3DTSS_ALPHAARG0] ||
                                             tfactorChanged ||
                                             unitTargets_[i] == 0));
    bool coordsChanged = !valid_ || (active && (t[D3DTSS_TEXCOORDINDEX] != sent_.tss[i][D3DTSS_TEXCOORDINDEX] ||
                                                t[D3DTSS_TEXTURETRANSFORMFLAGS] != sent_.tss[i][D3DTSS_TEXTURETRANSFORMFLAGS] ||
                                                !Same(&s.texture[i], &sent_.texture[i], sizeof(D3DMATRIX)) ||
                                                unitTargets_[i] == 0));
    if (!targetChanged && !textureChanged && !envChanged && !coordsChanged) continue;
    glActiveTexture(GL_TEXTURE0 + GLenum(i));
    if (targetChanged) {
      // A unit uses the cube map when both targets are enabled, so the old target must be switched
      // off or it could hide the new one.
      if (unitTargets_[i] && unitTargets_[i] != target) glDisable(unitTargets_[i]);
      if (!valid_) {
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_CUBE_MAP);
      }
      if (target) glEnable(target);
    }
    if (textureChanged && target) glBindTexture(target, texture);
    // Written only now because the tests above need the old target.
    unitTargets_[i] = target;
    unitTextures_[i] = texture;
    // A unit that is off leaves sent_.tss untouched, so the cache records only what GL really
    // received.
    if (!target) continue;
    if (envChanged) {
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      float c[4];
      ColorFloats(rs[D3DRS_TEXTUREFACTOR], c);
      glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
      SetCombiner(false, t[D3DTSS_COLOROP], t[D3DTSS_COLORARG0], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2]);
      DWORD aop = t[D3DTSS_ALPHAOP];
      SetCombiner(true, aop, t[D3DTSS_ALPHAARG0], t[D3DTSS_ALPHAARG1], t[D3DTSS_ALPHAARG2]);
      for (int k = 1; k <= 6; ++k) sent_.tss[i][k] = t[k];
      sent_.tss[i][D3DTSS_COLORARG0] = t[D3DTSS_COLORARG0];
      sent_.tss[i][D3DTSS_ALPHAARG0] = t[D3DTSS_ALPHAARG0];
    }
    if (coordsChanged) {
      // The high half of the index chooses generated coordinates, the low half names the vertex's
      // set. Mode 0 means the vertex's own coordinates are used.
      DWORD gen = t[D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u;
      GLint mode = gen == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR ? GL_REFLECTION_MAP
                   : gen == D3DTSS_TCI_CAMERASPACENORMAL         ? GL_NORMAL_MAP
                   : gen == D3DTSS_TCI_SPHEREMAP                 ? GL_SPHERE_MAP
                   : gen == D3DTSS_TCI_CAMERASPACEPOSITION       ? GL_EYE_LINEAR
                                                                 : 0;
      const GLenum coords[3] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R};
      const GLenum names[3] = {GL_S, GL_T, GL_R};
      for (int k = 0; k < 3; ++k) {
        // Sphere mapping defines only S and T, and GL rejects it for R.
        SetEnabled(coords[k], mode != 0 && (k < 2 || mode != GL_SPHERE_MAP));
        if (mode && (k < 2 || mode != GL_SPHERE_MAP)) glTexGeni(names[k], GL_TEXTURE_GEN_MODE, mode);
      }
      if (mode == GL_EYE_LINEAR) {
        // Eye planes are taken through the current modelview: give them under identity.
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        const float planes[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        for (int k = 0; k < 3; ++k) glTexGenfv(names[k], GL_EYE_PLANE, planes[k]);
        glPopMatrix();
      }
      glMatrixMode(GL_TEXTURE);
      DWORD flags = t[D3DTSS_TEXTURETRANSFORMFLAGS];
      // The low byte is the number of coordinates to transform; 0 means the texture matrix is not
      // applied, so identity is loaded.
      if (flags & 0xFF) {
        D3DMATRIX m = s.texture[i];
        int set = int(t[D3DTSS_TEXCOORDINDEX] & 0xFFFF);
        // Generated coordinates have three components. A set that is out of range or absent from
        // the layout is treated as having two.
        int inputs = mode ? 3 : set < 8 && layout.texcoordSize[set] ? layout.texcoordSize[set] : 2;
        if (inputs == 2) {
          // Direct3D extends (u, v) with 1 in the third place, GL with 1 in the fourth.
          for (int k = 0; k < 4; ++k) {
            // For two coordinates the offset sits in the third row, which GL would multiply by 0;
            // moved to the fourth row it meets the 1. An offset of 0.25 in m[2][0] moves to
            // m[3][0] and gives u + 0.25.
            m.m[3][k] = m.m[2][k];
            m.m[2][k] = 0.0f;
          }
        }
        glLoadMatrixf(&m._11);
      } else {
        glLoadIdentity();
      }
      glMatrixMode(GL_MODELVIEW);
      sent_.tss[i][D3DTSS_TEXCOORDINDEX] = t[D3DTSS_TEXCOORDINDEX];
      sent_.tss[i][D3DTSS_TEXTURETRANSFORMFLAGS] = t[D3DTSS_TEXTURETRANSFORMFLAGS];
      sent_.texture[i] = s.texture[i];
    }
  }
  enabledUnits_ = units;
}

// Call after Apply, which sets enabledUnits_. Streams without a buffer are read by GL at the draw
// itself, so their memory must stay valid until then. The vertex range matters only to
// pretransformed vertices, which are converted here.
void Pipeline::BindVertices(const FixedState& s, const VertexLayout& l, const StreamSource* streams, int firstVertex,
                            int vertexCount) {
  // Pointing the arrays again makes Mesa validate them again: skip it when nothing moved.
  if (arraysValid_ && !l.pretransformed && enabledUnits_ == arraysUnits_ && Same(&l, &arraysLayout_, sizeof l)) {
    bool same = true;
    for (int i = 0; i < 4 && same; ++i)
      same = streams[i].buffer == arraysStreams_[i].buffer && streams[i].data == arraysStreams_[i].data &&
             streams[i].offset == arraysStreams_[i].offset;
    for (int i = 0; i < enabledUnits_ && same; ++i) same = s.tss[i][D3DTSS_TEXCOORDINDEX] == arraysTexIndex_[i];
    if (same) return;
  }
  // Pretransformed vertices are not skipped on a repeat: their positions are computed from the
  // data, which may have changed behind the same pointer.
  arraysValid_ = !l.pretransformed;
  arraysLayout_ = l;
  for (int i = 0; i < 4; ++i) arraysStreams_[i] = streams[i];
  for (int i = 0; i < kStages; ++i) arraysTexIndex_[i] = s.tss[i][D3DTSS_TEXCOORDINDEX];
  arraysUnits_ = enabledUnits_;
  unsigned want = 0;
  // Matches no real buffer, so the first call of `pointer` always binds.
  GLuint boundBuffer = 0xFFFFFFFF;
  // GL takes the pointer as an offset into the bound buffer, or as an address when buffer 0 is
  // bound. As an argument of the gl...Pointer calls this runs before them, so the right buffer is
  // bound when GL records the array.
  auto pointer = [&](int stream, int offset) -> const void* {
    const StreamSource& src = streams[stream];
    if (boundBuffer != src.buffer) {
      glBindBuffer(GL_ARRAY_BUFFER, src.buffer);
      boundBuffer = src.buffer;
    }
    std::size_t at = src.offset + std::size_t(offset);
    return src.buffer ? reinterpret_cast<const void*>(at) : static_cast<const void*>(src.data + at);
  };
  auto stride = [&](int stream) { return l.streamStride[stream]; };
  if (l.pretransformed) {
    // Screen pixels with y down, 1/rhw as w for perspective-correct interpolation, pixel
    // centres on integers; z is the depth itself.
    const StreamSource& src = streams[l.positionStream];
    const D3DVIEWPORT9& vp = s.viewport;
    float sx = vp.Width ? 2.0f / float(vp.Width) : 0.0f, sy = vp.Height ? 2.0f / float(vp.Height) : 0.0f;
    // Indexed from vertex 0, so that the same index fits the other arrays: vertices 100 to 103
    // need 104 * 4 = 416 floats, and the entries before them are not written. The storage only
    // grows.
    std::size_t need = std::size_t(firstVertex + vertexCount) * 4;
    if (rhwPositions_.size() < need) rhwPositions_.resize(need);
    for (int v = firstVertex; v < firstVertex + vertexCount; ++v) {
      float p[4];
      // The CPU reads the position through `data` even when the stream has a buffer, so it must
      // point at the vertices.
      std::memcpy(p, src.data + src.offset + std::size_t(v) * std::size_t(stride(l.positionStream)) + std::size_t(l.position), 16);
      // Multiplying by w cancels GL's division. With a viewport 320 wide at 0, x = 159.5 gives 160
      // * 2 / 320 - 1 = 0, the middle. A z of 0.25 with rhw 0.5 gives w = 2 and z = -1, which
      // divides back to -0.5 and lands at depth 0.25. An rhw of 0 uses w = 1 to avoid dividing by
      // zero.
      float w = p[3] != 0.0f ? 1.0f / p[3] : 1.0f;
      float* out = &rhwPositions_[std::size_t(v) * 4];
      out[0] = ((p[0] + 0.5f - float(vp.X)) * sx - 1.0f) * w;
      out[1] = ((p[1] + 0.5f - float(vp.Y)) * sy - 1.0f) * w;
      out[2] = (p[2] * 2.0f - 1.0f) * w;
      out[3] = w;
    }
    // The converted positions are in client memory, and with a buffer still bound GL would take
    // their address for an offset.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    boundBuffer = 0;
    glVertexPointer(4, GL_FLOAT, 0, rhwPositions_.data());
  } else {
    glVertexPointer(3, GL_FLOAT, stride(l.positionStream), pointer(l.positionStream, l.position));
  }
  want |= kVertexArray;
  if (l.normal >= 0) {
    glNormalPointer(GL_FLOAT, stride(l.normalStream), pointer(l.normalStream, l.normal));
    want |= kNormalArray;
  } else {
    // GL leaves the current normal undefined after a draw that used a normal array, so it is set
    // here. A zero normal gives no diffuse light.
    glNormal3f(0.0f, 0.0f, 0.0f);
  }
  if (l.diffuse >= 0) {
    // A D3DCOLOR lies in memory as blue, green, red, alpha on a little-endian machine, which is
    // GL_BGRA in bytes.
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride(l.diffuseStream), pointer(l.diffuseStream, l.diffuse));
    want |= kColorArray;
  } else {
    // Direct3D's defaults for missing colours are opaque white for diffuse and, below, black for
    // specular.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  }
  if (l.specular >= 0) {
    glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride(l.specularStream), pointer(l.specularStream, l.specular));
    want |= kSecondaryArray;
  } else {
    glSecondaryColor3f(0.0f, 0.0f, 0.0f);
  }
  for (int i = 0; i < enabledUnits_; ++i) {
    DWORD index = s.tss[i][D3DTSS_TEXCOORDINDEX];
    int set = int(index & 0xFFFF);
    // Units with generated coordinates, or whose set the vertex lacks, get a constant and no array
    // bit, so an array left on from before is switched off below.
    if ((index & 0xFFFF0000u) != 0 || set >= 8 || l.texcoord[set] < 0) {
      glMultiTexCoord4f(GL_TEXTURE0 + GLenum(i), 0.0f, 0.0f, 0.0f, 1.0f);
      continue;
    }
    // Several units may point at the same set: the array belongs to the unit, the data to the
    // vertex.
    glClientActiveTexture(GL_TEXTURE0 + GLenum(i));
    glTexCoordPointer(l.texcoordSize[set], GL_FLOAT, stride(l.texcoordStream[set]),
                      pointer(l.texcoordStream[set], l.texcoord[set]));
    want |= TexArrayBit(i);
  }
  // The exclusive or leaves the arrays to switch. Wanting 21 (positions, colours, unit 0) with 19
  // enabled (positions, normals, unit 0) gives 6: normals go off and colours on.
  unsigned change = want ^ clientArrays_;
  if (change) {
    auto toggle = [&](unsigned bit, GLenum array) {
      if (!(change & bit)) return;
      if (want & bit) glEnableClientState(array);
      else glDisableClientState(array);
    };
    toggle(kVertexArray, GL_VERTEX_ARRAY);
    toggle(kNormalArray, GL_NORMAL_ARRAY);
    toggle(kColorArray, GL_COLOR_ARRAY);
    toggle(kSecondaryArray, GL_SECONDARY_COLOR_ARRAY);
    for (int i = 0; i < kStages; ++i) {
      if (!(change & TexArrayBit(i))) continue;
      glClientActiveTexture(GL_TEXTURE0 + GLenum(i));
      if (want & TexArrayBit(i)) glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      else glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    clientArrays_ = want;
  }
}

// Clearing arraysValid_ makes the next BindVertices point and enable its arrays again; without
// that it could take its shortcut and leave them off.
void Pipeline::DisableArrays() {
  arraysValid_ = false;
  if (clientArrays_ & kVertexArray) glDisableClientState(GL_VERTEX_ARRAY);
  if (clientArrays_ & kNormalArray) glDisableClientState(GL_NORMAL_ARRAY);
  if (clientArrays_ & kColorArray) glDisableClientState(GL_COLOR_ARRAY);
  if (clientArrays_ & kSecondaryArray) glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
  for (int i = 0; i < kStages; ++i) {
    if (!(clientArrays_ & TexArrayBit(i))) continue;
    glClientActiveTexture(GL_TEXTURE0 + GLenum(i));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  clientArrays_ = 0;
}

void Pipeline::PrepareClear(const FixedState& s, bool colour, bool depth, bool stencil) {
  // Clear writes every channel Direct3D clears, whatever the masks of drawing say; the scissor
  // rectangle applies only when its test is on.
  (void)s;
  // glClear obeys the write masks, so each buffer about to be cleared has its mask opened.
  if (colour) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (depth) glDepthMask(GL_TRUE);
  if (stencil) glStencilMask(0xFF);
  // Masks and scissor are sent again at the next draw; the rest of the cache stays true.
  sent_.rs[D3DRS_COLORWRITEENABLE] = ~s.rs[D3DRS_COLORWRITEENABLE];
  sent_.rs[D3DRS_ZWRITEENABLE] = ~s.rs[D3DRS_ZWRITEENABLE];
  sent_.rs[D3DRS_STENCILWRITEMASK] = ~s.rs[D3DRS_STENCILWRITEMASK];
  sent_.rs[D3DRS_SCISSORTESTENABLE] = ~s.rs[D3DRS_SCISSORTESTENABLE];
  sent_.scissor.right = s.scissor.right + 1;
}

}  // namespace korvane::d3d9::gl
