// Textures and cube maps of the older build: loading by name from the textures folder, the data
// pack or the program's resources, pictures made into textures at their own size, and the
// selection of a texture with its depth and blending states.
#include "d3d8/textures.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "d3d8/engine.h"
#include "platform/settings/paths.h"
#include "platform/vcl/classes.h"
#include "platform/vcl/graphics.h"

namespace korvane::d3d8 {

using namespace d3dx8;

namespace {

// Turns names and bitmaps into entries of the engine's texture and cube-map lists, and reads
// pictures into bitmaps. A load looks for an entry of that name first; otherwise it takes a free
// slot, places a new entry there and fills it through a create function that tries its sources in
// turn. When that fails, the new entry is deleted and its slot given back. Replacing and reloading
// work on an existing entry, so its index stays good even if the new picture fails. Most of these
// paths leave their outcome in LastResult.
constexpr std::size_t kMaxNameLength = 255;

std::string shortName(const std::string& name) { return name.substr(0, kMaxNameLength); }

// Changes ASCII letters only, independent of the locale; bytes of other characters stay as they
// are.
std::string upperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// The file part of a name ('/' or '\\' separated) without its extension.
std::string resourceName(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  // Searching the file part alone keeps a dot in a folder name from cutting it.
  // "Sky.old/cloud.v2.bmp" gives "cloud.v2".
  const std::size_t dot = file.rfind('.');
  return dot == std::string::npos ? file : file.substr(0, dot);
}

// "Textures/d3d8/" + name, then "Textures/" + name, in the user's folder, then beside the program;
// "" when none exists. A name
// that climbs out of the folder ("..") or starts at the root finds nothing.
std::string texturesFile(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return {};
  std::string path = name;
  // Has to come before the split into parts: where the platform does not treat a backslash as a
  // separator, "a\\..\\b" would count as one part and pass the test below. Only a whole part ".."
  // is refused, so "a..b.bmp" is still looked up.
  for (char& c : path)
    if (c == '\\') c = '/';
  for (const auto& part : std::filesystem::path(path))
    if (part == "..") return {};
  // Pictures this build needs painted otherwise than the current build (plants on black for the
  // adding blend) lie under "Textures/d3d8/" and are tried first in each folder.
  std::string found;
  // The user's folder is searched completely before the program's, so a user's file in plain
  // "Textures/" wins over the program's own in "Textures/d3d8/".
  for (const std::string& dir : {settings::UserDataDir(), settings::ProgramDir()}) {
    for (const char* folder : {"Textures/d3d8/", "Textures/"}) {
      found = settings::FindFileNoCase(dir, folder + path);
      if (!found.empty()) break;
    }
    if (!found.empty()) break;
  }
  std::error_code ec;
  // The error_code form reports a failed query as false instead of throwing. A folder of that name
  // gives "".
  return !found.empty() && std::filesystem::is_regular_file(found, ec) ? found : std::string();
}

// The data-pack entry of that name, read from the pack file.
bool readPacked(const TPakIndex& index, const std::string& name, std::vector<uint8_t>& data) {
  // An entry of zero length counts as not found, so the caller goes on to its next source.
  return engine::ReadPakEntry(settings::ProgramDir(), index, name, data) && !data.empty();
}

void freeTexture(TEngine& e, int32_t i) { delete e.Textures[std::size_t(i)]; }
std::string textureName(const TEngine& e, int32_t i) { return e.Textures[std::size_t(i)]->Name; }
void freeCubicEnv(TEngine& e, int32_t i) { delete e.CubicEnvs[std::size_t(i)]; }
std::string cubicEnvName(const TEngine& e, int32_t i) { return e.CubicEnvs[std::size_t(i)]->Name; }
// Render-target cube maps live in the default pool: they go before a reset and are made again
// after it. Loaded ones are managed and stay.
void invalidateCubicEnv(TEngine& e, int32_t i) {
  TCubicEnv* env = e.CubicEnvs[std::size_t(i)];
  if (env->RenderTarget) env->ReleaseTexture();
}
HRESULT restoreCubicEnv(TEngine& e, int32_t i) {
  TCubicEnv* env = e.CubicEnvs[std::size_t(i)];
  // An entry that still has its texture is left alone, since CreateCubeRenderTarget clears the
  // pointer it is given without releasing what it points to.
  if (!env->RenderTarget || env->Texture) return D3D_OK;
  return e.CreateCubeRenderTarget(env->Texture);
}

}  // namespace

TTexture::~TTexture() { ReleaseTexture(); }
void TTexture::ReleaseTexture() {
  if (Texture) Texture->Release();
  Texture = nullptr;
}

TCubicEnv::~TCubicEnv() { ReleaseTexture(); }
void TCubicEnv::ReleaseTexture() {
  if (Texture) Texture->Release();
  Texture = nullptr;
}

// A TColor holds blue, green and red from high byte to low, a D3DCOLOR red, green and blue, so the
// outer two swap: 0x112233 becomes 0xFF332211. The alpha of 0xFF belongs to the match, and it
// keeps black (0xFF000000) apart from 0, which turns keying off.
D3DCOLOR TextureColorKey(uint8_t AlphaBlend, vcl::TColor ColorKey) {
  if (!AlphaBlend) return 0;
  const uint32_t c = uint32_t(ColorKey);
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// Textures get no Invalidate or Restore, because they are all made in the managed pool, which
// Direct3D itself carries over a reset.
void FillTextureOps(THolderOps& Textures, THolderOps& CubicEnvs) {
  Textures.Free = &freeTexture;
  Textures.Name = &textureName;
  CubicEnvs.Free = &freeCubicEnv;
  CubicEnvs.Name = &cubicEnvName;
  CubicEnvs.Invalidate = &invalidateCubicEnv;
  CubicEnvs.Restore = &restoreCubicEnv;
}

// ---- Textures

HRESULT TEngine::CreateTextureFromFile(const std::string& Name, uint8_t AlphaBlend,
                                       vcl::TColor ColorKey, int32_t Index) {
  // Tries the file, then the data pack, then the program's resources, each only while hr is still
  // a failure. It starts as a failure so that a missing file leads on to the pack; a file that
  // exists but cannot be decoded does the same.
  HRESULT hr = E_FAIL;
  if (OnProgress) OnProgress("Create Texture");
  if (!IsValidIndex(Textures, Index)) return hr;
  TTexture* entry = Textures[std::size_t(Index)];
  // The old picture goes before the new one is sought, so after a failure the entry stays in the
  // list without a texture.
  entry->ReleaseTexture();
  entry->Info = {};
  if (!Device) return hr;
  const D3DCOLOR key = TextureColorKey(AlphaBlend, ColorKey);

  const std::string file = texturesFile(Name);
  if (!file.empty())
    hr = D3DXCreateTextureFromFileEx(Device, file.c_str(), D3DX_DEFAULT, D3DX_DEFAULT,
                                     D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                     D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, key, &entry->Info,
                                     nullptr, &entry->Texture);
  std::vector<uint8_t> data;
  if (FAILED(hr) && readPacked(PakIndex, Name, data))
    hr = D3DXCreateTextureFromFileInMemoryEx(
        Device, data.data(), UINT(data.size()), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, key, &entry->Info,
        nullptr, &entry->Texture);
  if (FAILED(hr))
    hr = D3DXCreateTextureFromResourceEx(
        Device, nullptr, resourceName(Name).c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, key, &entry->Info,
        nullptr, &entry->Texture);
  if (FAILED(hr)) {
    entry->ReleaseTexture();
    entry->Info = {};
  }
  return hr;
}

// The colour key is not compared: an entry found by name and flag is returned with the key it was
// first loaded with.
int32_t TEngine::LoadTexture(const std::string& Name, uint8_t AlphaBlend, vcl::TColor ColorKey) {
  std::string entryName = Name;
  const int32_t found = FindTexture(Name);
  if (found >= 0) {
    // If "Font.bmp" was loaded with flag 1, a call with flag 0 makes a second entry named
    // "*Font.bmp", and later calls with 0 find that one.
    if (Textures[std::size_t(found)]->AlphaBlend == AlphaBlend) return found;
    // The other flag lives under "*" + name; found again rather than made on every call.
    entryName = "*" + Name;
    const int32_t other = FindTexture(entryName);
    if (other >= 0 && Textures[std::size_t(other)]->AlphaBlend == AlphaBlend) return other;
  }
  const int32_t slot = TakeFreeSlot(Textures);
  auto* entry = new TTexture;
  // The entry must be in the list before the load, because CreateTextureFromFile reaches it
  // through its index.
  Textures[std::size_t(slot)] = entry;
  entry->Name = shortName(entryName);
  entry->AlphaBlend = AlphaBlend;
  entry->FromFile = 1;
  if (OnProgress) OnProgress("Load Texture " + Name + " from Ressource");
  // Loads by Name, not by entryName: the "*" marks the list entry and is not part of the file's
  // name.
  LastResult = CreateTextureFromFile(Name, AlphaBlend, ColorKey, slot);
  if (FAILED(LastResult)) {
    delete entry;
    GiveBackSlot(Textures, slot);
    return -1;
  }
  return slot;
}

bool TEngine::ReplaceTextureFromBitmap(vcl::TBitmap* Bitmap, const std::string& Name,
                                       int16_t Index, uint8_t AlphaBlend, vcl::TColor ColorKey) {
  // The index is 16 bits wide, so this can address entries up to 32767. False means an unused
  // index or a failed creation; in the second case the entry remains, with its new name and flag
  // but no picture.
  if (Index < 0 || std::size_t(Index) >= Textures.size() || !Textures[std::size_t(Index)])
    return false;
  TTexture* entry = Textures[std::size_t(Index)];
  entry->ReleaseTexture();
  if (!Name.empty()) entry->Name = shortName(Name);
  entry->AlphaBlend = AlphaBlend;
  LastResult = CreateTextureFromMemory(Bitmap, AlphaBlend, ColorKey, Index);
  return SUCCEEDED(LastResult);
}

bool TEngine::ReloadTexture(const std::string& Name, int16_t Index, uint8_t AlphaBlend,
                            vcl::TColor ColorKey) {
  if (Index < 0 || std::size_t(Index) >= Textures.size() || !Textures[std::size_t(Index)])
    return false;
  TTexture* entry = Textures[std::size_t(Index)];
  entry->ReleaseTexture();
  if (!Name.empty()) entry->Name = shortName(Name);
  entry->AlphaBlend = AlphaBlend;
  // An empty Name reloads the picture under the name the entry already has.
  LastResult = CreateTextureFromFile(Name.empty() ? entry->Name : Name, AlphaBlend, ColorKey, Index);
  return SUCCEEDED(LastResult);
}

// An invalid index changes nothing, so the texture and states set before remain in force.
void TEngine::SetTexture(int32_t Index) {
  if (!Device || !IsValidIndex(Textures, Index)) return;
  const TTexture* entry = Textures[std::size_t(Index)];
  if (entry->AlphaBlend) {
    // Switching depth off also stops depth writes. Blended textures therefore appear in drawing
    // order, over whatever is already there.
    Device->SetRenderState(D3DRS_ZENABLE, 0);
    Device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  } else {
    Device->SetRenderState(D3DRS_ZENABLE, 1);
    Device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  }
  Device->SetTexture(0, entry->Texture);
}

HRESULT TEngine::CreateTextureFromMemory(vcl::TBitmap* Bitmap, uint8_t AlphaBlend,
                                         vcl::TColor ColorKey, int32_t Index) {
  if (!IsValidIndex(Textures, Index)) return E_FAIL;
  TTexture* entry = Textures[std::size_t(Index)];
  entry->ReleaseTexture();
  entry->Info = {};
  if (!Bitmap || !Device || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return E_FAIL;
  HRESULT hr = E_FAIL;
  try {
    // The bitmap is written to memory in its file format, so D3DX decodes it and applies the
    // colour key just as for a file.
    vcl::TMemoryStream stream;
    Bitmap->SaveToStream(stream);
    // The texture takes the bitmap's own size (no rounding up to a power of two).
    hr = D3DXCreateTextureFromFileInMemoryEx(
        Device, stream.Memory(), UINT(stream.Size()), UINT(Bitmap->Width()),
        UINT(Bitmap->Height()), D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
        D3DX_FILTER_POINT, D3DX_FILTER_POINT, TextureColorKey(AlphaBlend, ColorKey), &entry->Info,
        nullptr, &entry->Texture);
  } catch (const std::exception&) {
    hr = E_FAIL;
  }
  if (FAILED(hr)) entry->ReleaseTexture();
  return hr;
}

int32_t TEngine::CreateTextureFromBitmap(vcl::TBitmap*& Bitmap, const std::string& Name,
                                         uint8_t AlphaBlend, vcl::TColor ColorKey,
                                         uint8_t Replace, uint8_t FromFile) {
  // The bitmap stays the caller's: it is neither freed nor kept, and the pointer is not changed.
  if (!Bitmap) return -1;
  const int32_t found = FindTexture(Name);
  if (found >= 0) {
    // Without Replace a known name returns its entry and the bitmap is ignored. With Replace the
    // index comes back even when the new picture fails; LastResult tells which it was.
    if (Replace) ReplaceTextureFromBitmap(Bitmap, Name, int16_t(found), AlphaBlend, ColorKey);
    return found;
  }
  const int32_t slot = TakeFreeSlot(Textures);
  auto* entry = new TTexture;
  Textures[std::size_t(slot)] = entry;
  entry->Name = shortName(Name);
  entry->AlphaBlend = AlphaBlend;
  entry->FromFile = FromFile;
  if (OnProgress) OnProgress("Create Texture " + Name + " from Bitmap");
  LastResult = CreateTextureFromMemory(Bitmap, AlphaBlend, ColorKey, slot);
  if (FAILED(LastResult)) {
    delete entry;
    GiveBackSlot(Textures, slot);
    return -1;
  }
  return slot;
}

// ---- Cube maps

HRESULT TEngine::LoadCubeTexture(const std::string& Name, IDirect3DCubeTexture8*& CubeTexture) {
  // The pointer is overwritten without a release, so the caller must have released its old
  // texture. Unlike for textures, the data pack comes before the files here, and resources are not
  // tried.
  CubeTexture = nullptr;
  HRESULT hr = E_FAIL;
  if (!Device) return hr;
  std::vector<uint8_t> data;
  if (readPacked(PakIndex, Name, data))
    hr = D3DXCreateCubeTextureFromFileInMemory(Device, data.data(), UINT(data.size()),
                                               &CubeTexture);
  if (FAILED(hr)) {
    if (CubeTexture) CubeTexture->Release();
    CubeTexture = nullptr;
    const std::string file = texturesFile(Name);
    if (!file.empty()) hr = D3DXCreateCubeTextureFromFile(Device, file.c_str(), &CubeTexture);
  }
  if (FAILED(hr) && CubeTexture) {
    CubeTexture->Release();
    CubeTexture = nullptr;
  }
  return hr;
}

HRESULT TEngine::CreateCubeRenderTarget(IDirect3DCubeTexture8*& CubeTexture) {
  CubeTexture = nullptr;
  if (!Device) return E_FAIL;
  // Direct3D allows render targets only in the default pool, which is why these maps must be
  // released and remade around a reset. Each face is 256 pixels wide with a single level.
  return Device->CreateCubeTexture(256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R8G8B8, D3DPOOL_DEFAULT,
                                   &CubeTexture);
}

int32_t TEngine::LoadCubicEnv(const std::string& Name, uint8_t RenderTarget) {
  if (Name.empty()) return -1;
  const int32_t found = FindCubicEnv(Name);
  // A known name returns its entry whatever its RenderTarget flag is, unlike LoadTexture, which
  // tells its entries apart by flag. For a render target the name is just the key in the list.
  if (found >= 0) return found;
  const int32_t slot = TakeFreeSlot(CubicEnvs);
  auto* env = new TCubicEnv;
  CubicEnvs[std::size_t(slot)] = env;
  env->Name = shortName(Name);
  env->RenderTarget = RenderTarget;
  LastResult = RenderTarget ? CreateCubeRenderTarget(env->Texture)
                            : LoadCubeTexture(Name, env->Texture);
  if (FAILED(LastResult)) {
    delete env;
    GiveBackSlot(CubicEnvs, slot);
    return -1;
  }
  return slot;
}

int32_t TEngine::ReloadCubicEnv(const std::string& Name, int16_t Index, uint8_t RenderTarget) {
  if (Index < 0 || std::size_t(Index) >= CubicEnvs.size() || !CubicEnvs[std::size_t(Index)])
    return -1;
  TCubicEnv* env = CubicEnvs[std::size_t(Index)];
  env->ReleaseTexture();
  env->Name = shortName(Name);
  env->RenderTarget = RenderTarget;
  LastResult = RenderTarget ? CreateCubeRenderTarget(env->Texture)
                            : LoadCubeTexture(Name, env->Texture);
  // A failed entry keeps its place, new name and flag. If it is a render target, restoreCubicEnv
  // tries again at the next restore, because its texture is null.
  return FAILED(LastResult) ? -1 : Index;
}

// ---- Pictures

bool LoadPicture(vcl::TBitmap*& Bitmap, const std::string& Name) {
  if (Name.empty()) return false;
  const std::string n = upperAscii(Name);
  // The length test must come first: for a name of three characters, size() - 4 would wrap round
  // and compare would throw outside the try block. A name ending in ".jpeg" is treated as a
  // bitmap.
  const bool jpeg = n.size() >= 4 && n.compare(n.size() - 4, 4, ".JPG") == 0;
  std::unique_ptr<vcl::TGraphic> reader;
  if (jpeg)
    reader = std::make_unique<vcl::TJPEGImage>();
  else
    reader = std::make_unique<vcl::TBitmap>();
  try {
    const std::string file = texturesFile(Name);
    std::vector<uint8_t> data;
    if (!file.empty()) {
      // A file that exists but cannot be read ends in the outer catch and returns false; the data
      // pack is not tried then, unlike in CreateTextureFromFile.
      reader->LoadFromFile(file);
    } else if (TheEngine && readPacked(TheEngine->PakIndex, Name, data)) {
      vcl::TMemoryStream stream;
      stream.WriteBuffer(data.data(), int64_t(data.size()));
      // Writing leaves the position at the end, so without the rewind the reader would find no
      // data.
      stream.SetPosition(0);
      reader->LoadFromStream(stream);
    } else if (!jpeg) {
      try {
        static_cast<vcl::TBitmap*>(reader.get())->LoadFromResourceName(resourceName(Name));
      } catch (const vcl::EResNotFound&) {
        return false;
      }
    } else {
      return false;
    }
    // Made only after a successful read and owned by the caller. If the conversion below throws,
    // the result is false although Bitmap may already be set.
    if (!Bitmap) Bitmap = new vcl::TBitmap;
    if (jpeg)
      static_cast<vcl::TJPEGImage*>(reader.get())->AssignTo(*Bitmap);
    else
      Bitmap->Assign(reader.get());
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace korvane::d3d8
