// State blocks: the states a block holds, recorded or captured, and setting them on the device.
#include <algorithm>
#include <cstring>

#include "platform/d3d9/device.h"

namespace korvane::d3d9 {

StateBlock::StateBlock(Device* device) : Lifetime(device) {}

// Returns the binds that Hold took. Entries for plain values carry a null object and are passed
// over.
StateBlock::~StateBlock() {
  for (Entry& e : entries_)
    if (e.object) e.object->DropBind();
}

HRESULT StateBlock::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  // The caller receives a reference of its own and has to release it.
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

// Adds one to the device's count of reset blockers or takes one away, so each call with true needs
// a matching call with false for the count to balance.
void StateBlock::ExternalAlive(bool alive) { device_->CountResetBlocker(alive ? 1 : -1); }

// Finds the entry for a kind, index and sub, or appends one, so setting the same state twice
// overwrites a single entry. For the kinds with a side table, a new entry's value is the position
// of the element appended with it: the first transform gets 0, the second 1. The returned
// reference points into entries_, and a later call that appends can invalidate it, so use it
// before calling Slot again.
StateBlock::Entry& StateBlock::Slot(Kind kind, DWORD index, DWORD sub) {
  for (Entry& e : entries_)
    if (e.kind == kind && e.index == index && e.sub == sub) return e;
  Entry e{kind, index, sub, 0, nullptr};
  // Values that do not fit a DWORD live in side tables; the entry keeps their position.
  switch (kind) {
    case Kind::Transform: e.value = DWORD(matrices_.size()); matrices_.emplace_back(); break;
    case Kind::Light: e.value = DWORD(lights_.size()); lights_.emplace_back(); break;
    case Kind::ClipPlane: e.value = DWORD(planes_.size()); planes_.emplace_back(); break;
    case Kind::Texture: e.value = DWORD(textures_.size()); textures_.emplace_back(); break;
    case Kind::Stream:
      e.value = DWORD(streams_.size());
      streams_.push_back({nullptr, 0, 0});
      break;
    default: break;
  }
  entries_.push_back(e);
  return entries_.back();
}

// Swaps the object an entry keeps bound. The new bind is taken before the old one is dropped, so
// setting the same object again never lets its bind count dip in between. Null on either side is
// allowed, and storing null just gives up the old bind.
void StateBlock::Hold(Entry& entry, Lifetime* object) {
  if (object) object->AddBind();
  if (entry.object) entry.object->DropBind();
  entry.object = object;
}

// For kinds whose value is the state itself. Using it on a kind with a side table would overwrite
// the entry's position in that table.
void StateBlock::SetValue(Kind kind, DWORD index, DWORD sub, DWORD value) {
  Slot(kind, index, sub).value = value;
}

void StateBlock::SetMatrix(DWORD transform, const D3DMATRIX& matrix) {
  matrices_[Slot(Kind::Transform, transform, 0).value] = matrix;
}

void StateBlock::SetMaterial(const D3DMATERIAL9& material) {
  // The entry only marks that the block holds a material. There is one per block, so it sits in a
  // member, and viewport and scissor work the same way.
  Slot(Kind::Material, 0, 0);
  material_ = material;
}

void StateBlock::SetLight(DWORD index, const D3DLIGHT9& light) {
  lights_[Slot(Kind::Light, index, 0).value] = light;
}

void StateBlock::SetViewport(const D3DVIEWPORT9& viewport) {
  Slot(Kind::Viewport, 0, 0);
  viewport_ = viewport;
}

void StateBlock::SetClipPlane(DWORD index, const float* plane) {
  auto& p = planes_[Slot(Kind::ClipPlane, index, 0).value];
  // A plane is four floats, and all four are read from the caller's pointer.
  std::copy(plane, plane + 4, p.begin());
}

void StateBlock::SetScissor(const RECT& rect) {
  Slot(Kind::Scissor, 0, 0);
  scissor_ = rect;
}

void StateBlock::SetTexture(DWORD stage, const TextureHandle& texture) {
  Entry& e = Slot(Kind::Texture, stage, 0);
  // The bind lives in the entry while the handle lives in textures_, so both must change together.
  // Otherwise the block would hold one texture and apply another.
  Hold(e, texture.lifetime);
  textures_[e.value] = texture;
}

void StateBlock::SetStream(DWORD stream, VertexBuffer* buffer, UINT offset, UINT stride) {
  Entry& e = Slot(Kind::Stream, stream, 0);
  Hold(e, buffer);
  streams_[e.value] = {buffer, offset, stride};
}

void StateBlock::SetIndices(IndexBuffer* buffer) { Hold(Slot(Kind::Indices, 0, 0), buffer); }

void StateBlock::SetDeclaration(VertexDeclaration* declaration) {
  Hold(Slot(Kind::Declaration, 0, 0), declaration);
}

// Adds a state to the block and fills it at once from the device, so a new entry starts with the
// current value.
void StateBlock::Include(Kind kind, DWORD index, DWORD sub) {
  CaptureEntry(Slot(kind, index, sub));
}

// Refreshes one entry from the device's current state. For kinds with a side table, e.value stays
// the position and only the element there is rewritten. No entry is added, so Capture can call
// this while looping over entries_.
void StateBlock::CaptureEntry(Entry& e) {
  const DeviceState& s = device_->State();
  switch (e.kind) {
    case Kind::RenderState: e.value = s.renderStates[e.index]; break;
    case Kind::StageState: e.value = s.stageStates[e.index][e.sub]; break;
    case Kind::SamplerState: e.value = s.samplerStates[e.index][e.sub]; break;
    case Kind::Transform:
      // When the device returns no matrix for this index, the stored one stays as it was.
      if (const D3DMATRIX* m = device_->Transform(e.index)) matrices_[e.value] = *m;
      break;
    case Kind::Material: material_ = s.material; break;
    case Kind::Light:
      // A light that is missing or not defined leaves the stored light untouched.
      if (const LightSlot* l = device_->Light(e.index); l && l->defined)
        lights_[e.value] = l->light;
      break;
    case Kind::LightEnable: {
      const LightSlot* l = device_->Light(e.index);
      // A light the device doesn't have counts as disabled, giving 0; otherwise this is 0 or 1.
      e.value = l && l->enabled;
      break;
    }
    case Kind::Viewport: viewport_ = s.viewport; break;
    case Kind::ClipPlane:
      std::copy(s.clipPlanes[e.index], s.clipPlanes[e.index] + 4, planes_[e.value].begin());
      break;
    case Kind::Scissor: scissor_ = s.scissor; break;
    case Kind::FVF: e.value = s.fvf; break;
    case Kind::Declaration: Hold(e, device_->BoundDeclaration()); break;
    case Kind::Texture: {
      const TextureHandle& t = device_->BoundTexture(e.index);
      Hold(e, t.lifetime);
      textures_[e.value] = t;
      break;
    }
    case Kind::Stream: {
      const StreamBinding& b = s.streams[e.index];
      VertexBuffer* buffer = device_->BoundStream(e.index);
      Hold(e, buffer);
      streams_[e.value] = {buffer, b.offset, b.stride};
      break;
    }
    case Kind::Indices: Hold(e, device_->BoundIndices()); break;
    case Kind::VertexShader:
    case Kind::PixelShader: break;  // always none
  }
}

HRESULT StateBlock::Capture() {
  for (Entry& e : entries_) CaptureEntry(e);
  if (CallLog* log = device_->Log()) log->Add("StateBlock.Capture", {}, this);
  return D3D_OK;
}

// Sends the held states to the device in the order their entries were first added. Entries are
// only read, so the block can be applied repeatedly.
HRESULT StateBlock::Apply() {
  Device& d = *device_;
  for (const Entry& e : entries_) {
    switch (e.kind) {
      case Kind::RenderState: d.ApplyRenderState(e.index, e.value); break;
      case Kind::StageState: d.ApplyStageState(e.index, e.sub, e.value); break;
      case Kind::SamplerState: d.ApplySamplerState(e.index, e.sub, e.value); break;
      case Kind::Transform: d.ApplyTransform(e.index, matrices_[e.value]); break;
      case Kind::Material: d.ApplyMaterial(material_); break;
      case Kind::Light: d.ApplyLight(e.index, lights_[e.value]); break;
      case Kind::LightEnable: d.ApplyLightEnable(e.index, e.value != 0); break;
      case Kind::Viewport: d.ApplyViewport(viewport_); break;
      case Kind::ClipPlane: d.ApplyClipPlane(e.index, planes_[e.value].data()); break;
      case Kind::Scissor: d.ApplyScissor(scissor_); break;
      case Kind::FVF: d.ApplyFVF(e.value); break;
      // SetDeclaration stores a VertexDeclaration in entries of this kind, which is what the
      // downcast relies on; a null object stays null.
      case Kind::Declaration: d.ApplyDeclaration(static_cast<VertexDeclaration*>(e.object)); break;
      case Kind::Texture: d.ApplyTexture(e.index, textures_[e.value]); break;
      case Kind::Stream: {
        const StreamValue& v = streams_[e.value];
        d.ApplyStream(e.index, v.buffer, v.offset, v.stride);
        break;
      }
      case Kind::Indices: d.ApplyIndices(static_cast<IndexBuffer*>(e.object)); break;
      case Kind::VertexShader:
      case Kind::PixelShader: break;
    }
  }
  if (CallLog* log = d.Log()) log->Add("StateBlock.Apply", {}, this);
  return D3D_OK;
}

}  // namespace korvane::d3d9
