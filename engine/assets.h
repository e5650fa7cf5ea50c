// The engine's shared assets: textures, materials and cube maps in the engine's lists, found
// again by name and counted by reference, and pictures loaded into bitmaps. The loaders are
// TEngine operations (assets.cpp); the lists follow the slot rule of object_lists.h.
//
// Where the bytes come from, tried in this order until one step succeeds (names found without
// regard to case; "pack" is Data/data.pak of the program folder):
//   texture   <ProgramDir>/Textures/<name>, else <name> as given | pack | resource named after the
//             file name without folder and extension | the first file again (its result counts)
//   cube map  pack | <ProgramDir>/Textures/<name>
//   picture   <ProgramDir>/Textures/<name> | pack | bitmap resource (not for ".JPG")
#pragma once

#include "engine/current_build.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/resources.h"
#include "platform/d3dx9/d3dx9tex.h"

namespace korvane::engine {

// One texture of the cache. Placement is 1 for textures loaded by name; for textures made from a
// bitmap, where the picture sits in its power-of-two texture (PlacementOffset).
class TTexture : public TRefObject {
 public:
  explicit TTexture(const std::string& name) : TRefObject(name) {}
  ~TTexture() override;
  TTexture(const TTexture&) = delete;
  TTexture& operator=(const TTexture&) = delete;

  void Rename(const std::string& name) { Name = TSingleObject(name).GetName(); }
  void ReleaseTexture();

  d3d9::IDirect3DTexture9* Texture = nullptr;
  d3dx9::D3DXIMAGE_INFO Info{};  // of the loaded source; cleared before every load
  bool ColorKeyed = false;       // SetTexture switches alpha blending on for it
  uint8_t Placement = 1;
};

class TMaterial : public TRefObject {
 public:
  explicit TMaterial(const std::string& name) : TRefObject(name) {}
  D3DMATERIAL9 Material{};
};

class TCubicEnv : public TRefObject {
 public:
  explicit TCubicEnv(const std::string& name) : TRefObject(name) {}
  ~TCubicEnv() override;
  TCubicEnv(const TCubicEnv&) = delete;
  TCubicEnv& operator=(const TCubicEnv&) = delete;

  void Rename(const std::string& name) { Name = TSingleObject(name).GetName(); }
  void ReleaseTexture();

  d3d9::IDirect3DCubeTexture9* CubeTexture = nullptr;
};

// A Windows colour (0x00BBGGRR) as an opaque colour key; 0 (none) when not keyed.
D3DCOLOR ColorKeyValue(bool ColorKeyed, vcl::TColor ColorKey);

// Where a w x h picture sits in a W x H canvas for a placement code: 4 right middle, 5 left
// middle, 6 top left, 7 bottom left, 9 bottom right, 10 top right, 12 bottom centre, 13 top
// centre, any other centred. Halves round to even.
void PlacementOffset(uint8_t Placement, int W, int H, int w, int h, int& Left, int& Top);

// The smallest power of two at or above n (n >= 1).
int NextPowerOfTwo(int n);

// Loads the picture Name into Bitmap: the JPEG reader for the extension ".JPG" (any case), else
// the bitmap reader. With Transparent, TransparentColor becomes the bitmap's fixed transparent
// colour. False when no step found the picture or the picture was broken (the reader's error is
// then written to the engine log); Bitmap is changed only on success.
bool LoadPicture(vcl::TBitmap* Bitmap, const std::string& Name, bool Transparent,
                 vcl::TColor TransparentColor);
// The same; a null Bitmap is created first (and stays, empty, when the load fails).
bool LoadPictureBitmap(vcl::TBitmap*& Bitmap, const std::string& Name, bool Transparent,
                       vcl::TColor TransparentColor);

// The bytes of the pack entry Name of TheEngine's index; false when there is no engine, no entry,
// no pack file any more, or the entry reaches beyond the file.
bool ReadPackedFile(const std::string& Name, std::vector<uint8_t>& Data);

}  // namespace korvane::engine
