// A piece's light does not depend on its size: the turned pawn of the default set (a .x object
// from the program's Data/) drawn by the OpenGL device (needs the test display) at the smallest
// and the largest piece size, the camera moved back with the size so the piece fills the same
// pixels, gives the same mean colour. Pictures are saved.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/settings/paths.h"
#include "scene/light.h"
#include "scene/xobject.h"
#include "tests/scene/gl_scene.h"

namespace korvane::engine {
namespace {

struct MeanColour {
  double red = 0, green = 0, blue = 0;
  long count = 0;
};

// The mean colour of the pixels that are not the black background.
MeanColour PieceColour(const std::vector<DWORD>& pixels) {
  MeanColour m;
  for (DWORD c : pixels) {
    if (Brightness(c) == 0) continue;
    m.red += double((c >> 16) & 0xFF);
    m.green += double((c >> 8) & 0xFF);
    m.blue += double(c & 0xFF);
    ++m.count;
  }
  if (m.count) m.red /= double(m.count), m.green /= double(m.count), m.blue /= double(m.count);
  return m;
}

TEST(PieceLightOnScreen, APiecesLitColourDoesNotDependOnItsSize) {
  if (settings::FindFileNoCase(settings::ProgramDir(), "Data/bauer2.x").empty())
    GTEST_SKIP() << "Data/bauer2.x is missing: assetgen has not run";
  GlScene scene;
  scene.Start();
  ASSERT_TRUE(scene.Engine().Initialized);
  TEngine& e = scene.Engine();
  e.BackgroundColor = 0xFF000000;
  e.Device->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
  // The game's load scale of the default set's pawn; the piece size lies in the world matrix.
  const float load = 0.0022f;
  const int32_t i = e.CreateObject("bauer2.x", D3DVECTOR{0, 0, 0}, D3DVECTOR{}, D3DVECTOR{load, load, load}, 0, 0, 0, 1.0f);
  ASSERT_GE(i, 0);
  TD3DObject& piece = *e.Objects[std::size_t(i)];
  TD3DLight& lamp = *e.Lights[std::size_t(e.CreateLight("lamp"))];
  lamp.Light.Attenuation0 = 1;
  lamp.Light.Range = 100;
  lamp.SetPosition(D3DVECTOR{-2, 4, -3});
  // A dim lamp: the lit colour stays well below white, where a change would be clipped away.
  lamp.SetDiffuse(D3DCOLORVALUE{0.45f, 0.45f, 0.45f, 1});
  lamp.SetAmbient(D3DCOLORVALUE{0, 0, 0, 1});
  lamp.SetSpecular(D3DCOLORVALUE{0, 0, 0, 1});
  lamp.Apply();

  MeanColour seen[2];
  const float sizes[2] = {0.8f, 1.4f};
  for (int k = 0; k < 2; ++k) {
    const float size = sizes[k];
    SCOPED_TRACE(size);
    piece.RescaleUniform(false, size);
    const D3DXVECTOR3 centre(0, 0.2f * size, 0);
    e.SetCameraMode(1, &centre, -1, KindNone);
    e.SetCameraEye(D3DXVECTOR3(0, 0.5f * size, -2.0f * size));
    e.CameraOrbitCommand(0);
    const std::vector<DWORD> pixels = scene.Frame();
    scene.Save(pixels, "piece_light_size_" + std::to_string(int(std::lround(size * 10))) + ".png");
    seen[k] = PieceColour(pixels);
    ASSERT_GT(seen[k].count, 300) << "the piece covers too little of the picture";
  }
  // The same piece in the same light: its mean colour within a few levels of each channel.
  EXPECT_LT(seen[1].green, 200.0) << "the lit piece is clipped at white";
  EXPECT_NEAR(seen[0].red, seen[1].red, 6.0);
  EXPECT_NEAR(seen[0].green, seen[1].green, 6.0);
  EXPECT_NEAR(seen[0].blue, seen[1].blue, 6.0);
}

}  // namespace
}  // namespace korvane::engine
