// The D3DX 9 sprite on the sprite core.
#include "platform/d3dx9/d3dx9sprite.h"

#include "platform/d3dx9/sprite_core.h"

namespace korvane::d3dx9 {

using namespace d3d9;

namespace {

// Draws textured rectangles by handing each one to the sprite core, which draws on the device and
// keeps track of whether a Begin is open. Draw turns position and centre into a translation, joins
// it with the stored transform and passes the result on, so a SetTransform affects only the Draws
// after it. Draw, Flush and End are refused outside Begin, and a second Begin is refused until End
// or a lost device closes the first.
class Sprite final : public ID3DXSprite {
 public:
  explicit Sprite(IDirect3DDevice9* device) : core_(device) { D3DXMatrixIdentity(&transform_); }

  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    if (refs_ == 0) return 0;
    if (--refs_ > 0) return refs_;
    delete this;
    return 0;
  }
  HRESULT GetDevice(IDirect3DDevice9** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    // The caller gets a reference of its own and must release it.
    core_.Device()->AddRef();
    *device = core_.Device();
    return D3D_OK;
  }
  HRESULT GetTransform(D3DXMATRIX* transform) override {
    if (!transform) return D3DERR_INVALIDCALL;
    *transform = transform_;
    return D3D_OK;
  }
  HRESULT SetTransform(const D3DXMATRIX* transform) override {
    if (!transform) return D3DERR_INVALIDCALL;
    transform_ = *transform;
    return D3D_OK;
  }
  HRESULT SetWorldViewRH(const D3DXMATRIX*, const D3DXMATRIX*) override { return D3D_OK; }
  HRESULT SetWorldViewLH(const D3DXMATRIX*, const D3DXMATRIX*) override { return D3D_OK; }

  HRESULT Begin(DWORD flags) override {
    if (core_.InBegin() || (flags & (D3DXSPRITE_OBJECTSPACE | D3DXSPRITE_BILLBOARD)))
      return D3DERR_INVALIDCALL;
    core_.Begin();
    if (!(flags & D3DXSPRITE_ALPHABLEND)) {
      // The core saved both states before it set them: End puts the caller's back.
      core_.Device()->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      core_.Device()->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    }
    return D3D_OK;
  }
  HRESULT Draw(IDirect3DTexture9* texture, const RECT* sourceRect, const D3DXVECTOR3* center,
               const D3DXVECTOR3* position, D3DCOLOR color) override {
    if (!core_.InBegin() || !texture) return D3DERR_INVALIDCALL;
    // The centre is subtracted so that it lands on the position: position (100, 50) with centre
    // (16, 16) moves the rectangle by (84, 34).
    const float x = (position ? position->x : 0.0f) - (center ? center->x : 0.0f);
    const float y = (position ? position->y : 0.0f) - (center ? center->y : 0.0f);
    D3DXMATRIX placement, moved;
    D3DXMatrixTranslation(&placement, x, y, 0.0f);
    // Placement comes first, so the sprite transform acts on the position too: a scale of 2 takes
    // the offset 84 to 168.
    D3DXMatrixMultiply(&moved, &placement, &transform_);
    return core_.Draw(texture, sourceRect, moved, color);
  }
  HRESULT Flush() override { return core_.InBegin() ? D3D_OK : D3DERR_INVALIDCALL; }
  HRESULT End() override {
    if (!core_.InBegin()) return D3DERR_INVALIDCALL;
    core_.End();
    return D3D_OK;
  }
  HRESULT OnLostDevice() override {
    // Closing the open Begin here lets the next Begin be accepted after the reset.
    if (core_.InBegin()) core_.End();
    return D3D_OK;
  }
  HRESULT OnResetDevice() override { return D3D_OK; }

 private:
  ~Sprite() override = default;
  // The creator holds the first reference; the private destructor leaves Release as the way to
  // destroy a sprite.
  ULONG refs_ = 1;
  SpriteCore core_;
  D3DXMATRIX transform_;
};

}  // namespace

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
  if (!device || !sprite) return D3DERR_INVALIDCALL;
  *sprite = new Sprite(device);
  return D3D_OK;
}

}  // namespace korvane::d3dx9
