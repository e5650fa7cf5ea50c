// The texture, material and cube-map caches, their lookup through the folders, the data pack and
// the program's resources, and the picture loaders.
#include "engine/assets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>

#include "engine/object_lists.h"
#include "scene/cal3d_model.h"
#include "scene/md2_model.h"
#include "scene/xfile.h"
#include "platform/settings/paths.h"
#include "platform/vcl/classes.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/sysutils.h"

namespace korvane::engine {

namespace {

std::string upperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// The file-name part of a name given with '/' or '\' separators.
std::string fileNamePart(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The extension with its dot ("" when none).
std::string extensionOf(const std::string& name) {
  const std::string file = fileNamePart(name);
  const std::size_t dot = file.rfind('.');
  return dot == std::string::npos ? std::string() : file.substr(dot);
}

std::string baseNameOf(const std::string& name) {
  const std::string file = fileNamePart(name);
  const std::size_t dot = file.rfind('.');
  return dot == std::string::npos ? file : file.substr(0, dot);
}

// <ProgramDir>/Textures/<name>, found without regard to case; "" when it does not exist.
std::string textureFolderFile(const std::string& name) {
  if (name.empty()) return {};
  return settings::FindFileNoCase(settings::ProgramDir(), "Textures/" + name);
}

// The name as the caller passed it, when it names an existing file.
std::string existingFile(const std::string& name) {
  if (name.empty()) return {};
  std::string path = name;
  for (char& c : path)
    if (c == '\\') c = '/';
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) ? path : std::string();
}

bool readPacked(const TPakIndex& index, const std::string& name, std::vector<uint8_t>& data) {
  return ReadPakEntry(settings::ProgramDir(), index, name, data);
}

vcl::TPixelFormat drawableFormat(vcl::TPixelFormat f) {
  switch (f) {
    case vcl::pf15bit:
    case vcl::pf16bit:
    case vcl::pf24bit:
    case vcl::pf32bit:
      return f;
    default:
      return vcl::pf24bit;  // palette and device formats are drawn on in true colour
  }
}

}  // namespace

// ---- Entries

TTexture::~TTexture() { ReleaseTexture(); }

void TTexture::ReleaseTexture() {
  if (Texture) Texture->Release();
  Texture = nullptr;
}

TCubicEnv::~TCubicEnv() { ReleaseTexture(); }

void TCubicEnv::ReleaseTexture() {
  if (CubeTexture) CubeTexture->Release();
  CubeTexture = nullptr;
}

D3DCOLOR ColorKeyValue(bool ColorKeyed, vcl::TColor ColorKey) {
  if (!ColorKeyed) return 0;
  const uint32_t c = uint32_t(ColorKey);
  const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  return 0xFF000000u + r * 65536u + g * 256u + b;
}

int NextPowerOfTwo(int n) {
  int p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

void PlacementOffset(uint8_t Placement, int W, int H, int w, int h, int& Left, int& Top) {
  const int halfX = int(std::lrint((W - w) / 2.0)), halfY = int(std::lrint((H - h) / 2.0));
  switch (Placement) {
    case 4: Left = W - w; Top = halfY; break;
    case 5: Left = 0; Top = halfY; break;
    case 6: Left = 0; Top = 0; break;
    case 7: Left = 0; Top = H - h; break;
    case 9: Left = W - w; Top = H - h; break;
    case 10: Left = W - w; Top = 0; break;
    case 12: Left = halfX; Top = H - h; break;
    case 13: Left = halfX; Top = 0; break;
    default: Left = halfX; Top = halfY; break;
  }
}

bool ReadPackedFile(const std::string& Name, std::vector<uint8_t>& Data) {
  Data.clear();
  return TheEngine && readPacked(TheEngine->PakIndex, Name, Data);
}

// ---- Textures

HRESULT TEngine::CreateTextureFromFile(const std::string& Name, bool ColorKeyed,
                                       vcl::TColor ColorKey, int32_t Index) {
  if (OnProgress) OnProgress("Create Texture from File");
  if (!IsValidIndex(Textures, Index) || !Device) return E_FAIL;
  TTexture* entry = Textures[std::size_t(Index)];
  entry->ReleaseTexture();
  entry->Info = {};
  const D3DCOLOR key = ColorKeyValue(ColorKeyed, ColorKey);

  auto fromFile = [&](const std::string& path) {
    return D3DXCreateTextureFromFileEx(Device, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                       D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR,
                                       D3DX_FILTER_LINEAR, key, &entry->Info, nullptr, &entry->Texture);
  };

  // 1. The textures folder, else the name as given.
  std::string file = textureFolderFile(Name);
  if (file.empty()) file = existingFile(Name);
  if (!file.empty() && SUCCEEDED(fromFile(file))) return D3D_OK;
  // 2. The data pack.
  std::vector<uint8_t> data;
  if (readPacked(PakIndex, Name, data) &&
      SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(
          Device, data.data(), UINT(data.size()), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
          D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, key, &entry->Info,
          nullptr, &entry->Texture)))
    return D3D_OK;
  // 3. The program's resources.
  if (SUCCEEDED(D3DXCreateTextureFromResourceEx(
          Device, nullptr, baseNameOf(Name).c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
          D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, key, &entry->Info,
          nullptr, &entry->Texture)))
    return D3D_OK;
  // 4. The first step's file again; its result is the answer.
  entry->Info = {};
  return fromFile(file.empty() ? settings::ProgramDir() + "/Textures/" + Name : file);
}

int32_t TEngine::LoadTexture(const std::string& Name, bool ColorKeyed, vcl::TColor ColorKey) {
  if (Name.empty()) return -1;
  std::string entryName = Name;
  const int32_t found = FindResource(Textures, Name);
  if (found >= 0) {
    TTexture* t = Textures[std::size_t(found)];
    if (t->ColorKeyed == ColorKeyed) {
      t->IncRef();
      return found;
    }
    // The other colour-key variant lives under "*" + name, shared like the first.
    entryName = "*" + Name;
    const int32_t other = FindResource(Textures, entryName);
    if (other >= 0 && Textures[std::size_t(other)]->ColorKeyed == ColorKeyed) {
      Textures[std::size_t(other)]->IncRef();
      return other;
    }
  }
  const int32_t slot = TakeSlot(*this, KindTexture, Textures);
  TTexture* t = new TTexture(entryName);
  Textures[std::size_t(slot)] = t;
  t->IncRef();
  t->ColorKeyed = ColorKeyed;
  t->Placement = 1;
  if (OnProgress) OnProgress("Load Texture " + Name + " from Ressource");
  if (FAILED(CreateTextureFromFile(Name, ColorKeyed, ColorKey, slot))) {
    delete t;
    GiveBackSlot(Textures, slot);
    return -1;
  }
  return slot;
}

int32_t TEngine::CreateTextureFromBitmap(vcl::TBitmap* Bitmap, const std::string& Name,
                                         bool ColorKeyed, vcl::TColor ColorKey, bool Replace,
                                         uint8_t Placement) {
  if (!Bitmap) return -1;
  const int32_t found = FindResource(Textures, Name);
  if (found >= 0) {
    if (Replace)
      ReplaceTextureFromBitmap(Bitmap, Name, int16_t(found), ColorKeyed, ColorKey);
    else
      Textures[std::size_t(found)]->IncRef();
    return found;
  }
  const int32_t slot = TakeSlot(*this, KindTexture, Textures);
  TTexture* t = new TTexture(Name);
  Textures[std::size_t(slot)] = t;
  t->IncRef();
  t->ColorKeyed = ColorKeyed;
  t->Placement = Placement;
  if (OnProgress) OnProgress("Create Texture " + Name + " from Bitmap");
  const HRESULT hr = CreateTextureFromMemory(Bitmap, ColorKeyed, ColorKey, slot);
  LastResult = hr;
  if (FAILED(hr)) {
    Log("Create Texture " + Name + " from Bitmap failed");
    delete t;
    GiveBackSlot(Textures, slot);
    return -1;
  }
  return slot;
}

bool TEngine::ReplaceTextureFromBitmap(vcl::TBitmap* Bitmap, const std::string& Name, int16_t Index,
                                       bool ColorKeyed, vcl::TColor ColorKey) {
  if (!IsValidIndex(Textures, Index)) return false;
  TTexture* t = Textures[std::size_t(Index)];
  t->ReleaseTexture();
  if (!Name.empty()) t->Rename(Name);
  t->ColorKeyed = ColorKeyed;
  const HRESULT hr = CreateTextureFromMemory(Bitmap, ColorKeyed, ColorKey, Index);
  LastResult = hr;
  return SUCCEEDED(hr);
}

HRESULT TEngine::CreateTextureFromMemory(vcl::TBitmap* Bitmap, bool ColorKeyed,
                                         vcl::TColor ColorKey, int32_t Index) {
  if (OnProgress) OnProgress("Create Texture from Memory");
  if (!IsValidIndex(Textures, Index) || !Bitmap || !Device) return E_FAIL;
  TTexture* entry = Textures[std::size_t(Index)];
  const D3DCOLOR key = ColorKeyValue(ColorKeyed, ColorKey);
  entry->ReleaseTexture();
  entry->Info = {};

  HRESULT hr = E_FAIL;
  try {
    const int w0 = Bitmap->Width(), h0 = Bitmap->Height();
    if (w0 > 0 && h0 > 0) {
      const vcl::TPixelFormat format = drawableFormat(Bitmap->PixelFormat());
      const vcl::TColor brush = Bitmap->Canvas()->Brush()->Color();
      // Larger than the device takes: scaled down in place, keeping the aspect ratio.
      const int maxW = int(DeviceCaps.MaxTextureWidth), maxH = int(DeviceCaps.MaxTextureHeight);
      if ((maxW > 0 && w0 > maxW) || (maxH > 0 && h0 > maxH)) {
        int cw = w0, ch = h0;
        if (maxW > 0 && w0 > maxW) {
          ch = std::max(1, int(std::lrint(double(h0) * maxW / w0)));
          cw = maxW;
        }
        if (maxH > 0 && h0 > maxH && ch > maxH) {
          cw = std::max(1, int(std::lrint(double(cw) * maxH / ch)));
          ch = maxH;
        }
        vcl::TBitmap copy(cw, ch, format);
        copy.Canvas()->Brush()->SetColor(brush);
        copy.Canvas()->StretchDraw(vcl::TRect(0, 0, cw, ch), Bitmap);
        Bitmap->SetSize(cw, ch);
        Bitmap->Canvas()->Draw(0, 0, &copy);
      }
      // Padded to powers of two with the brush colour, the picture at its placement.
      const int w = Bitmap->Width(), h = Bitmap->Height();
      const int W = NextPowerOfTwo(w), H = NextPowerOfTwo(h);
      vcl::TMemoryStream stream;
      if (W != w || H != h) {
        vcl::TBitmap canvas(W, H, format);
        canvas.Canvas()->Brush()->SetColor(brush);
        canvas.Canvas()->FillRect(vcl::TRect(0, 0, W, H));
        int left = 0, top = 0;
        PlacementOffset(entry->Placement, W, H, w, h, left, top);
        canvas.Canvas()->Draw(left, top, Bitmap);
        canvas.SaveToStream(stream);
      } else {
        Bitmap->SaveToStream(stream);
      }
      hr = D3DXCreateTextureFromFileInMemoryEx(
          Device, stream.Memory(), UINT(stream.Size()), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
          D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_POINT, D3DX_FILTER_POINT, key, &entry->Info,
          nullptr, &entry->Texture);
    }
  } catch (const std::exception& e) {
    Log("Create Texture from Memory: " + std::string(e.what()));
    entry->ReleaseTexture();
    hr = E_FAIL;
  }
  if (OnProgress) OnProgress("Ok Texture from Memory");
  return hr;
}

// ---- Materials

int32_t TEngine::CreateMaterial(const std::string& Name, const D3DMATERIAL9& Material) {
  static const D3DMATERIAL9 zero{};
  if (Name.empty() || std::memcmp(&Material, &zero, sizeof zero) == 0) return -1;
  const int32_t slot = TakeSlot(*this, KindNone, Materials);
  TMaterial* m = new TMaterial(Name);
  m->Material = Material;
  m->IncRef();
  Materials[std::size_t(slot)] = m;
  return slot;
}

bool TEngine::SetMaterial(int32_t Index) {
  if (!IsValidIndex(Materials, Index) || !Device) return false;
  return SUCCEEDED(Device->SetMaterial(&Materials[std::size_t(Index)]->Material));
}

void TEngine::SetTexture(uint32_t Stage, int32_t Index) {
  if (!IsValidIndex(Textures, Index) || !Device) return;
  const TTexture* t = Textures[std::size_t(Index)];
  if (t->ColorKeyed) {
    Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Device->SetTextureStageState(Stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  } else {
    Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  }
  Device->SetTexture(Stage, t->Texture);
}

// ---- Cube maps

HRESULT TEngine::LoadCubeTexture(const std::string& Name, d3d9::IDirect3DCubeTexture9*& CubeTexture) {
  CubeTexture = nullptr;
  if (!Device) return E_FAIL;
  std::vector<uint8_t> data;
  if (readPacked(PakIndex, Name, data) &&
      SUCCEEDED(D3DXCreateCubeTextureFromFileInMemory(Device, data.data(), UINT(data.size()),
                                                      &CubeTexture)))
    return D3D_OK;
  std::string file = textureFolderFile(Name);
  if (file.empty()) file = settings::ProgramDir() + "/Textures/" + Name;
  return D3DXCreateCubeTextureFromFile(Device, file.c_str(), &CubeTexture);
}

HRESULT TEngine::CreateCubeRenderTarget(d3d9::IDirect3DCubeTexture9*& CubeTexture) {
  CubeTexture = nullptr;
  if (!Device) return E_FAIL;
  return Device->CreateCubeTexture(256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R8G8B8, D3DPOOL_DEFAULT,
                                   &CubeTexture, nullptr);
}

int32_t TEngine::LoadCubicEnv(const std::string& Name, bool RenderTarget) {
  if (Name.empty()) return -1;
  const int32_t found = FindResource(CubicEnvs, Name);
  if (found >= 0) return found;
  const int32_t slot = TakeSlot(*this, KindNone, CubicEnvs);
  TCubicEnv* env = new TCubicEnv(Name);
  CubicEnvs[std::size_t(slot)] = env;
  const HRESULT hr = RenderTarget ? CreateCubeRenderTarget(env->CubeTexture)
                                  : LoadCubeTexture(Name, env->CubeTexture);
  LastResult = hr;
  if (FAILED(hr)) {
    delete env;
    GiveBackSlot(CubicEnvs, slot);
    return -1;
  }
  return slot;
}

int32_t TEngine::ReloadCubicEnv(const std::string& Name, int16_t Index, bool RenderTarget) {
  if (!IsValidIndex(CubicEnvs, Index)) return -1;
  TCubicEnv* env = CubicEnvs[std::size_t(Index)];
  env->ReleaseTexture();
  env->Rename(Name);
  const HRESULT hr = RenderTarget ? CreateCubeRenderTarget(env->CubeTexture)
                                  : LoadCubeTexture(Name, env->CubeTexture);
  LastResult = hr;
  return FAILED(hr) ? -1 : Index;
}

// ---- Release

bool TEngine::ReleaseResource(uint8_t Kind, int32_t Index) {
  switch (Kind) {
    case KindTexture: {
      if (!IsValidIndex(Textures, Index)) return false;
      TTexture* t = Textures[std::size_t(Index)];
      t->DecRef();
      if (t->RefCount > 0) return false;
      delete t;
      Textures[std::size_t(Index)] = nullptr;
      return true;
    }
    // 13 .x models, 14 MD2 models, 15 Cal3D models: freed here without a count test (the
    // deletion of their last instance tests it), added with their classes.
    case KindXFile:
      return FreeListEntry(XFiles, Index);
    case KindMD2Model:
      return FreeListEntry(MD2Models, Index);
    case KindCal3DModel:
      return FreeListEntry(Cal3DModels, Index);
    default:
      return false;
  }
}

// ---- Pictures

bool LoadPicture(vcl::TBitmap* Bitmap, const std::string& Name, bool Transparent,
                 vcl::TColor TransparentColor) {
  if (!Bitmap || Name.empty()) return false;
  const bool jpeg = upperAscii(extensionOf(Name)) == ".JPG";
  std::unique_ptr<vcl::TGraphic> reader;
  if (jpeg)
    reader = std::make_unique<vcl::TJPEGImage>();
  else
    reader = std::make_unique<vcl::TBitmap>();
  try {
    const std::string file = textureFolderFile(Name);
    if (!file.empty()) {
      reader->LoadFromFile(file);
    } else if (TheEngine && TheEngine->FindPakEntry(Name) >= 0) {
      std::vector<uint8_t> data;
      if (!ReadPackedFile(Name, data)) return false;  // pack gone or entry cut short
      vcl::TMemoryStream stream;
      stream.WriteBuffer(data.data(), int64_t(data.size()));
      stream.SetPosition(0);
      reader->LoadFromStream(stream);
    } else if (!jpeg) {
      try {
        static_cast<vcl::TBitmap*>(reader.get())->LoadFromResourceName(baseNameOf(Name));
      } catch (const vcl::EResNotFound&) {
        return false;
      }
    } else {
      return false;
    }
    if (jpeg)
      static_cast<vcl::TJPEGImage*>(reader.get())->AssignTo(*Bitmap);
    else
      Bitmap->Assign(reader.get());
  } catch (const std::exception& e) {
    if (TheEngine) TheEngine->Log("LoadPicture " + Name + ": " + e.what());
    return false;
  }
  if (Transparent) {
    Bitmap->SetTransparent(true);
    Bitmap->SetTransparentColor(TransparentColor);
  }
  return true;
}

bool LoadPictureBitmap(vcl::TBitmap*& Bitmap, const std::string& Name, bool Transparent,
                       vcl::TColor TransparentColor) {
  if (!Bitmap) Bitmap = new vcl::TBitmap;
  return LoadPicture(Bitmap, Name, Transparent, TransparentColor);
}

}  // namespace korvane::engine
