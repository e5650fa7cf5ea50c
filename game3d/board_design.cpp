/*
 * Puts a board design and a piece material, given as table row numbers, onto the 3D scene and the
 * 2D board. ApplyBoardDesign is the way in: it brings both numbers into range, dresses the squares
 * and the base, gives the 2D board its square pictures, switches the piece sets and last chooses
 * the piece look. That choice follows the switch because it reads the sets now in place: one
 * static set is enough for the material's look, while two animated sets get a strip joined from
 * two files. Textures, cube maps and materials travel as engine indexes, -1 for none.
 */
#include "game3d/board_design.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "chess/brett.h"
#include "chess/hooks.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "game3d/design_tables.h"
#include "game3d/host.h"
#include "game3d/piece_sets.h"
#include "game3d/scene_log.h"
#include "game3d/scene_state.h"
#include "platform/vcl/graphics.h"
#include "scene/terrain.h"
#include "scene/xfile.h"
#include "scene/xobject.h"

namespace korvane::game3d {

using d3d9::D3DCOLORVALUE;
using d3d9::D3DMATERIAL9;
using d3d9::D3DVECTOR;
using d3dx9::D3DXVECTOR3;
using engine::TheEngine;

// Null until a strip has been loaded; later loads are handed the same pointer again.
// LoadAnimatedStrip uses it without a null test once the white half has loaded.
vcl::TBitmap* PieceBitmap = nullptr;

namespace {

// In the AddEffect calls below each name goes with one number: 2 for this one, 3 for normal
// mapping, 4 for parallax. Change name and number together.
const char kPerPixel[] = "PerPixelPointLighting";
const char kNormalMapping[] = "NormalMappingPointLighting";
const char kParallax[] = "ParallaxNormalMappingPointLighting";

// Cursor 3 is the program's busy hand while a design is applied.
constexpr int32_t kHandCursor = 3;

D3DCOLORVALUE Grey(float g, float a = 1) { return D3DCOLORVALUE{g, g, g, a}; }
const D3DCOLORVALUE kWhite{1, 1, 1, 1};

// The structure is zeroed first and every field then set, so nothing undefined reaches Direct3D.
// Without a fifth argument the material gives off no light of its own.
D3DMATERIAL9 Material(D3DCOLORVALUE diffuse, D3DCOLORVALUE ambient, D3DCOLORVALUE specular, float power,
                      D3DCOLORVALUE emissive = D3DCOLORVALUE{0, 0, 0, 1}) {
  D3DMATERIAL9 m{};
  m.Diffuse = diffuse;
  m.Ambient = ambient;
  m.Specular = specular;
  m.Emissive = emissive;
  m.Power = power;
  return m;
}

// Callers read a negative result as "no texture" and pass it on as it is, so a missing picture
// leaves that slot empty and does not stop the design.
int32_t Texture(const std::string& name) { return TheEngine->LoadTexture(name, false, 0); }
int32_t Cube(const std::string& name) { return TheEngine->LoadCubicEnv(name, false); }

// The square material Name: the entry made by an earlier application of the design when there
// is one, so that choosing a design again does not grow the material list.
int32_t SquareMaterial(const std::string& name, const D3DMATERIAL9& material) {
  const int32_t found = engine::FindResource(TheEngine->Materials, name);
  if (found >= 0) {
    // The values are written on a hit too, so an entry that has come to differ from the table is
    // brought back to it while its index stays the same.
    TheEngine->Materials[std::size_t(found)]->Material = material;
    return found;
  }
  return TheEngine->CreateMaterial(name, material);
}

// Makes model names comparable: outer blanks and tabs go and letters become capitals, so "
// Brett1.x" and "BRETT1.X" count as one model. A name of blanks alone gives an empty string.
std::string Normalised(const std::string& name) {
  const auto first = name.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  std::string s = name.substr(first, name.find_last_not_of(" \t") - first + 1);
  // std::toupper is undefined for negative values, which a plain char above 127 can be; hence the
  // unsigned char parameter.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return s;
}

void ApplySquares(const TBoardDesign& design, int32_t index, engine::TD3DTerrain& board) {
  // Effects and all three texture slots are emptied first, because the branches below fill only
  // those they need and the last design's maps would otherwise stay on the board.
  board.ClearEffects();
  board.SetTexture(-1);
  board.SetTexture2(-1);
  board.SetTexture3(-1);
  int32_t light = -1, dark = -1, lightNormal = -1, darkNormal = -1, cube = -1;
  int32_t lightMaterial = -1, darkMaterial = -1;
  // One picture over the whole board leaves every index below at -1, so the cells get no texture
  // or material of their own. A height map counts only together with a normal map.
  if (!design.BoardTexture.empty()) {
    board.SetTexture(design.BoardTexture);
    if (!design.BoardNormalMap.empty()) {
      board.SetTexture2(design.BoardNormalMap);
      if (!design.BoardHeightMap.empty()) {
        if (board.AddEffect(4, kParallax)) board.SetTexture3(design.BoardHeightMap);
      } else {
        board.AddEffect(3, kNormalMapping);
      }
    } else {
      board.AddEffect(2, kPerPixel);
    }
  } else {
    dark = Texture(design.SquareTextureBlack);
    light = Texture(design.SquareTextureWhite);
    darkNormal = Texture(design.SquareNormalBlack);
    lightNormal = Texture(design.SquareNormalWhite);
    cube = Cube(design.SquareCubeMap);
    // Effects belong to the whole terrain, not to a cell, so one colour with a normal map is
    // enough to put both under normal mapping. Design 2 names metal1.dds as its cube map; if that
    // does not load, its squares keep white3a.jpg and black3a.jpg and are lit per pixel.
    if (cube < 0) {
      board.AddEffect(lightNormal >= 0 || darkNormal >= 0 ? 3 : 2,
                      lightNormal >= 0 || darkNormal >= 0 ? kNormalMapping : kPerPixel);
    } else {
      dark = Texture(design.SquareTextureBlackEnv);
      light = Texture(design.SquareTextureWhiteEnv);
    }
    // The design number makes the name, W2 and B2 for design 2, so each design keeps its own pair
    // of entries and SquareMaterial finds them again next time.
    lightMaterial = SquareMaterial("W" + std::to_string(index), design.SquareMaterialWhite);
    darkMaterial = SquareMaterial("B" + std::to_string(index), design.SquareMaterialBlack);
  }
  // Column x is file a..h, row y = 0 is rank 8: x + y even is a light square (a8, h1).
  for (int32_t x = 0; x < 8; ++x)
    for (int32_t y = 0; y < 8; ++y) {
      // Square a1 is x = 0, y = 7: the sum 7 is odd, so it is dark.
      const bool darkSquare = (x + y) % 2 == 1;
      board.SetCellInfo(engine::TPos{x, y}, darkSquare ? darkMaterial : lightMaterial,
                        darkSquare ? dark : light, darkSquare ? darkNormal : lightNormal, -1, cube, -1,
                        int8_t(darkSquare ? 0 : 1));
    }
}

// Changes the model only if the design names another one, then always rebuilds the look. The first
// match of four wins: cube map, normal map with height map, normal map alone, plain per-pixel
// lighting. A model that does not load leaves the old base standing in the new look.
void ApplyBase(const TBoardDesign& design, engine::TD3DObject& base, const engine::TD3DTerrain& board) {
  if (!design.BoardModel.empty() && Normalised(design.BoardModel) != Normalised(base.ModelName)) {
    const int32_t model = TheEngine->LoadXFile(design.BoardModel, D3DVECTOR{1, 1, 1}, 0, 0, -1);
    if (engine::TXFile* loaded = engine::IsValidIndex(TheEngine->XFiles, model)
                                     ? TheEngine->XFiles[std::size_t(model)]
                                     : nullptr) {
      // The new model takes the old one's size relative to its own.
      D3DXVECTOR3 current, own;
      base.GetScaleEx(true, current);
      loaded->GetMeshScale(false, own);
      // With a current scale of 0.052 and an own scale of 2 the mesh is set to 0.026. An axis
      // whose own scale is 0 takes the factor 1, which avoids a division by zero.
      loaded->SetMeshScale(D3DVECTOR{own.x != 0 ? current.x / own.x : 1, own.y != 0 ? current.y / own.y : 1,
                                     own.z != 0 ? current.z / own.z : 1});
      base.SetModel(model);
      D3DXVECTOR3 size;
      // The size has to be read after SetModel, since the height of the new model decides how far
      // down it goes.
      base.GetSize(size);
      const engine::TBoundingBox& b = board.WorldBox;
      // Centred under the board and lowered by its own height plus 0.01, the same rule BuildBoard
      // in environment.cpp uses, so a base swapped in later stands where a freshly built one
      // would.
      base.SetPosition(D3DVECTOR{board.Origin.x + (b.MaxX - b.MinX) / 2, board.Origin.y - size.y - 0.01f,
                                 board.Origin.z + (b.MaxZ - b.MinZ) / 2});
    }
  }
  base.ClearEffects();
  base.SetTexture(Texture(design.BoardModelTexture));
  base.SetEnvTexture(-1);
  base.SetTexture2(-1);
  base.SetTexture3(-1);
  // The normal map branch below turns this on; without the reset here a later design would keep
  // that branch's white material.
  base.UseOwnMaterial = false;
  base.Specular = false;
  if (!design.BoardModelCubeMap.empty()) {
    base.SetEnvTexture(Cube(design.BoardModelCubeMap));
  } else if (!design.BoardModelNormalMap.empty() && !design.BoardModelHeightMap.empty()) {
    base.SetTexture2(design.BoardModelNormalMap);
    base.SetTexture3(design.BoardModelHeightMap);
    base.AddEffect(4, kParallax);
  } else if (!design.BoardModelNormalMap.empty()) {
    base.SetTexture2(design.BoardModelNormalMap);
    base.AddEffect(3, kNormalMapping);
    base.SetMaterial(Material(kWhite, kWhite, kWhite, 10));
    base.UseOwnMaterial = true;
  } else {
    base.AddEffect(2, kPerPixel);
  }
}

// A picture that does not load leaves the 2D board's present pattern for that colour. Both bitmaps
// are locals, so the pointers handed over are good only until this function returns.
void Apply2DSquares(const TBoardDesign& design, chess::TBrett* brett) {
  if (!brett) return;
  vcl::TBitmap white, black;
  if (engine::LoadPicture(&white, design.SquareTextureWhite, false, 0)) brett->SetWhiteSquarePattern(&white);
  if (engine::LoadPicture(&black, design.SquareTextureBlack, false, 0)) brett->SetBlackSquarePattern(&black);
}

// One colour's look of a piece material.
struct TPieceLook {
  // ApplyPieceMaterial fills one of these for each colour and then hands it to every object of
  // that colour.
  int32_t Texture = -1, Cube = -1, Normal = -1, Extra = -1;
};

// The index must already lie inside the table, which ApplyBoardDesign sees to. The picture number
// is set before the engine test because the 2D board needs it even when there is no 3D scene to
// dress.
void ApplyPieceMaterial(int32_t index, bool engineReady, int32_t& picture) {
  const TPieceMaterial& m = PieceMaterials[std::size_t(index)];
  D3DMATERIAL9 whiteMaterial, blackMaterial;
  picture = PieceMaterialColours(index, ReflectionsOn == 1, whiteMaterial, blackMaterial);
  if (!engineReady) return;
  TPieceLook white, black;
  // The reflection textures are only a first choice, which the plain ones further down replace
  // where no cube map is in use. For material 7 White shows marble15.jpg with reflections on and
  // metal1.dds loaded, otherwise sand.jpg.
  if (ReflectionsOn == 1) {
    black.Texture = Texture(m.ReflTextureBlack);
    white.Texture = Texture(m.ReflTextureWhite);
    if (!m.CubeMapWhite.empty()) white.Cube = Cube(m.CubeMapWhite);
    if (!m.CubeMapBlack.empty()) black.Cube = Cube(m.CubeMapBlack);
  }
  // A colour without a usable cube map takes its plain texture.
  if (white.Cube < 0 && !m.TextureWhite.empty()) white.Texture = Texture(m.TextureWhite);
  if (black.Cube < 0 && !m.TextureBlack.empty()) black.Texture = Texture(m.TextureBlack);
  white.Normal = Texture(m.NormalMapWhite);
  black.Normal = Texture(m.NormalMapBlack);
  white.Extra = Texture(m.ExtraTextureWhite);
  black.Extra = Texture(m.ExtraTextureBlack);
  if (index == 2) white.Cube = -1;
  // Dropped only after the textures were chosen, so the pieces keep the texture picked above but
  // lose the environment map. Material 12 loads glanz1.dds and is still drawn without it.
  if (index >= 10 && index <= 12) white.Cube = black.Cube = -1;

  for (engine::TD3DObject* object : TheEngine->Objects) {
    // Group 0 is White and group 1 Black; empty slots and objects of other groups are passed over.
    if (!object || (object->Group != 0 && object->Group != 1)) continue;
    const TPieceLook& look = object->Group == 0 ? white : black;
    object->ClearEffects();
    object->SetTexture(look.Texture);
    object->SetEnvTexture(look.Cube);
    object->SetTexture2(look.Normal);
    if (look.Normal > -1) object->AddEffect(3, kNormalMapping);
    object->SetExtraTexture(look.Extra, "");
    object->SetMaterial(object->Group == 0 ? whiteMaterial : blackMaterial);
    object->UseOwnMaterial = true;
  }
}

// The picture number of an animated set's 2D pieces.
int32_t AnimatedPicture(uint8_t set) {
  // White set 5 against black set 6 gives fig2d9w.bmp and fig2d9s.bmp; sets 7 and 5 give
  // fig2d10w.bmp and fig2d9s.bmp.
  if (set == 5 || set == 6) return 9;
  if (set == 7) return 10;
  if (set == 8) return 11;
  return 12;  // sets 9 and 10
}

// Both sets animated: the white half of the strip from the white set's "w" file, the black
// half from the black set's "s" file.
void LoadAnimatedStrip(uint8_t whiteSet, uint8_t blackSet) {
  const bool white = engine::LoadPictureBitmap(
      PieceBitmap, "fig2d" + std::to_string(AnimatedPicture(whiteSet)) + "w.bmp", false, 0);
  vcl::TBitmap* second = nullptr;
  const bool black = engine::LoadPictureBitmap(
      second, "fig2d" + std::to_string(AnimatedPicture(blackSet)) + "s.bmp", false, 0);
  // Takes over whatever the loader left in the pointer before the early return below, so the
  // temporary bitmap is deleted on both ways out.
  std::unique_ptr<vcl::TBitmap> owned(second);
  if (!white || !black) {
    SceneLog("The 2D pieces of the animated sets could not be loaded");
    return;
  }
  const int32_t width = PieceBitmap->Width();
  // Doubling the width makes room on the right and counts on the white half staying at the left.
  // The black half is drawn at its own width, which meets the white one exactly when both pictures
  // are equally wide.
  PieceBitmap->SetWidth(width * 2);
  PieceBitmap->Canvas()->Draw(second->Width(), 0, second);
}

}  // namespace

namespace {

// The materials as each piece material sets them, before Black's highlight is toned down.
int32_t TableColours(int32_t material, bool on, D3DMATERIAL9& W, D3DMATERIAL9& B) {
  const D3DCOLORVALUE none{0, 0, 0, 1};
  // The return value is the N of fig2dN.bmp, and several materials share one: 0 and 1 both give 0,
  // materials 10 to 12 give 6. A lower power spreads the highlight wider.
  switch (material) {
    case 0:
      W = on ? Material(Grey(0.5f), Grey(0.4f), kWhite, 300)
             : Material({0.9f, 0.86f, 0.9f, 1}, {0.2f, 0.2f, 0.17f, 1}, kWhite, 100);
      B = on ? Material(Grey(0.8f), Grey(0.8f), {0.9f, 0.9f, 0.9f, 0}, 10, {0.9f, 0.9f, 0.9f, 1})
             : Material(Grey(0.11f), Grey(0.07f), kWhite, 50);
      return 0;
    case 1:
      W = B = Material(kWhite, kWhite, kWhite, on ? 10 : 50);
      return 0;
    case 2:
      W = Material(kWhite, Grey(0.4f), Grey(0.6f), 100);
      B = Material(kWhite, kWhite, kWhite, 10, Grey(0.1f));
      return 1;
    case 3:
    case 15:
      W = Material(kWhite, kWhite, Grey(0.5f), 10);
      B = Material(Grey(0.7f), Grey(0.7f), Grey(0.5f), 10);
      return 1;
    case 4: {
      const D3DCOLORVALUE w = on ? kWhite : D3DCOLORVALUE{0.5f, 0.6f, 0.6f, 1};
      const D3DCOLORVALUE b = on ? Grey(0.6f) : D3DCOLORVALUE{0.2f, 0.3f, 0.3f, 1};
      W = Material(w, w, kWhite, 5);
      B = Material(b, b, kWhite, 5);
      return 2;
    }
    case 5:
      W = B = Material(kWhite, kWhite, kWhite, on ? 6 : 10);
      return 2;
    case 6: {
      const D3DCOLORVALUE w = Grey(on ? 0.9f : 0.6f);
      const D3DCOLORVALUE b = on ? Grey(0.8f) : D3DCOLORVALUE{0.4f, 0.4f, 0.35f, 1};
      W = Material(w, w, on ? Grey(0.8f) : kWhite, 5);
      B = Material(b, b, kWhite, 5);
      return 3;
    }
    case 7: {
      const D3DCOLORVALUE w = on ? kWhite : D3DCOLORVALUE{0.85f, 0.85f, 0.8f, 1};
      const D3DCOLORVALUE b = on ? D3DCOLORVALUE{0.6f, 0.6f, 0.5f, 1} : D3DCOLORVALUE{0.5f, 0.5f, 0.4f, 1};
      const D3DCOLORVALUE specular = on ? kWhite : D3DCOLORVALUE{1, 1, 0.8f, 1};
      W = Material(w, w, specular, 5);
      B = Material(b, b, specular, 20);
      return 4;
    }
    case 8:
      W = Material(Grey(0.5f), Grey(0.5f), Grey(0.4f), 2);
      B = Material(kWhite, kWhite, Grey(0.5f), 10);
      return 5;
    case 9:
      W = B = Material(kWhite, kWhite, kWhite, 10);
      return 5;
    case 10:
    case 11:
    case 12:
      W = Material(Grey(0.5f), Grey(0.5f), Grey(0.5f), 5);
      B = Material(Grey(0.4f), Grey(0.4f), Grey(0.5f), 5);
      return 6;
    case 13: {
      // The second number is the alpha. Direct3D lighting takes a material's opacity from its
      // diffuse alpha, so these pieces are slightly see-through, more so with reflections on (0.85
      // against 0.95).
      const D3DCOLORVALUE w = on ? Grey(1, 0.85f) : Grey(1, 0.95f);
      const D3DCOLORVALUE b = on ? Grey(1, 0.85f) : D3DCOLORVALUE{0.2f, 0.18f, 0.2f, 0.95f};
      W = Material(w, w, kWhite, 80);
      B = Material(b, b, kWhite, on ? 50 : 60, Grey(0.2f));
      return 7;
    }
    case 14: {
      const D3DCOLORVALUE w = on ? D3DCOLORVALUE{1, 1, 0.4f, 0.9f} : Grey(1, 0.95f);
      const D3DCOLORVALUE b = on ? D3DCOLORVALUE{0.4f, 1, 1, 0.9f} : D3DCOLORVALUE{0.5f, 0.5f, 0.4f, 0.95f};
      W = Material(w, w, kWhite, on ? 50 : 80, Grey(0.1f));
      B = Material(b, b, kWhite, on ? 50 : 80, Grey(0.1f));
      return 8;
    }
    default:
      // ApplyBoardDesign cannot get here, as 0 to 15 all have a case; a direct caller with another
      // number gets plain white for both colours.
      W = B = Material(kWhite, kWhite, kWhite, 10, none);
      return 0;
  }
}

// How much of its specular colour a black piece shows. The lighting gives every piece unit
// normals, so a broad highlight (powers 5 to 60) adds up to its whole specular colour over
// every face turned towards the light's mirror direction, and per-vertex lighting gives a
// flat face one highlight all over: on a dark piece such a face (the knight's head seen from
// White's side) reads as white. A third keeps the sheen on the round pieces and leaves Black
// dark; White is bright already and keeps its full highlight.
constexpr float BlackHighlight = 0.3f;

}  // namespace

// Both materials are filled afresh on each call, so the toning never adds up over repeated calls.
// Black of material 8 goes from a specular 0.5 to 0.15, and a full white one to 0.3; alpha and
// White are left alone.
int32_t PieceMaterialColours(int32_t material, bool on, D3DMATERIAL9& W, D3DMATERIAL9& B) {
  const int32_t picture = TableColours(material, on, W, B);
  B.Specular.r *= BlackHighlight;
  B.Specular.g *= BlackHighlight;
  B.Specular.b *= BlackHighlight;
  return picture;
}

void ApplyBoardDesign(int16_t Design, int16_t Material, uint8_t WhiteSet, uint8_t BlackSet, bool Force) {
  // The settings are a file anyone can edit: never read past a table.
  if (Design < 0 || Design >= BoardDesignCount) {
    SceneLog("Board design " + std::to_string(Design) + " does not exist; design 0 is used");
    Design = 0;
  }
  if (Material < 0 || Material >= PieceMaterialCount) {
    SceneLog("Piece material " + std::to_string(Material) + " does not exist; material 0 is used");
    Material = 0;
  }
  // FillDesignTables must have run before this, otherwise the row holds only empty names.
  const TBoardDesign& design = BoardDesigns[std::size_t(Design)];
  chess::SetScreenCursor(kHandCursor);
  int32_t picture = 2;

  const bool engineReady = TheEngine && TheEngine->Initialized;
  engine::TD3DTerrain* board = engineReady && engine::IsValidIndex(TheEngine->Terrains, BoardTerrain)
                                   ? TheEngine->Terrains[std::size_t(BoardTerrain)]
                                   : nullptr;
  // The base is measured against the board terrain, so without a board it is left out as well.
  if (board) {
    ApplySquares(design, Design, *board);
    if (engine::IsValidIndex(TheEngine->Objects, BoardBase))
      ApplyBase(design, *TheEngine->Objects[std::size_t(BoardBase)], *board);
  }
  chess::TBrett* brett = Host().Board2D();
  Apply2DSquares(design, brett);

  // An unchanged set is left standing unless Force asks for a rebuild. The second argument is the
  // side, 1 for White and -1 for Black.
  if (WhitePieceSet != WhiteSet || Force) SwitchPieceSet(WhiteSet, 1, Force);
  if (BlackPieceSet != BlackSet || Force) SwitchPieceSet(BlackSet, -1, Force);

  // Without an engine the sets cannot switch; the strip follows the sets asked for.
  const uint8_t white = engineReady ? WhitePieceSet : WhiteSet;
  const uint8_t black = engineReady ? BlackPieceSet : BlackSet;
  // One static colour is enough for this branch, and the whole 2D strip then comes from the
  // material's picture, even for an animated opponent.
  if (chess::IsStaticPieceSet(white) || chess::IsStaticPieceSet(black)) {
    ApplyPieceMaterial(Material, engineReady, picture);
    if (!engine::LoadPictureBitmap(PieceBitmap, "fig2d" + std::to_string(picture) + ".bmp", false, 0))
      SceneLog("The 2D pieces fig2d" + std::to_string(picture) + ".bmp could not be loaded");
  } else {
    LoadAnimatedStrip(white, black);
  }
  if (brett && PieceBitmap && PieceBitmap->Width() > 0) {
    brett->SetPieceBitmap(PieceBitmap, chess::TFigurenset::User);
    brett->Redraw();
  }
  // After the range checks both numbers fit into int8_t. The next environment build starts from
  // them (TBuild in environment.cpp).
  DesignIndex = int8_t(Design);
  MaterialIndex = int8_t(Material);
  chess::SetScreenCursor(0);
}

}  // namespace korvane::game3d
