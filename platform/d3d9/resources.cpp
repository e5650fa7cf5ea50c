// Front objects for resources: reference counts, textures with their level surfaces, plain
// surfaces, vertex and index buffers and vertex declarations.
#include <algorithm>
#include <cstring>

#include "platform/d3d9/device.h"

namespace korvane::d3d9 {

// ---- Lifetime

ULONG Lifetime::AddExternal() {
  // The first outside reference also takes one on the device, so the device outlives what the
  // application holds. An object kept only by a bind can return here from 0 to 1, and both steps
  // then run again.
  if (refs_++ == 0) {
    if (device_) device_->AddRef();
    ExternalAlive(true);
  }
  return refs_;
}

ULONG Lifetime::ReleaseExternal() {
  // An extra Release is answered with 0; without this check the unsigned count would wrap around.
  if (refs_ == 0) return 0;
  if (--refs_ > 0) return refs_;
  // Runs while the object and its device reference still exist, because the overrides use device_.
  ExternalAlive(false);
  // Copied to a local because the delete below may end the life of the member.
  Device* device = device_;
  // While a bind remains the object stays allocated, and DropBind deletes it when the last bind
  // goes.
  if (binds_ == 0) delete this;
  // Last: releasing the device may unbind (and so free) this object.
  if (device) device->Release();
  return 0;
}

void Lifetime::DropBind() {
  // A drop without a matching bind is ignored. The object goes only when both counts are zero, so
  // an outside reference keeps it alive after unbinding.
  if (binds_ > 0 && --binds_ == 0 && refs_ == 0) delete this;
}

// ---- Level memory

namespace {

// Bytes of one 4 x 4 block. The result has meaning only for block-compressed formats, which
// callers test for first.
UINT BlockBytes(D3DFORMAT format) { return format == D3DFMT_DXT1 ? 8 : 16; }

// Each level halves the size but never goes below 1: a 64 x 16 texture has a level 5 of 2 x 1,
// since 16 >> 5 is 0.
UINT MipSize(UINT size, UINT level) { return std::max(1u, size >> level); }

bool RectInside(const RECT& r, UINT width, UINT height) {
  // Right and bottom are exclusive, so right may equal the width, and empty rectangles are
  // refused. The signed tests come first so that no negative value reaches the casts to UINT.
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
         UINT(r.right) <= width && UINT(r.bottom) <= height;
}

}  // namespace

void AllocateLevel(LevelMemory& memory, UINT width, UINT height, D3DFORMAT format) {
  memory.width = width;
  memory.height = height;
  // Compressed levels are counted in blocks, rounded up: 10 x 6 in DXT1 gives 3 blocks of 8 bytes,
  // a pitch of 24, and 2 rows, 48 bytes in all. Here rows means block rows, not pixel rows.
  if (IsBlockCompressed(format)) {
    memory.pitch = std::max(1u, (width + 3) / 4) * BlockBytes(format);
    memory.rows = std::max(1u, (height + 3) / 4);
  } else {
    // Rows are tightly packed, with no alignment padding.
    memory.pitch = width * std::max(1u, FormatBytesPerPixel(format));
    memory.rows = height;
  }
  memory.bytes.assign(std::size_t(memory.pitch) * memory.rows, 0);
}

UINT LevelOffset(const LevelMemory& memory, D3DFORMAT format, UINT x, UINT y) {
  // Coordinates round down to the start of their block: in DXT1 with a pitch of 24, x = 5, y = 9
  // gives 2 * 24 + 1 * 8 = 56.
  if (IsBlockCompressed(format)) return (y / 4) * memory.pitch + (x / 4) * BlockBytes(format);
  return y * memory.pitch + x * FormatBytesPerPixel(format);
}

// ---- ResourceObject

template <class I>
HRESULT ResourceObject<I>::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  // The caller receives a reference of its own and must release it.
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

template <class I>
void ResourceObject<I>::ExternalAlive(bool alive) {
  // Direct3D 9 refuses Reset while default-pool resources are held. This runs only when the
  // outside count leaves or reaches zero, so an object counts once however many references it has.
  if (info_.pool == D3DPOOL_DEFAULT) device_->CountResetBlocker(alive ? 1 : -1);
}

// The member templates are defined in this source file, so each interface used elsewhere has to be
// instantiated here.
template class ResourceObject<IDirect3DTexture9>;
template class ResourceObject<IDirect3DCubeTexture9>;
template class ResourceObject<IDirect3DSurface9>;
template class ResourceObject<IDirect3DVertexBuffer9>;
template class ResourceObject<IDirect3DIndexBuffer9>;

// ---- TextureStore

TextureStore::TextureStore(const ResourceInfo& info, UINT faces)
    : faces_(faces), levels_(info.levels) {
  // Lock states, memory and surfaces share one layout, face * levels + level.
  locks_.resize(std::size_t(faces_) * levels_);
  // Render targets and depth textures get no system memory. Memory() then returns null, which
  // makes Lock refuse them.
  if (info.usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) return;
  memory_.resize(std::size_t(faces_) * levels_);
  for (UINT f = 0; f < faces_; ++f)
    for (UINT l = 0; l < levels_; ++l)
      AllocateLevel(memory_[f * levels_ + l], MipSize(info.width, l), MipSize(info.height, l),
                    info.format);
}

// Defined where Surface is a complete type, which destroying the owned surfaces requires.
TextureStore::~TextureStore() = default;

LevelMemory* TextureStore::Memory(UINT face, UINT level) {
  if (memory_.empty() || face >= faces_ || level >= levels_) return nullptr;
  return &memory_[face * levels_ + level];
}

HRESULT TextureStore::Lock(Device* device, BackendResource*, const ResourceInfo& info, UINT face,
                           UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags,
                           const void* object) {
  HRESULT hr = D3D_OK;
  LevelMemory* memory = Memory(face, level);
  RECT whole{0, 0, 0, 0};
  // The index tests must precede the access to locks_, which relies on short-circuit evaluation. A
  // level can have one open lock at a time.
  if (!locked || face >= faces_ || level >= levels_ || !memory ||
      locks_[face * levels_ + level].locked) {
    hr = D3DERR_INVALIDCALL;
  } else {
    whole.right = LONG(memory->width);
    whole.bottom = LONG(memory->height);
    if (rect && !RectInside(*rect, memory->width, memory->height)) hr = D3DERR_INVALIDCALL;
  }
  // Refused locks are logged too, with their result, which is why the checks set hr instead of
  // returning at once.
  if (CallLog* log = device->Log())
    log->Add("Texture.LockRect", {face, level, flags}, object, hr);
  if (FAILED(hr)) return hr;
  const RECT& r = rect ? *rect : whole;
  LockState& state = locks_[face * levels_ + level];
  // Unlock needs the flags and rectangle to decide whether to upload and which part.
  state = {true, flags, r};
  locked->Pitch = INT(memory->pitch);
  // pBits points at the corner of the rectangle, while Pitch stays that of the whole level, so
  // callers step by full rows.
  locked->pBits = memory->bytes.data() + LevelOffset(*memory, info.format, UINT(r.left), UINT(r.top));
  return D3D_OK;
}

HRESULT TextureStore::Unlock(Device* device, BackendResource* backend, const ResourceInfo& info,
                             UINT face, UINT level, const void* object) {
  HRESULT hr = D3D_OK;
  if (face >= faces_ || level >= levels_ || !locks_[face * levels_ + level].locked)
    hr = D3DERR_INVALIDCALL;
  if (CallLog* log = device->Log()) log->Add("Texture.UnlockRect", {face, level}, object, hr);
  if (FAILED(hr)) return hr;
  LockState& state = locks_[face * levels_ + level];
  state.locked = false;
  // A read-only lock changes nothing and is not uploaded. The backend gets the start of the level
  // together with the rectangle, so the pointer is not yet moved to the rectangle's corner.
  if (backend && !(state.flags & D3DLOCK_READONLY)) {
    const LevelMemory& memory = *Memory(face, level);
    device->Backend().UploadLevel(backend, info, face, level, state.rect, memory.bytes.data(),
                                  memory.pitch);
    // Only level 0 is the source of generated mipmaps, so unlocking a smaller level does not start
    // a rebuild.
    if (level == 0 && (info.usage & D3DUSAGE_AUTOGENMIPMAP))
      device->Backend().GenerateMipmaps(backend);
  }
  return D3D_OK;
}

void TextureStore::UploadAll(Device* device, BackendResource* backend, const ResourceInfo& info) {
  if (!backend || memory_.empty()) return;
  for (UINT f = 0; f < faces_; ++f)
    for (UINT l = 0; l < levels_; ++l) {
      const LevelMemory& memory = memory_[f * levels_ + l];
      RECT whole{0, 0, LONG(memory.width), LONG(memory.height)};
      device->Backend().UploadLevel(backend, info, f, l, whole, memory.bytes.data(),
                                    memory.pitch);
    }
  // Generated once, after the loop, when level 0 of each face has been uploaded.
  if (info.usage & D3DUSAGE_AUTOGENMIPMAP) device->Backend().GenerateMipmaps(backend);
}

namespace {

void FillLevelDesc(const ResourceInfo& info, UINT level, D3DSURFACE_DESC* desc) {
  desc->Format = info.format;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = info.usage;
  desc->Pool = info.pool;
  desc->MultiSampleType = D3DMULTISAMPLE_NONE;
  desc->MultiSampleQuality = 0;
  desc->Width = MipSize(info.width, level);
  desc->Height = MipSize(info.height, level);
}

template <class T>
void MakeLevelSurfaces(Device* device, T* texture, TextureStore& store, const ResourceInfo& info,
                       BackendResource* backend) {
  // The copy keeps the size of level 0. The Surface constructor derives its own size from the
  // level, so it must not be reduced here as well.
  ResourceInfo surfaceInfo = info;
  surfaceInfo.type = D3DRTYPE_SURFACE;
  store.surfaces.clear();
  // Faces on the outside, levels on the inside: with 4 levels, face 2 level 1 lands at index 9,
  // where GetCubeMapSurface looks for it.
  for (UINT f = 0; f < store.Faces(); ++f)
    for (UINT l = 0; l < store.Levels(); ++l)
      store.surfaces.push_back(std::make_unique<Surface>(device, texture, texture, &store,
                                                         surfaceInfo, f, l, backend));
}

}  // namespace

// ---- Texture

Texture::Texture(Device* device, const ResourceInfo& info)
    : ResourceObject(device, info), store_(info, 1) {}

// The level surfaces keep the raw backend pointer, so they are made only after creation succeeds.
// After a failure there are none, and GetSurfaceLevel must not be used.
HRESULT Texture::Init() {
  HRESULT hr = device_->Backend().CreateResource(info_, backend_);
  if (FAILED(hr)) return hr;
  MakeLevelSurfaces(device_, this, store_, info_, backend_.get());
  return D3D_OK;
}

DWORD Texture::SetLOD(DWORD lod) {
  DWORD old = lod_;
  // Only managed textures take a LOD, limited to the last level: with 5 levels, a request for 9
  // stores 4. Other pools keep their value, and the previous one is returned either way.
  if (info_.pool == D3DPOOL_MANAGED) lod_ = std::min<DWORD>(lod, store_.Levels() - 1);
  return old;
}

HRESULT Texture::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) {
  // NONE is refused and leaves the current filter in place.
  if (filter == D3DTEXF_NONE) return D3DERR_INVALIDCALL;
  autoGenFilter_ = filter;
  return D3D_OK;
}

void Texture::GenerateMipSubLevels() {
  if (backend_ && (info_.usage & D3DUSAGE_AUTOGENMIPMAP))
    device_->Backend().GenerateMipmaps(backend_.get());
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (!desc || level >= store_.Levels()) return D3DERR_INVALIDCALL;
  FillLevelDesc(info_, level, desc);
  return D3D_OK;
}

// The AddRef below is forwarded to the texture, so holding one level keeps the whole texture
// alive. The store still owns the surface object.
HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
  if (!surface || level >= store_.Levels()) return D3DERR_INVALIDCALL;
  *surface = store_.surfaces[level].get();
  (*surface)->AddRef();
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  return store_.Lock(device_, backend_.get(), info_, 0, level, locked, rect, flags, this);
}

HRESULT Texture::UnlockRect(UINT level) {
  return store_.Unlock(device_, backend_.get(), info_, 0, level, this);
}

// ---- CubeTexture

CubeTexture::CubeTexture(Device* device, const ResourceInfo& info)
    : ResourceObject(device, info), store_(info, 6) {}

HRESULT CubeTexture::Init() {
  HRESULT hr = device_->Backend().CreateResource(info_, backend_);
  if (FAILED(hr)) return hr;
  // Makes a surface for each level of all six faces, again only once the backend resource exists.
  MakeLevelSurfaces(device_, this, store_, info_, backend_.get());
  return D3D_OK;
}

DWORD CubeTexture::SetLOD(DWORD lod) {
  DWORD old = lod_;
  if (info_.pool == D3DPOOL_MANAGED) lod_ = std::min<DWORD>(lod, store_.Levels() - 1);
  return old;
}

HRESULT CubeTexture::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) {
  if (filter == D3DTEXF_NONE) return D3DERR_INVALIDCALL;
  autoGenFilter_ = filter;
  return D3D_OK;
}

void CubeTexture::GenerateMipSubLevels() {
  if (backend_ && (info_.usage & D3DUSAGE_AUTOGENMIPMAP))
    device_->Backend().GenerateMipmaps(backend_.get());
}

HRESULT CubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (!desc || level >= store_.Levels()) return D3DERR_INVALIDCALL;
  FillLevelDesc(info_, level, desc);
  return D3D_OK;
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level,
                                       IDirect3DSurface9** surface) {
  if (!surface || face > D3DCUBEMAP_FACE_NEGATIVE_Z || level >= store_.Levels())
    return D3DERR_INVALIDCALL;
  *surface = store_.surfaces[face * store_.Levels() + level].get();
  (*surface)->AddRef();
  return D3D_OK;
}

HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked,
                              const RECT* rect, DWORD flags) {
  // The face is not tested here; TextureStore::Lock refuses one outside the six.
  return store_.Lock(device_, backend_.get(), info_, face, level, locked, rect, flags, this);
}

HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
  return store_.Unlock(device_, backend_.get(), info_, face, level, this);
}

TextureHandle HandleOf(IDirect3DBaseTexture9* texture) {
  TextureHandle h;
  // A null pointer, or a type other than 2D and cube, gives this default handle.
  if (!texture) return h;
  if (texture->GetType() == D3DRTYPE_TEXTURE) {
    // GetType must be checked before this downcast, as static_cast does no test at run time. The
    // handle only borrows its pointers: no reference or bind is added.
    auto* t = static_cast<Texture*>(static_cast<IDirect3DTexture9*>(texture));
    h = {t, texture, t->Backend(), &t->Info(), &t->Store()};
  } else if (texture->GetType() == D3DRTYPE_CUBETEXTURE) {
    auto* t = static_cast<CubeTexture*>(static_cast<IDirect3DCubeTexture9*>(texture));
    h = {t, texture, t->Backend(), &t->Info(), &t->Store()};
  }
  return h;
}

// ---- Surface

Surface::Surface(Device* device, Lifetime* container, IUnknown*, TextureStore* store,
                 const ResourceInfo& info, UINT face, UINT level, BackendResource* backend)
    : ResourceObject(device, info),
      container_(container),
      store_(store),
      containerBackend_(backend),
      face_(face),
      level_(level),
      width_(MipSize(info.width, level)),
      height_(MipSize(info.height, level)) {}

// A surface outside any texture. With an implicitResource it refers to a backend object it does
// not own; without one, Init creates its own.
Surface::Surface(Device* device, const ResourceInfo& info, BackendResource* implicitResource)
    : ResourceObject(device, info),
      implicitResource_(implicitResource),
      width_(info.width),
      height_(info.height) {}

HRESULT Surface::Init() {
  HRESULT hr = device_->Backend().CreateResource(info_, backend_);
  if (FAILED(hr)) return hr;
  // Targets stay without system memory, so LockRect refuses them.
  if (!(info_.usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL))) {
    AllocateLevel(ownMemory_, width_, height_, info_.format);
    hasOwnMemory_ = true;
  }
  return D3D_OK;
}

// A level surface has no count of its own in use: references go to its texture. Release may
// therefore delete the texture and this surface with it, so nothing may touch the object
// afterwards.
ULONG Surface::AddRef() { return container_ ? container_->AddExternal() : AddExternal(); }
ULONG Surface::Release() { return container_ ? container_->ReleaseExternal() : ReleaseExternal(); }

void Surface::AddBind() {
  if (container_)
    container_->AddBind();
  else
    Lifetime::AddBind();
}

// Binds follow the same route as references. The qualified call in the other branch reaches the
// base version instead of recursing.
void Surface::DropBind() {
  if (container_)
    container_->DropBind();
  else
    Lifetime::DropBind();
}

void Surface::ExternalAlive(bool alive) {
  // Implicit surfaces count whatever their pool. Level surfaces do not count here, because their
  // references are held by the container, which does its own counting.
  if (implicitResource_ || info_.pool == D3DPOOL_DEFAULT)
    device_->CountResetBlocker(alive ? 1 : -1);
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  desc->Format = info_.format;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = info_.usage;
  desc->Pool = info_.pool;
  desc->MultiSampleType = info_.multisample;
  desc->MultiSampleQuality = 0;
  // The surface's own size, not that in info_: level 2 of a 64-wide texture reports 16.
  desc->Width = width_;
  desc->Height = height_;
  return D3D_OK;
}

SurfaceRef Surface::Ref() const {
  SurfaceRef ref;
  // A level surface uses its texture's resource, with face and level selecting the part; otherwise
  // the implicit resource wins over one made by Init.
  ref.resource = container_ ? containerBackend_ : implicitResource_ ? implicitResource_
                                                                    : backend_.get();
  ref.level = level_;
  ref.face = face_;
  ref.width = width_;
  ref.height = height_;
  ref.format = info_.format;
  return ref;
}

LevelMemory* Surface::Memory() const {
  // Shared with the texture, so writes through the surface show up in the texture's level and the
  // reverse.
  if (store_) return store_->Memory(face_, level_);
  return hasOwnMemory_ ? const_cast<LevelMemory*>(&ownMemory_) : nullptr;
}

void Surface::Upload() {
  LevelMemory* memory = Memory();
  SurfaceRef ref = Ref();
  if (!memory || !ref.resource) return;
  // Sends the full surface whatever was locked before, unlike UnlockRect, which sends only the
  // locked rectangle.
  RECT whole{0, 0, LONG(width_), LONG(height_)};
  device_->Backend().UploadLevel(ref.resource, info_, face_, level_, whole, memory->bytes.data(),
                                 memory->pitch);
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  // Uses the texture's lock state: a level locked through its surface cannot be locked again
  // through the texture. The log shows it as Texture.LockRect, with the surface as the object.
  if (store_) {
    auto* object = static_cast<const void*>(this);
    return store_->Lock(device_, containerBackend_, info_, face_, level_, locked, rect, flags,
                        object);
  }
  HRESULT hr = D3D_OK;
  if (!locked || !hasOwnMemory_ || locked_ || (rect && !RectInside(*rect, width_, height_)))
    hr = D3DERR_INVALIDCALL;
  if (CallLog* log = device_->Log()) log->Add("Surface.LockRect", {flags}, this, hr);
  if (FAILED(hr)) return hr;
  RECT whole{0, 0, LONG(width_), LONG(height_)};
  lockRect_ = rect ? *rect : whole;
  lockFlags_ = flags;
  locked_ = true;
  locked->Pitch = INT(ownMemory_.pitch);
  locked->pBits = ownMemory_.bytes.data() +
                  LevelOffset(ownMemory_, info_.format, UINT(lockRect_.left), UINT(lockRect_.top));
  return D3D_OK;
}

HRESULT Surface::UnlockRect() {
  if (store_) return store_->Unlock(device_, containerBackend_, info_, face_, level_, this);
  HRESULT hr = locked_ ? D3D_OK : D3DERR_INVALIDCALL;
  if (CallLog* log = device_->Log()) log->Add("Surface.UnlockRect", {}, this, hr);
  if (FAILED(hr)) return hr;
  locked_ = false;
  // A standalone surface has a single image, hence face 0 and level 0.
  if (backend_ && !(lockFlags_ & D3DLOCK_READONLY))
    device_->Backend().UploadLevel(backend_.get(), info_, 0, 0, lockRect_,
                                   ownMemory_.bytes.data(), ownMemory_.pitch);
  return D3D_OK;
}

// ---- Buffers

template <class I, class D>
Buffer<I, D>::Buffer(Device* device, const ResourceInfo& info, const char* name)
    : ResourceObject<I>(device, info), lockName_(name), unlockName_(name) {}

template <class I, class D>
HRESULT Buffer<I, D>::Init() {
  HRESULT hr = this->device_->Backend().CreateResource(this->info_, this->backend_);
  if (FAILED(hr)) return hr;
  // For buffers the width in the info is the length of the memory.
  memory_.assign(this->info_.width, 0);
  return D3D_OK;
}

template <class I, class D>
HRESULT Buffer<I, D>::Lock(UINT offset, UINT size, void** data, DWORD flags) {
  const UINT total = Size();
  // Size 0 means the rest of the buffer: offset 40 of 100 locks 60 bytes. An offset past the end
  // skips this and is refused below.
  if (size == 0 && offset <= total) size = total - offset;
  HRESULT hr = D3D_OK;
  // Comparing with total - offset avoids overflow: offset 4 plus size 0xFFFFFFFF would wrap to 3
  // and pass. The offset test before it keeps the subtraction from going below zero.
  if (!data || offset > total || size > total - offset) hr = D3DERR_INVALIDCALL;
  if (CallLog* log = this->device_->Log()) log->Add(lockName_, {offset, size, flags}, this, hr);
  if (FAILED(hr)) return hr;
  // Locks may nest. The dirty range grows to cover them all, gaps included: 0 to 16 and 64 to 80
  // become 0 to 80.
  if (lockCount_++ == 0) {
    dirtyBegin_ = offset;
    dirtyEnd_ = offset + size;
    lockFlags_ = flags;
  } else {
    dirtyBegin_ = std::min(dirtyBegin_, offset);
    dirtyEnd_ = std::max(dirtyEnd_, offset + size);
    lockFlags_ &= flags;  // READONLY only when every open lock is
  }
  *data = memory_.data() + offset;
  return D3D_OK;
}

template <class I, class D>
HRESULT Buffer<I, D>::Unlock() {
  HRESULT hr = lockCount_ ? D3D_OK : D3DERR_INVALIDCALL;
  if (CallLog* log = this->device_->Log()) log->Add(unlockName_, {}, this, hr);
  if (FAILED(hr)) return hr;
  // Only the last Unlock uploads, in one call for the merged range. An empty range or purely
  // read-only locks send nothing.
  if (--lockCount_ == 0 && this->backend_ && dirtyEnd_ > dirtyBegin_ &&
      !(lockFlags_ & D3DLOCK_READONLY))
    this->device_->Backend().UploadBuffer(this->backend_.get(), dirtyBegin_,
                                          dirtyEnd_ - dirtyBegin_, memory_.data(), lockFlags_);
  return D3D_OK;
}

template class Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
template class Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

VertexBuffer::VertexBuffer(Device* device, const ResourceInfo& info)
    : Buffer(device, info, "VertexBuffer.Lock") {
  // The base constructor sets both log names to the Lock name, so the Unlock name is replaced
  // here.
  unlockName_ = "VertexBuffer.Unlock";
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, info_.usage, info_.pool, info_.width,
           info_.fvf};
  return D3D_OK;
}

IndexBuffer::IndexBuffer(Device* device, const ResourceInfo& info)
    : Buffer(device, info, "IndexBuffer.Lock") {
  unlockName_ = "IndexBuffer.Unlock";
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = {info_.format, D3DRTYPE_INDEXBUFFER, info_.usage, info_.pool, info_.width};
  return D3D_OK;
}

// ---- VertexDeclaration

VertexDeclaration::VertexDeclaration(Device* device, std::vector<D3DVERTEXELEMENT9> elements)
    : Lifetime(device), elements_(std::move(elements)) {}

// Declarations derive from Lifetime directly, not from ResourceObject, and so need their own
// version.
HRESULT VertexDeclaration::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) {
  // The count includes the end marker, so 3 elements report 4. Callers can pass null elements
  // first to learn the size; the incoming value of count is not read, so the array must have room
  // for that many.
  if (!count) return D3DERR_INVALIDCALL;
  *count = UINT(elements_.size() + 1);
  if (elements) {
    std::copy(elements_.begin(), elements_.end(), elements);
    elements[elements_.size()] = D3DDECL_END();
  }
  return D3D_OK;
}

}  // namespace korvane::d3d9
