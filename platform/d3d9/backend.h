// The backend interface: what the Direct3D device front (device.h) hands on to the code that
// really draws (OpenGL) or only records (the null backend, null_backend.h).
//
// Division of work:
// - The front implements every IDirect3D* interface, keeps the whole device state (DeviceState
//   below), answers every Get*, counts references, validates arguments and enforces the Reset
//   rule. It keeps a CPU copy of every lockable resource: texture levels, vertex and index
//   buffers and off-screen surfaces live in front memory, so Lock always hands out real memory.
// - The backend keeps only what the GPU needs. It is asked about every resource creation and
//   keeps a part for those of the DEFAULT and MANAGED pools, receives their contents on
//   every Unlock (Upload*), owns the contents of render targets, depth-stencil surfaces and the
//   back buffer, and reads them back on request. It draws with the state the front hands it.
// - Each draw and clear comes with the current DeviceState and a mask of what changed since the
//   previous draw or clear (Dirty* below), so a backend can apply only the changed groups.
// - All calls come on the thread that uses the device; a backend need not lock.
//
// Adapter level (Backend) and device level (DeviceBackend) are separate: the Direct3D object
// owns one Backend from Direct3DCreate9 on, which answers caps and format questions and makes
// one DeviceBackend per created device.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace korvane::d3d9 {

class CallLog;

// A resource as the backend keeps it (texture or buffer names, a framebuffer, or, for the null
// backend, the pixels of a render target). Destroyed by the front when the resource dies or its
// DEFAULT-pool contents are lost.
class BackendResource {
 public:
  virtual ~BackendResource() = default;
};

// What a resource is, as the front hands it to CreateResource.
struct ResourceInfo {
  D3DRESOURCETYPE type = D3DRTYPE_SURFACE;  // SURFACE, TEXTURE, CUBETEXTURE, VERTEXBUFFER, INDEXBUFFER
  D3DFORMAT format = D3DFMT_UNKNOWN;        // pixel format; INDEX16/INDEX32; VERTEXDATA
  DWORD usage = 0;                          // D3DUSAGE_*
  D3DPOOL pool = D3DPOOL_DEFAULT;
  UINT width = 0, height = 0;               // level 0 (cube: edge = width = height); buffers: bytes
  UINT levels = 1;                          // mip levels (1 for surfaces and buffers)
  DWORD fvf = 0;                            // vertex buffers
  D3DMULTISAMPLE_TYPE multisample = D3DMULTISAMPLE_NONE;
};

// One surface of a backend resource: level `level` of face `face` (0 unless a cube texture).
// A null resource means "nothing bound".
struct SurfaceRef {
  BackendResource* resource = nullptr;
  UINT level = 0;
  UINT face = 0;
  UINT width = 0, height = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  explicit operator bool() const { return resource != nullptr; }
};

// ---- The device state the front keeps, handed to Draw and Clear.
constexpr UINT kMaxWorldMatrices = 256;  // D3DTS_WORLDMATRIX(0..255)
constexpr UINT kMaxClipPlanes = 6;
constexpr UINT kMaxLights = 4096;        // highest light index + 1 the front accepts

struct LightSlot {
  D3DLIGHT9 light{};
  bool defined = false;  // set at least once (else LightEnable defines the default light)
  bool enabled = false;
};

struct TextureBinding {
  IDirect3DBaseTexture9* texture = nullptr;  // the front object (identity only)
  BackendResource* resource = nullptr;       // null for none
  D3DRESOURCETYPE type = D3DRTYPE_TEXTURE;   // TEXTURE or CUBETEXTURE
  UINT levels = 0;
};

struct StreamBinding {
  IDirect3DVertexBuffer9* buffer = nullptr;  // the front object (identity only)
  BackendResource* resource = nullptr;
  const BYTE* memory = nullptr;              // the buffer's contents (front copy)
  UINT size = 0;                             // bytes
  UINT offset = 0, stride = 0;
};

struct IndexBinding {
  IDirect3DIndexBuffer9* buffer = nullptr;
  BackendResource* resource = nullptr;
  const BYTE* memory = nullptr;
  UINT size = 0;
  D3DFORMAT format = D3DFMT_INDEX16;
};

struct DeclarationBinding {
  IDirect3DVertexDeclaration9* declaration = nullptr;  // null: the FVF rules
  const D3DVERTEXELEMENT9* elements = nullptr;         // without the end element
  UINT count = 0;
};

// A linked GLSL program as the backend keeps it (null backend: an empty object).
class BackendProgram {
 public:
  virtual ~BackendProgram() = default;
};

// One uniform a program reads, with its value in the caller's memory (read at every draw).
struct ProgramUniform {
  enum Type : BYTE { Float, Int, Matrix };  // Float: `components` floats; Int: bool, int, sampler unit
  const char* name = nullptr;               // GLSL name: "worldMatrix", "light.dir", "lights[1].pos"
  Type type = Float;
  BYTE components = 1;                      // 1-4 for Float and Int
  const float* floats = nullptr;            // Float, Matrix (16 floats as Direct3D lays them out)
  const int* ints = nullptr;                // Int
};

// The program drawing uses instead of the fixed function, with its uniforms; no program: the
// fixed function.
struct ProgramBinding {
  BackendProgram* program = nullptr;
  const ProgramUniform* uniforms = nullptr;
  UINT uniformCount = 0;
};

// Vertex inputs of programs: a declaration element of the usage binds the attribute of that name.
// Missing ones read (0, 0, 0, 1), the colour white.
//   POSITION 0 inPosition (vec3), NORMAL 0 inNormal (vec3), COLOR 0 inColor (vec4, from a
//   D3DCOLOR), TEXCOORD 0 inTexCoord0, TEXCOORD 1 inTexCoord1 (vec2), TANGENT 0 inTangent (vec4:
//   w, when the element has it, says on which side of normal x tangent the texture's v grows)

struct DeviceState {
  DWORD renderStates[D3DRS_TABLE_SIZE];
  DWORD stageStates[D3DMAXSTAGES][D3DTSS_TABLE_SIZE];
  DWORD samplerStates[D3DMAXSAMPLERS][D3DSAMP_TABLE_SIZE];
  D3DMATRIX view, projection;
  D3DMATRIX textureTransforms[D3DMAXSTAGES];
  D3DMATRIX world[kMaxWorldMatrices];
  D3DMATERIAL9 material;
  std::vector<LightSlot> lights;  // grows with the highest index used
  D3DVIEWPORT9 viewport;
  float clipPlanes[kMaxClipPlanes][4];
  RECT scissor;
  DWORD fvf;
  DeclarationBinding declaration;
  TextureBinding textures[D3DMAXSAMPLERS];
  StreamBinding streams[D3DMAXSTREAMS];
  IndexBinding indices;
  SurfaceRef renderTarget;   // render target 0
  SurfaceRef depthStencil;   // null when none
  bool inScene;
  ProgramBinding program;
};

// Groups of DeviceState changed since the last Draw or Clear.
enum DirtyFlags : DWORD {
  DirtyRenderStates = 1u << 0,
  DirtyTransforms = 1u << 1,
  DirtyLights = 1u << 2,
  DirtyMaterial = 1u << 3,
  DirtyStageStates = 1u << 4,
  DirtySamplerStates = 1u << 5,
  DirtyTextures = 1u << 6,
  DirtyVertexInput = 1u << 7,  // FVF, declaration, streams, indices
  DirtyViewport = 1u << 8,
  DirtyClipPlanes = 1u << 9,
  DirtyTargets = 1u << 10,
  DirtyScissor = 1u << 11,
  DirtyProgram = 1u << 12,
  DirtyAll = 0xFFFFFFFFu,
};

// One draw as the application asked for it. For the UP forms the vertex (and index) data are the
// caller's memory, valid during the call only.
struct DrawCall {
  enum Kind : BYTE { Primitive, Indexed, PrimitiveUP, IndexedUP };
  Kind kind = Primitive;
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  UINT primitiveCount = 0;
  UINT startVertex = 0;        // Primitive
  INT baseVertexIndex = 0;     // Indexed
  UINT minVertexIndex = 0;     // Indexed, IndexedUP
  UINT numVertices = 0;        // Indexed, IndexedUP
  UINT startIndex = 0;         // Indexed
  const void* vertexData = nullptr;  // UP forms
  UINT vertexStride = 0;             // UP forms
  const void* indexData = nullptr;   // IndexedUP
  D3DFORMAT indexFormat = D3DFMT_INDEX16;  // IndexedUP
};

// Number of vertices (or indices) a primitive count takes.
UINT VerticesForPrimitives(D3DPRIMITIVETYPE type, UINT primitiveCount);

// ---- Device level
class DeviceBackend {
 public:
  virtual ~DeviceBackend() = default;

  // Asked for every resource the application creates, whatever its pool: D3D_OK with `out` set
  // (or left null for a resource the backend need not keep: SYSTEMMEM and SCRATCH pools), or a
  // failure result (D3DERR_OUTOFVIDEOMEMORY, E_OUTOFMEMORY, D3DERR_INVALIDCALL) that the front
  // passes on. Only resources with a backend part are uploaded, bound or drawn with.
  virtual HRESULT CreateResource(const ResourceInfo& info,
                                 std::unique_ptr<BackendResource>& out) = 0;
  // New contents of `rect` of one texture level (face as in SurfaceRef); `data` points to the
  // level's first row and `pitch` is its row length in bytes (for DXTn formats: a row of blocks).
  virtual void UploadLevel(BackendResource* resource, const ResourceInfo& info, UINT face,
                           UINT level, const RECT& rect, const void* data, UINT pitch) = 0;
  // New contents of bytes [offset, offset + size) of a buffer; `data` points to the buffer's
  // first byte. lockFlags are those of the Lock that ended (D3DLOCK_DISCARD ...).
  virtual void UploadBuffer(BackendResource* resource, UINT offset, UINT size, const void* data,
                            DWORD lockFlags) = 0;
  // Fills the lower mip levels of an AUTOGENMIPMAP texture from level 0.
  virtual void GenerateMipmaps(BackendResource* /*resource*/) {}
  // Copies a surface the backend owns (render target, depth surface, back buffer) into memory
  // of the surface's size and format with the given pitch.
  virtual HRESULT ReadSurface(const SurfaceRef& source, void* dest, UINT pitch) = 0;
  virtual HRESULT ColorFill(const SurfaceRef& surface, const RECT& rect, D3DCOLOR color) = 0;
  virtual HRESULT StretchRect(const SurfaceRef& source, const RECT& sourceRect,
                              const SurfaceRef& dest, const RECT& destRect,
                              D3DTEXTUREFILTERTYPE filter) = 0;

  // The swap chain. BackBuffer stays valid until Reset; AutoDepthStencil is null without an
  // automatic depth buffer. Both are owned by the backend.
  virtual BackendResource* BackBuffer() = 0;
  virtual BackendResource* AutoDepthStencil() = 0;
  // The samples per pixel the back buffer really has (a driver may give more than asked); -1
  // when they are the ones asked.
  virtual int BackBufferSamples() { return -1; }
  // Called by the front once the Reset rule holds. The backend resolves a 0 × 0 windowed back
  // buffer to the window's client size (writing it into params), makes new back and depth
  // buffers and answers D3D_OK, or D3DERR_DEVICELOST while the device cannot be reset yet.
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS& params) = 0;
  virtual HRESULT Present(const RECT* source, const RECT* dest, HWND overrideWindow) = 0;
  // D3D_OK, D3DERR_DEVICELOST or D3DERR_DEVICENOTRESET.
  virtual HRESULT CooperativeLevel() = 0;

  // Binding checks: whether the surface can be render target `index` or the depth surface.
  virtual HRESULT SetRenderTarget(DWORD index, const SurfaceRef& surface) = 0;
  virtual HRESULT SetDepthStencil(const SurfaceRef& surface) = 0;

  // The frame.
  virtual void BeginScene() {}
  virtual void EndScene() {}
  // Waits until everything handed over so far is carried out (timing diagnostics).
  virtual void Finish() {}
  // Counting the samples that pass the depth and stencil tests (overdraw diagnostics): on and
  // off, and the running total, which waits for the draws counted.
  virtual void CountSamples(bool /*on*/) {}
  virtual unsigned long long SamplesPassed() { return 0; }
  virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                        DWORD stencil, const DeviceState& state, DWORD dirty) = 0;
  virtual HRESULT Draw(const DrawCall& call, const DeviceState& state, DWORD dirty) = 0;

  // Compiles and links a program from GLSL sources. The backend completes the sources: the
  // version line, the vertex inputs above, and a wrapper around the vertex shader's main that
  // turns its Direct3D clip-space position (z from 0 to w) into the backend's. On failure the
  // compiler's messages go to `messages`. The null backend compiles nothing.
  virtual HRESULT CreateProgram(const std::string& vertexSource, const std::string& fragmentSource,
                                std::unique_ptr<BackendProgram>& out, std::string& messages) {
    (void)vertexSource;
    (void)fragmentSource;
    messages.clear();
    out = std::make_unique<BackendProgram>();
    return D3D_OK;
  }

  // The log the front records every device call into, or null (no recording).
  virtual CallLog* Log() { return nullptr; }
};

// ---- Adapter level
class Backend {
 public:
  virtual ~Backend() = default;

  virtual void GetIdentifier(D3DADAPTER_IDENTIFIER9& identifier) = 0;
  virtual HRESULT GetDisplayMode(D3DDISPLAYMODE& mode) = 0;
  virtual UINT ModeCount(D3DFORMAT format) = 0;
  virtual HRESULT EnumMode(D3DFORMAT format, UINT index, D3DDISPLAYMODE& mode) = 0;
  virtual HRESULT CheckDeviceType(D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed) = 0;
  virtual HRESULT CheckDeviceFormat(D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE resourceType, D3DFORMAT format) = 0;
  virtual HRESULT CheckMultiSample(D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                   D3DMULTISAMPLE_TYPE multisample, DWORD* qualityLevels) = 0;
  virtual HRESULT CheckDepthStencilMatch(D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat,
                                         D3DFORMAT depthFormat) = 0;
  virtual void GetCaps(D3DDEVTYPE type, D3DCAPS9& caps) = 0;
  // Makes the device for a window (params as for Reset); a failure result is passed on.
  virtual HRESULT CreateDevice(D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                               D3DPRESENT_PARAMETERS& params,
                               std::unique_ptr<DeviceBackend>& out) = 0;
};

// Makes the backend of the given kind (Default resolved as ChosenBackend does); null when that
// backend is not available here.
std::unique_ptr<Backend> MakeBackend(BackendKind kind);

}  // namespace korvane::d3d9
