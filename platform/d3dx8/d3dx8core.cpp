// The Direct3D 8 sprite on the D3DX sprite core, drawing on the device underneath.
#include "platform/d3dx8/d3dx8core.h"

#include "platform/d3d8/bridge.h"
#include "platform/d3dx9/sprite_core.h"

namespace korvane::d3dx8 {

namespace {

// Wraps the sprite core behind a reference count that starts at 1 for the creator. It keeps the
// Direct3D 8 device referenced for its lifetime, while the core works on the inner device.
class Sprite final : public ID3DXSprite {
 public:
  explicit Sprite(IDirect3DDevice8* device) : device_(device), core_(d3d8::Inner(device)) {
    device_->AddRef();
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // A call at zero returns early, so the unsigned count can't wrap around.
    if (refs_ == 0) return 0;
    if (--refs_ > 0) return refs_;
    delete this;
    return 0;
  }
  HRESULT GetDevice(IDirect3DDevice8** device) override {
    if (!device) return d3d8::D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return d3d8::D3D_OK;
  }
  HRESULT Draw(IDirect3DTexture8* texture, const RECT* sourceRect, const D3DXVECTOR2* scaling,
               const D3DXVECTOR2* rotationCenter, float rotation,
               const D3DXVECTOR2* translation, D3DCOLOR color) override {
    if (!texture) return d3d8::D3DERR_INVALIDCALL;
    // Each Draw is a complete Begin and End pair, so nothing is batched between calls. End runs
    // even when the core's Draw fails, and that result is still what the caller gets.
    core_.Begin();
    const D3DXMATRIX placement =
        d3dx9::SpriteTransform2D(scaling, rotationCenter, rotation, translation);
    HRESULT hr = core_.Draw(d3d8::Inner(texture), sourceRect, placement, color);
    core_.End();
    return hr;
  }

 private:
  ~Sprite() { device_->Release(); }
  ULONG refs_ = 1;
  IDirect3DDevice8* device_;
  d3dx9::SpriteCore core_;
};

}  // namespace

HRESULT D3DXCreateSprite(IDirect3DDevice8* device, ID3DXSprite** sprite) {
  if (!device || !sprite) return d3d8::D3DERR_INVALIDCALL;
  *sprite = new Sprite(device);
  return d3d8::D3D_OK;
}

}  // namespace korvane::d3dx8
