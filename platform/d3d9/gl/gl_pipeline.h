// Direct3D 9's fixed-function pipeline on OpenGL's: transforms, lights and materials, the
// texture stages as texture-environment combiners, samplers, depth, alpha test, blending,
// stencil (two-sided too), fog, clip planes and vertex layouts. The device keeps the Direct3D
// state in a FixedState; Apply sends only the GL state that differs from what GL already has.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9types.h"
#include "platform/d3d9/gl/gl_api.h"

namespace korvane::d3d9::gl {

constexpr int kStages = 4;      // texture stages mapped to GL texture units
constexpr int kMaxLights = 8;   // lights GL lights at once
constexpr int kClipPlanes = 6;

// What the Direct3D front says about the state, in Direct3D's numbers.
struct FixedState {
  DWORD rs[D3DRS_TABLE_SIZE] = {};
  DWORD tss[kStages][D3DTSS_TABLE_SIZE] = {};
  DWORD samp[kStages][D3DSAMP_TABLE_SIZE] = {};
  D3DMATRIX world{}, view{}, projection{};
  D3DMATRIX texture[kStages]{};
  D3DMATERIAL9 material{};
  D3DVIEWPORT9 viewport{0, 0, 1, 1, 0.0f, 1.0f};
  RECT scissor{};
  float clipPlanes[kClipPlanes][4] = {};
  // Enabled lights, in index order; GL has kMaxLights of them.
  std::vector<D3DLIGHT9> lights;
  // Texture bound to each stage: GL name and target (0: none).
  GLuint textures[kStages] = {};
  GLenum textureTargets[kStages] = {};
};

// Where each vertex element lies: offsets in a vertex of `stride` bytes, -1 when absent.
struct VertexLayout {
  int stride = 0;
  int position = -1;    // 3 floats (XYZ), or 4 with rhw when pretransformed
  int pretransformed = 0;  // an int, so the layout has no padding and compares bytewise
  int normal = -1;
  int diffuse = -1;     // D3DCOLOR
  int specular = -1;    // D3DCOLOR
  int texcoord[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int texcoordSize[8] = {};
  // Per element, the stream the data comes from (declarations may use several streams).
  int positionStream = 0, normalStream = 0, diffuseStream = 0, specularStream = 0;
  int texcoordStream[8] = {};
  int streamStride[4] = {};
};

// The layout of a flexible vertex format; false for a format without position.
bool LayoutFromFVF(DWORD fvf, VertexLayout& layout);
// The layout of a vertex declaration's `count` elements (an end element also ends it); elements
// the fixed function does not use are ignored.
bool LayoutFromDeclaration(const D3DVERTEXELEMENT9* elements, UINT count, VertexLayout& layout);

// Where a stream's vertices are read: a GL buffer and byte offset, or client memory.
struct StreamSource {
  GLuint buffer = 0;
  const std::uint8_t* data = nullptr;  // client memory, or the buffer's system copy
  std::size_t offset = 0;
};

class Pipeline {
 public:
  // Sets up the GL objects it needs (samplers, the white texture); needs the context current.
  void Init();
  void Release();
  // Forgets what GL is believed to hold, so that the next Apply sends everything.
  void Invalidate() {
    valid_ = false;
    arraysValid_ = false;
  }
  // Sends the state for a draw into a target of targetWidth x targetHeight pixels.
  void Apply(const FixedState& s, const VertexLayout& layout, int targetWidth, int targetHeight);
  // Points the vertex arrays at the streams for vertices from `firstVertex` on. Pretransformed
  // positions are converted into the pipeline's own array for `vertexCount` vertices.
  void BindVertices(const FixedState& s, const VertexLayout& layout, const StreamSource* streams,
                    int firstVertex, int vertexCount);
  // Marks a GL texture as deleted (its name may come back for a new texture).
  void ForgetTexture(GLuint texture);
  // A vertex buffer was deleted: GL dropped the arrays that pointed into it.
  void ForgetArrays() { arraysValid_ = false; }
  // Someone else bound a texture on unit 0 (uploads do): bind again at the next draw.
  void ForgetUnitZero() { unitTextures_[0] = 0xFFFFFFFF; }
  // Someone else bound a texture on unit `unit` (programs do): bind again at the next draw.
  void ForgetUnit(int unit) { unitTextures_[unit] = 0xFFFFFFFF; }
  // Turns the fixed function's vertex arrays off (a program draws with its own inputs).
  void DisableArrays();
  // Colour masks, scissor and depth mask as Clear needs them; the pipeline re-sends its own state
  // afterwards.
  void PrepareClear(const FixedState& s, bool colour, bool depth, bool stencil);

 private:
  void ApplyTransforms(const FixedState& s, const VertexLayout& layout, int w, int h);
  void ApplyLights(const FixedState& s);
  void ApplyMaterial(const FixedState& s, const VertexLayout& layout);
  void ApplyRaster(const FixedState& s);
  void ApplyStages(const FixedState& s, const VertexLayout& layout);
  void ApplySamplers(const FixedState& s);

  bool valid_ = false;
  GLuint samplers_[kStages] = {};
  GLuint white_ = 0;
  // What GL holds: the Direct3D values last sent for each group.
  FixedState sent_;
  bool sentPretransformed_ = false;
  int sentWidth_ = 0, sentHeight_ = 0;
  int sentMaterialMode_ = -1;
  int sentLighting_ = -1;
  DWORD sentTFactor_ = 0;
  bool lightsValid_ = false;
  int sentLightCount_ = 0;
  int enabledUnits_ = 0;
  GLenum unitTargets_[kStages] = {};
  GLuint unitTextures_[kStages] = {};
  unsigned clientArrays_ = 0;  // bits of enabled client arrays
  std::vector<float> rhwPositions_;
  // The vertex arrays last pointed at: unchanged ones are not given to GL again.
  bool arraysValid_ = false;
  VertexLayout arraysLayout_;
  StreamSource arraysStreams_[4];
  DWORD arraysTexIndex_[kStages] = {};
  int arraysUnits_ = -1;
};

}  // namespace korvane::d3d9::gl
