/*
 * Builds two scenes for checking pictures by eye: a grid of 3D queens, one pair for each row of a
 * material table, and a flat page of 2D piece strips. The queens' object indices and the
 * reflection switch live in file-level variables, so the key handler can dress the same objects
 * again without rebuilding them. The strips' texture indices are kept the same way, for a drawing
 * callback that the engine holds. Each build function must therefore run before the key handler or
 * callback that reads its indices.
 */
#include "tools/scene-viewer/material_sheet.h"

#include <array>
#include <string>

#include "engine/engine.h"
#include "game3d/figure.h"
#include "game3d/piece_sets.h"
#include "platform/settings/paths.h"
#include "scene/light.h"
#include "scene/simple_obj.h"
#include "scene/xobject.h"

namespace korvane::viewer {

using namespace korvane::engine;

namespace {

// The materials' pictures: textures, reflection textures, extra textures and cube maps of each
// colour ("" none).
struct TMaterialLook {
  const char *Texture[2], *Reflection[2], *Extra[2], *Cube[2];
};

// The row is the material and the inner index the colour, 0 white and 1 black: Looks[0].Cube[1] is
// "glanz4.dds", while white has no cube map there.
const TMaterialLook Looks[16] = {
    {{"", ""}, {"weissm.jpg", ""}, {"white0.jpg", ""}, {"", "glanz4.dds"}},
    {{"modern.jpg", "modern.jpg"}, {"modern.jpg", "modern.jpg"}, {"white0.jpg", "gold2.jpg"}, {"", ""}},
    {{"test2.jpg", "marbp2.jpg"}, {"test2.jpg", "marbp2.jpg"}, {"", ""}, {"", "3.dds"}},
    {{"woodm.jpg", "woodm.jpg"}, {"woodm.jpg", "woodm.jpg"}, {"test0.jpg", "gold2.jpg"}, {"", ""}},
    {{"eisen.jpg", "eisen.jpg"}, {"eisen.jpg", "eisen.jpg"}, {"eisenmodw.jpg", "eisenmodb.jpg"}, {"metal1.dds", "metal1.dds"}},
    {{"metalm.jpg", "metalm.jpg"}, {"metalm.jpg", "metalm.jpg"}, {"white0.jpg", "metal2.jpg"}, {"", ""}},
    {{"metalw.jpg", "metalw.jpg"}, {"metalw.jpg", "metalw.jpg"}, {"", ""}, {"metal1.dds", "metal1s.dds"}},
    {{"sand.jpg", "marbp3a.jpg"}, {"marble15.jpg", "marbp3a.jpg"}, {"", ""}, {"metal1.dds", "metal1.dds"}},
    {{"marble13.jpg", "marbp4.jpg"}, {"marble13.jpg", "marbp4.jpg"}, {"", ""}, {"", ""}},
    {{"marmorg.jpg", "marmorg.jpg"}, {"marmorg.jpg", "marmorg.jpg"}, {"white0.jpg", "gold2.jpg"}, {"", ""}},
    {{"stonew.jpg", "eisen.jpg"}, {"", ""}, {"", ""}, {"", ""}},
    {{"stoneold.jpg", "stoneold2.jpg"}, {"", ""}, {"", ""}, {"", ""}},
    {{"stoneclw.jpg", "stoneclb.jpg"}, {"stoneclw.jpg", "stoneclb.jpg"}, {"", "test2.jpg"}, {"glanz1.dds", "glanz1.dds"}},
    {{"glass1.jpg", "glass1.jpg"}, {"glass3.jpg", ""}, {"", ""}, {"2.dds", "1.dds"}},
    {{"glass2.jpg", "glass2.jpg"}, {"glass2.jpg", "glass2.jpg"}, {"", ""}, {"2.dds", "2.dds"}},
    {{"1024a.jpg", "1024a.jpg"}, {"1024a.jpg", "1024a.jpg"}, {"gray.jpg", "rauch.jpg"}, {"", ""}},
};

// Holds indices into engine.Objects by material and colour; a negative one marks a queen that
// could not be created.
std::array<std::array<int32_t, 2>, 16> gPieces{};
bool gReflections = false;

// Dresses the sheet's pieces in their materials' pictures, with or without reflections.
void Dress(TEngine& engine) {
  for (int m = 0; m < 16; ++m)
    for (int c = 0; c < 2; ++c) {
      if (gPieces[std::size_t(m)][std::size_t(c)] < 0) continue;
      TD3DObject& piece = *engine.Objects[std::size_t(gPieces[std::size_t(m)][std::size_t(c)])];
      const TMaterialLook& look = Looks[m];
      const bool cube = gReflections && *look.Cube[c];
      // The reflection picture wins only while reflections are on and one is named; otherwise the
      // plain one is used, and an empty name ends at the colour's default. White in material 0
      // thus changes from "white1.jpg" to "weissm.jpg".
      const char* texture = gReflections && *look.Reflection[c] ? look.Reflection[c] : look.Texture[c];
      piece.SetTexture(std::string(*texture ? texture : (c == 0 ? "white1.jpg" : "black1.jpg")));
      // Set on every pass, with -1 when there is no cube map, so that switching reflections off
      // replaces the index given by an earlier pass.
      piece.SetEnvTexture(cube ? engine.LoadCubicEnv(look.Cube[c], false) : -1);
      piece.SetExtraTexture(-1, look.Extra[c]);
    }
}

// The thirteen strips of 2D pieces, one under the other: the nine static looks, then each army's
// two halves side by side.
std::array<int32_t, 13> gStrips{};
// Entry i belongs to row 9 + i of gStrips, which holds the white half.
std::array<int32_t, 4> gBlackHalves{};

// Opens and closes its own scene, so it must not be called inside another BeginScene.
void DrawStrips(IDirect3DDevice9* device) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF404048, 1.0f, 0);
  if (device->BeginScene() != D3D_OK) return;
  struct Vertex {
    float x, y, z, rhw;
    float u, v;
  };
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Positions are already in screen pixels, so no camera applies; Vertex must keep this order of
  // four position floats, then two texture floats.
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
  // Scales a 768 by 64 strip to a row height of 44, giving a width of 528.
  const float rowHeight = 44, width = 768 * rowHeight / 64;
  auto draw = [&](int32_t texture, float x0, float y0, float x1, float y1) {
    if (texture < 0) return;
    const Vertex quad[4] = {{x0, y0, 0, 1, 0, 0}, {x1, y0, 0, 1, 1, 0}, {x0, y1, 0, 1, 0, 1}, {x1, y1, 0, 1, 1, 1}};
    TheEngine->SetTexture(0, texture);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
  };
  for (std::size_t i = 0; i < gStrips.size(); ++i) {
    // Row 12 starts at y 538 and ends at 580; the 2 pixels taken off leave a gap between rows.
    const float x0 = 16, y0 = 10 + rowHeight * float(i), y1 = y0 + rowHeight - 2;
    if (i < 9) {
      draw(gStrips[i], x0, y0, x0 + width, y1);
    } else {
      draw(gStrips[i], x0, y0, x0 + width / 2, y1);
      draw(gBlackHalves[i - 9], x0 + width / 2, y0, x0 + width, y1);
    }
  }
  device->SetTexture(0, nullptr);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->EndScene();
}

}  // namespace

void BuildMaterials(TEngine& engine) {
  engine.Device->SetRenderState(D3DRS_AMBIENT, 0xFF505050);
  // Centred at y -0.05 and 0.1 high, the floor has its top at y 0, where the queens stand.
  const int32_t floor = engine.CreateBox(D3DXVECTOR3(0, -0.05f, 0), D3DXVECTOR3(0, 0, 0),
                                         D3DXVECTOR3(9, 0.1f, 7), int32_t(0xFF707078), true);
  engine.Boxes[std::size_t(floor)]->CastShadow = false;
  // Four rows of four materials, each a white and a black queen of the default set (set 0's
  // where that one has not been generated).
  std::string queen = game3d::ModelFileName(2, game3d::KindQueen);
  // An empty path means that set 2's queen was not found.
  if (settings::FindFileNoCase(settings::ProgramDir(), "Data/" + queen).empty())
    queen = game3d::ModelFileName(0, game3d::KindQueen);
  for (int m = 0; m < 16; ++m)
    for (int c = 0; c < 2; ++c) {
      // Material 5 in black, for example, lands in column 1 of row 1, at x -0.23 and z 0.35.
      const float x = -1.2f + 0.75f * float(m % 4) + 0.22f * float(c), z = 1.05f - 0.7f * float(m / 4);
      const float s = 0.0011f;
      gPieces[std::size_t(m)][std::size_t(c)] =
          engine.CreateObject(queen, D3DXVECTOR3(x, 0, z), D3DXVECTOR3(0, c == 0 ? 3.14159f : 0, 0),
                              D3DXVECTOR3(s, s, s), uint8_t(c), 0, 3, 0.5f);
    }
  // Needs the indices stored by the loop above.
  Dress(engine);
  const D3DXVECTOR3 centre(0, 0, 0);
  engine.SetCameraMode(1, &centre, -1, KindNone);
  engine.SetCameraEye(D3DXVECTOR3(0, 5.8f, -7.0f));
  engine.CameraOrbitCommand(0);
  const int32_t light = engine.CreateLight("lamp");
  TD3DLight& lamp = *engine.Lights[std::size_t(light)];
  lamp.Light.Attenuation0 = 1;
  lamp.Light.Range = 60;
  lamp.SetAmbient(D3DCOLORVALUE{0, 0, 0, 1});
  lamp.SetPosition(D3DXVECTOR3(-3, 6, -5));
  lamp.Apply();
}

void MaterialsKey(TEngine& engine, unsigned key) {
  // The first queen stands for the whole sheet: if it was not created, the key does nothing.
  if (key != 'R' || gPieces[0][0] < 0) return;
  gReflections = !gReflections;
  Dress(engine);
}

void BuildStrips(TEngine& engine) {
  for (std::size_t i = 0; i < 9; ++i)
    gStrips[i] = engine.LoadTexture("fig2d" + std::to_string(i) + ".bmp", false, 0);
  // The armies' strips are half as long: white and black halves one after the other.
  for (std::size_t i = 0; i < 4; ++i) {
    // Row 9 pairs "fig2d9w.bmp" with "fig2d9s.bmp", and row 12 is the last.
    gStrips[9 + i] = engine.LoadTexture("fig2d" + std::to_string(9 + i) + "w.bmp", false, 0);
    gBlackHalves[i] = engine.LoadTexture("fig2d" + std::to_string(9 + i) + "s.bmp", false, 0);
  }
  engine.OnCustomRender = &DrawStrips;
}

}  // namespace korvane::viewer
