// The mirror drawn by the OpenGL device (needs the test display): boxes standing on a mirror on
// the ground appear below themselves, upside down and not flipped, and the mirror's surface
// blends the reflection over what lies beneath by its blend factors.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/env_mirror.h"
#include "scene/light.h"
#include "scene/simple_obj.h"
#include "tests/scene/gl_scene.h"

namespace korvane::engine {
namespace {

using namespace d3d9;

int Channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }
int Red(DWORD c) { return Channel(c, 16); }
int Green(DWORD c) { return Channel(c, 8); }
int Blue(DWORD c) { return Channel(c, 0); }

class MirrorOnScreen : public ::testing::Test, public GlScene {
 protected:
  void SetUp() override {
    Start();
    ASSERT_TRUE(Engine().Initialized);
    TEngine& e = Engine();
    e.BackgroundColor = 0xFF000000;
    TD3DLight& lamp = *e.Lights[std::size_t(e.CreateLight("lamp"))];
    lamp.Light.Attenuation0 = 1;
    lamp.Light.Range = 100;
    lamp.SetPosition(D3DVECTOR{0, 4, -6});
    lamp.Apply();
    // A red box with a blue one on top at the left, a green box at the right.
    e.CreateBox(D3DVECTOR{-0.8f, 0.3f, 0}, D3DVECTOR{}, D3DVECTOR{0.4f, 0.6f, 0.4f},
                int32_t(0xFFFF0000), true);
    e.CreateBox(D3DVECTOR{-0.8f, 0.75f, 0}, D3DVECTOR{}, D3DVECTOR{0.4f, 0.3f, 0.4f},
                int32_t(0xFF0000FF), true);
    e.CreateBox(D3DVECTOR{0.8f, 0.3f, 0}, D3DVECTOR{}, D3DVECTOR{0.4f, 0.6f, 0.4f},
                int32_t(0xFF00FF00), true);
    e.SetCameraEyeRotation(D3DVECTOR{0, 5, -10}, D3DVECTOR{0.46f, 0, 0});
  }
  void MakeMirror() {
    // The board's way: far edge (maximum z) 0.003 higher, the normal up.
    ASSERT_TRUE(Engine().CreateMirror(D3DVECTOR{-2, 0.003f, 2}, D3DVECTOR{2, 0.003f, 2},
                                      D3DVECTOR{2, 0, -2}, D3DVECTOR{-2, 0, -2}, ""));
    Engine().Mirror->SetSrcBlend(D3DBLEND_INVDESTCOLOR);
    Engine().Mirror->SetDestBlend(D3DBLEND_DESTALPHA);
  }
};

TEST_F(MirrorOnScreen, ReflectionIsUpsideDownDirectlyBelowAndNotFlipped) {
  MakeMirror();
  const std::vector<DWORD> pixels = Frame();
  Save(pixels, "mirror_boxes.png");
  // The boxes themselves.
  const DWORD red = PixelAt(pixels, {-0.8f, 0.3f, -0.2f});
  ASSERT_GT(Red(red), 2 * Green(red) + 20);
  // Their mirror images: red below the red box, blue below that, green on the right.
  const DWORD redImage = PixelAt(pixels, {-0.8f, -0.3f, -0.2f});
  const DWORD blueImage = PixelAt(pixels, {-0.8f, -0.75f, -0.2f});
  const DWORD greenImage = PixelAt(pixels, {0.8f, -0.3f, -0.2f});
  EXPECT_GT(Red(redImage), Green(redImage) + Blue(redImage) + 20) << std::hex << redImage;
  EXPECT_GT(Blue(blueImage), Red(blueImage) + Green(blueImage) + 20) << std::hex << blueImage;
  EXPECT_GT(Green(greenImage), Red(greenImage) + Blue(greenImage) + 20) << std::hex << greenImage;
  // Beside the images the mirror shows the cleared background.
  EXPECT_LT(Brightness(PixelAt(pixels, {0, -0.3f, -0.2f})), 30);
}

TEST_F(MirrorOnScreen, SurfaceBlendsTheReflectionOverTheFloor) {
  TEngine& e = Engine();
  const D3DXVECTOR3 image(-0.8f, -0.3f, -0.2f), empty(0, -0.3f, -1.5f);
  MakeMirror();
  const DWORD source = PixelAt(Frame(), image);  // over black: the reflection itself
  e.FreeMirror();
  e.CreateBox(D3DVECTOR{0, -0.06f, 0}, D3DVECTOR{}, D3DVECTOR{6, 0.02f, 6}, int32_t(0xFF808080), true);
  const std::vector<DWORD> floorOnly = Frame();
  MakeMirror();
  const std::vector<DWORD> blended = Frame();
  Save(blended, "mirror_over_floor.png");
  // Source × (1 − destination) + destination × destination alpha (1 on an opaque target).
  const DWORD dest = PixelAt(floorOnly, image), result = PixelAt(blended, image);
  ASSERT_GT(Brightness(dest), 60);
  for (int shift : {0, 8, 16}) {
    SCOPED_TRACE(shift);
    const int s = Channel(source, shift), d = Channel(dest, shift);
    EXPECT_NEAR(Channel(result, shift), std::min(255, s * (255 - d) / 255 + d), 4);
  }
  // Where the mirror reflects only the background, the floor shows unchanged.
  EXPECT_NEAR(Brightness(PixelAt(blended, empty)), Brightness(PixelAt(floorOnly, empty)), 6);
}

}  // namespace
}  // namespace korvane::engine
