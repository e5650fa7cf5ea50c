// The device front and the Direct3D object: the state Direct3D keeps, answered from here, with
// drawing and resource work handed to the backend.
#pragma once

#include <memory>

#include "platform/d3d9/front.h"

namespace korvane::d3d9 {

// Direct3D 9's documented initial state for a device with the given presentation parameters.
void InitDefaultState(DeviceState& state, const D3DPRESENT_PARAMETERS& params);

// Checks the adapter number and the output pointers, then passes the question to the backend it
// owns. It reports a single adapter, so 0 is the one index its methods accept. Lifetime follows
// the COM reference count and ends in delete, so an instance has to be created with new.
class Direct3D final : public IDirect3D9 {
 public:
  // Takes over the backend. The pointer isn't tested here or in the methods that use it, so it
  // must not be null.
  explicit Direct3D(std::unique_ptr<Backend> backend);
  ULONG AddRef() override;
  ULONG Release() override;
  // Agrees with the tests for adapter 0 in the other methods. A higher count would offer adapters
  // that those tests then refuse.
  UINT GetAdapterCount() override { return 1; }
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags,
                               D3DADAPTER_IDENTIFIER9* identifier) override;
  UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
  HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode,
                           D3DDISPLAYMODE* result) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                          D3DFORMAT backBufferFormat, BOOL windowed) override;
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat,
                                     BOOL windowed, D3DMULTISAMPLE_TYPE multisample,
                                     DWORD* qualityLevels) override;
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat,
                                 D3DFORMAT depthStencilFormat) override;
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override;

  // Borrowed access: the reference is good only while this object lives, so whoever keeps it also
  // needs a count on the Direct3D object.
  Backend& AdapterBackend() { return *backend_; }

 private:
  // Private, so that Release is the way to destroy the object. A local variable or a plain
  // unique_ptr of this type doesn't compile.
  ~Direct3D() override = default;
  // The creator owns the first reference and gives it back with Release, without calling AddRef
  // first.
  ULONG refs_ = 1;
  std::unique_ptr<Backend> backend_;
};

// Keeps the current state in state_ and the bound objects in members of its own, and owns the
// DeviceBackend that draws. A setter such as SetProgram stores the new value and marks its part in
// dirty_. The Set* calls and state blocks meet in the Apply* setters, so a change to how a value
// is stored belongs there, where both paths get it.
class Device final : public IDirect3DDevice9 {
 public:
  // Takes over the backend. CreateDevice passes the parameters with their defaults already filled
  // in, so a request for 0 back buffers arrives here as 1.
  Device(Direct3D* d3d, std::unique_ptr<DeviceBackend> backend,
         const D3DPRESENT_PARAMETERS& params, D3DDEVTYPE type);

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT TestCooperativeLevel() override;
  UINT GetAvailableTextureMem() override;
  HRESULT EvictManagedResources() override;
  HRESULT GetDirect3D(IDirect3D9** d3d) override;
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
  HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
  HRESULT GetSwapChain(UINT swapChain, IDirect3DSwapChain9** result) override;
  // Matches the one swapChain_ member. In Direct3D 9 this is the implicit chain, which has index
  // 0.
  UINT GetNumberOfSwapChains() override { return 1; }
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present(const RECT* source, const RECT* dest, HWND override,
                  const void* dirtyRegion) override;
  HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                        IDirect3DSurface9** surface) override;

  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) override;
  HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DCubeTexture9** texture, HANDLE* shared) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer9** buffer, HANDLE* shared) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer9** buffer, HANDLE* shared) override;
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                             D3DMULTISAMPLE_TYPE multisample, DWORD quality, BOOL lockable,
                             IDirect3DSurface9** surface, HANDLE* shared) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                    D3DMULTISAMPLE_TYPE multisample, DWORD quality, BOOL discard,
                                    IDirect3DSurface9** surface, HANDLE* shared) override;
  HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DSurface9** surface, HANDLE* shared) override;
  HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect,
                        IDirect3DSurface9* dest, const POINT* destPoint) override;
  HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) override;
  HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) override;
  HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                      const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
  HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                  IDirect3DVertexDeclaration9** decl) override;
  HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block) override;

  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
  HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;

  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                DWORD stencil) override;

  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
  HRESULT SetMaterial(const D3DMATERIAL9* material) override;
  HRESULT GetMaterial(D3DMATERIAL9* material) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
  HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
  HRESULT SetClipPlane(DWORD index, const float* plane) override;
  HRESULT GetClipPlane(DWORD index, float* plane) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  // In Direct3D 9 the Set* calls made from here to EndStateBlock go into the new block and leave
  // the device's state as it was. Recording therefore belongs in the Set* calls and not in the
  // Apply* setters, which StateBlock::Apply also uses.
  HRESULT BeginStateBlock() override;
  HRESULT EndStateBlock(IDirect3DStateBlock9** block) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                               DWORD* value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT ValidateDevice(DWORD* passes) override;
  HRESULT SetScissorRect(const RECT* rect) override;
  HRESULT GetScissorRect(RECT* rect) override;

  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                               UINT numVertices, UINT startIndex, UINT primitiveCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                          UINT stride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                 UINT primitiveCount, const void* indexData,
                                 D3DFORMAT indexFormat, const void* vertexData,
                                 UINT stride) override;

  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override;
  HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) override;
  HRESULT SetFVF(DWORD fvf) override;
  HRESULT GetFVF(DWORD* fvf) override;
  HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
  HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override;
  HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
  HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                          UINT stride) override;
  HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset,
                          UINT* stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
  HRESULT GetIndices(IDirect3DIndexBuffer9** buffer) override;

  // ---- For the front's own objects
  DeviceBackend& Backend() { return *backend_; }
  // The log to record into, or null.
  CallLog* Log() const { return log_ && log_->enabled ? log_ : nullptr; }
  // Objects that make Reset fail while they live (DEFAULT-pool resources, state blocks,
  // application-held implicit surfaces) report here as their application count comes and goes.
  void CountResetBlocker(int delta) { resetBlockers_ += delta; }
  // A live view and not a snapshot: later setters change what the reference shows. Copy the parts
  // that have to outlast the next call.
  const DeviceState& State() const { return state_; }
  const D3DCAPS9& Caps() const { return caps_; }
  // Timing diagnostics (FinishDevice, PrimitivesDrawn, CountSamples, SamplesPassed in d3d9.h).
  void Finish() { backend_->Finish(); }
  void CountSamples(bool on) { backend_->CountSamples(on); }
  unsigned long long SamplesPassed() { return backend_->SamplesPassed(); }
  // At least 64 bits wide, so it doesn't wrap in practice: at a billion primitives a second that
  // would take more than 500 years.
  unsigned long long PrimitivesDrawn() const { return primitivesDrawn_; }

  // GLSL programs for effects (not part of the Direct3D interface): CreateProgram hands the
  // sources to the backend; SetProgram makes draws use a program (null program: the fixed
  // function). The uniforms' memory must stay valid while the binding is set.
  HRESULT CreateProgram(const std::string& vertexSource, const std::string& fragmentSource,
                        std::unique_ptr<BackendProgram>& out, std::string& messages) {
    // Leaves state_ and dirty_ alone, so creating a program doesn't change what the next draw
    // uses; SetProgram does that. On success the caller owns the result through out and has to
    // keep it alive while it is bound.
    return backend_->CreateProgram(vertexSource, fragmentSource, out, messages);
  }
  void SetProgram(const ProgramBinding& binding) {
    // Copies the binding itself, while the uniforms it refers to stay in the caller's memory.
    state_.program = binding;
    // The OR keeps the bits that other setters have left pending. The new binding isn't compared
    // with the old one, so setting the same program again marks it too.
    dirty_ |= DirtyProgram;
  }

  // Setters without validation or recording, shared by the Set* calls and StateBlock::Apply.
  void ApplyRenderState(DWORD state, DWORD value);
  // With no validation at this level, the caller has to refuse a stage or type that is out of
  // range before it gets here.
  void ApplyStageState(DWORD stage, DWORD type, DWORD value);
  void ApplySamplerState(DWORD sampler, DWORD type, DWORD value);
  void ApplyTransform(DWORD transform, const D3DMATRIX& matrix);
  void ApplyMaterial(const D3DMATERIAL9& material);
  void ApplyLight(DWORD index, const D3DLIGHT9& light);
  void ApplyLightEnable(DWORD index, bool enable);
  void ApplyViewport(const D3DVIEWPORT9& viewport);
  // In Direct3D 9 a clip plane is four floats, the coefficients A, B, C and D, so the pointer must
  // lead to four readable values.
  void ApplyClipPlane(DWORD index, const float* plane);
  void ApplyScissor(const RECT& rect);
  // In Direct3D 9 an FVF code and a vertex declaration are two ways to set the same vertex layout,
  // and the later call wins. Change this together with ApplyDeclaration.
  void ApplyFVF(DWORD fvf);
  void ApplyDeclaration(VertexDeclaration* declaration);
  void ApplyTexture(DWORD stage, const TextureHandle& texture);
  void ApplyStream(DWORD stream, VertexBuffer* buffer, UINT offset, UINT stride);
  void ApplyIndices(IndexBuffer* buffer);

  // Readers for StateBlock::Capture; null for an unknown transform or an unset light.
  const D3DMATRIX* Transform(DWORD transform) const;
  // The pointer leads to the device's own data and can be null, so test it and copy what is needed
  // before making further light calls.
  const LightSlot* Light(DWORD index) const;
  // The stage is used directly as an array index with no range test, so it must be below
  // D3DMAXSAMPLERS.
  const TextureHandle& BoundTexture(DWORD stage) const { return textures_[stage]; }
  // The stream must be below D3DMAXSTREAMS. The pointer is borrowed: unlike a COM Get* call this
  // adds no reference, so the caller must not release it and has to call AddRef to keep it. An
  // empty stream gives null.
  VertexBuffer* BoundStream(DWORD stream) const { return streams_[stream]; }
  IndexBuffer* BoundIndices() const { return indices_; }
  VertexDeclaration* BoundDeclaration() const { return declaration_; }
  // The vertices of the last draw blended on the CPU (plain XYZ vertices, world space).
  const std::vector<BYTE>& LastBlendedVertices() const { return blended_; }

 private:
  // Private for the same reason as in Direct3D: the application holds counted references, and
  // outside code must not delete the device directly.
  ~Device() override;
  // Records a call (when recording) and answers its result.
  HRESULT Done(const char* method, std::initializer_list<DWORD> args, HRESULT result = D3D_OK,
               const void* object = nullptr);
  D3DMATRIX* TransformSlot(DWORD transform);
  HRESULT SubmitDraw(const char* method, std::initializer_list<DWORD> args,
                     const DrawCall& call);
  HRESULT DrawBlended(const DrawCall& call);
  void MakeImplicitSurfaces();
  void DropBindings();
  // Takes the slot by reference, so one routine can replace the pointer held in a member such as
  // renderTarget_ or depthStencil_.
  void BindTarget(Surface*& slot, Surface* surface);
  bool lost() const { return lost_; }

  ULONG refs_ = 1;
  // CreateDevice passes its own pointer without calling AddRef, so a reference that keeps the
  // Direct3D object alive can only be taken by the device itself.
  Direct3D* d3d_;
  // Declared ahead of textures_ and swapChain_ on purpose worth keeping: C++ destroys members in
  // reverse order, so both go while the backend still exists. Moving it below them would turn that
  // round.
  std::unique_ptr<DeviceBackend> backend_;
  // Holds one draw's vertices at a time. After the next blended draw a reference from
  // LastBlendedVertices shows the new contents, and pointers into the old ones may no longer be
  // valid.
  std::vector<BYTE> blended_;
  // May be null or point to a log that is switched off. Log() tests both, so ask it instead of
  // reading this member. There is no initialiser here, so the constructor has to set it.
  CallLog* log_;
  D3DDEVTYPE type_;
  D3DPRESENT_PARAMETERS params_;
  D3DCAPS9 caps_;
  DeviceState state_;
  // Starts with everything marked, because a new backend hasn't been given any state yet. Starting
  // from 0 would hide the initial values that no setter has touched.
  DWORD dirty_ = DirtyAll;
  bool lost_ = false;
  unsigned long long primitivesDrawn_ = 0;
  // The +1 and -1 reports have to balance. With two DEFAULT-pool textures and one state block in
  // the application's hands it stands at 3, and all three must go before Reset can succeed. A
  // missed -1 would block Reset for good.
  int resetBlockers_ = 0;
  StateBlock* recording_ = nullptr;

  TextureHandle textures_[D3DMAXSAMPLERS];
  // Raw pointers, here and down to autoDepth_, release nothing when they are destroyed, so a count
  // held through them has to be given back by explicit code. The empty braces set every stream to
  // null.
  VertexBuffer* streams_[D3DMAXSTREAMS] = {};
  IndexBuffer* indices_ = nullptr;
  VertexDeclaration* declaration_ = nullptr;
  Surface* renderTarget_ = nullptr;
  Surface* depthStencil_ = nullptr;
  // Kept apart from renderTarget_, because SetRenderTarget can bind another surface while the back
  // buffer lives on. In Direct3D 9 both start as the same surface.
  Surface* backBuffer_ = nullptr;
  // In Direct3D 9 a depth surface comes with the device when EnableAutoDepthStencil is set. It has
  // its own member because SetDepthStencilSurface can unbind it from depthStencil_ without ending
  // its life.
  Surface* autoDepth_ = nullptr;
  // The unique_ptr ties the chain's life to the device, so a Release by the application must not
  // end in deleting it.
  std::unique_ptr<SwapChain> swapChain_;
  friend class SwapChain;
};

}  // namespace korvane::d3d9
