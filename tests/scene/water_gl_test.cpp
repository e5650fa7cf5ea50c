// The water drawn by the OpenGL device (needs the test display): a red box above the water shows
// in the reflection texture where the mirrored box would be, left and right swapped, and never in
// the refraction texture; a blue box below the water shows only in the refraction texture. The
// surface mixes the reflection in. Pictures of both textures and the frame are saved.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/light.h"
#include "scene/simple_obj.h"
#include "scene/water.h"
#include "tests/scene/gl_scene.h"

namespace korvane::engine {
namespace {

using namespace d3d9;

int RedOf(DWORD c) { return int((c >> 16) & 0xFF); }
int GreenOf(DWORD c) { return int((c >> 8) & 0xFF); }
int BlueOf(DWORD c) { return int(c & 0xFF); }
bool IsRed(DWORD c) { return RedOf(c) > GreenOf(c) + BlueOf(c) + 30; }
bool IsBlue(DWORD c) { return BlueOf(c) > RedOf(c) + GreenOf(c) + 30; }

constexpr int kSize = int(TD3DWater::TargetSize);

std::vector<DWORD> ReadTexture(IDirect3DDevice9* device, IDirect3DTexture9* texture) {
  IDirect3DSurface9* level = nullptr;
  texture->GetSurfaceLevel(0, &level);
  std::vector<DWORD> pixels = GlWindow::ReadSurface(device, level, kSize, kSize);
  level->Release();
  return pixels;
}

void SaveTexture(const std::vector<DWORD>& pixels, const std::string& name) {
  GlWindow::SavePixels(pixels, kSize, kSize, name);
}

int Count(const std::vector<DWORD>& pixels, bool (*test)(DWORD)) {
  int n = 0;
  for (DWORD c : pixels) n += test(c) ? 1 : 0;
  return n;
}

class WaterOnScreen : public ::testing::Test, public GlScene {
 protected:
  void SetUp() override {
    Start();
    ASSERT_TRUE(Engine().Initialized);
    TEngine& e = Engine();
    e.BackgroundColor = 0xFF000000;
    TD3DLight& lamp = *e.Lights[std::size_t(e.CreateLight("lamp"))];
    lamp.Light.Attenuation0 = 1;
    lamp.Light.Range = 100;
    lamp.SetPosition(D3DVECTOR{0, 6, -6});
    lamp.Apply();
    e.Device->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    e.CreateBox(kRed, D3DVECTOR{}, D3DVECTOR{0.8f, 0.8f, 0.8f}, int32_t(0xFFFF0000), true);
    e.CreateBox(kBlue, D3DVECTOR{}, D3DVECTOR{0.8f, 0.8f, 0.8f}, int32_t(0xFF0000FF), true);
    const int32_t i = e.CreateWater(0, D3DVECTOR{12, 0.2f, 12});
    ASSERT_GE(i, 0);
    water_ = e.Waters[std::size_t(i)];
    e.SetCameraEyeRotation(D3DVECTOR{0, 5, -14}, D3DVECTOR{0.32f, 0, 0});
  }
  // The texel at which the camera's view and projection show world point p.
  void ToTexel(const D3DXVECTOR3& p, int& x, int& y) {
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, reinterpret_cast<const D3DXMATRIX*>(&cameraView_),
                       reinterpret_cast<const D3DXMATRIX*>(&Engine().Projection));
    D3DXVECTOR3 ndc;
    D3DXVec3TransformCoord(&ndc, &p, &m);
    x = int((ndc.x + 1) / 2 * kSize);
    y = int((1 - ndc.y) / 2 * kSize);
  }

  const D3DXVECTOR3 kRed{-1.2f, 0.7f, 1.5f};    // above the water
  const D3DXVECTOR3 kBlue{1.2f, -0.7f, 1.5f};   // below it
  TD3DWater* water_ = nullptr;
  D3DMATRIX cameraView_{};
};

TEST_F(WaterOnScreen, ReflectionAndRefractionKeepTheirSidesOfThePlane) {
  TEngine& e = Engine();
  ASSERT_GE(e.GetShaderVersion(false), 2.0f);
  ASSERT_FALSE(water_->Surface->Effects.empty()) << "waters.fx did not load";
  e.SetupView();
  cameraView_ = e.View;
  ASSERT_EQ(e.Render(), D3D_OK);
  EXPECT_EQ(D3DXMATRIX(e.View), D3DXMATRIX(cameraView_));  // the camera's view is back

  const std::vector<DWORD> reflection = ReadTexture(e.Device, water_->ReflectionTexture);
  const std::vector<DWORD> refraction = ReadTexture(e.Device, water_->RefractionTexture);
  const std::vector<DWORD> frame = ReadBackBuffer();
  SaveTexture(reflection, "water_reflection.png");
  SaveTexture(refraction, "water_refraction.png");
  Save(frame, "water_frame.png");

  // The red box mirrored about the water: where the camera would see it, with x swapped.
  int x = 0, y = 0;
  ToTexel(D3DXVECTOR3(kRed.x, -kRed.y, kRed.z), x, y);
  const DWORD mirroredRed = reflection[std::size_t(y) * kSize + std::size_t(kSize - 1 - x)];
  EXPECT_TRUE(IsRed(mirroredRed)) << std::hex << mirroredRed << " at " << std::dec << x << "," << y;
  // Not where the box itself would be without the mirror.
  EXPECT_FALSE(IsRed(reflection[std::size_t(y) * kSize + std::size_t(x)]));
  ToTexel(kBlue, x, y);
  const DWORD blue = refraction[std::size_t(y) * kSize + std::size_t(x)];
  EXPECT_TRUE(IsBlue(blue)) << std::hex << blue;
  // Each box only on its side of the plane.
  EXPECT_EQ(Count(reflection, &IsBlue), 0);
  EXPECT_EQ(Count(refraction, &IsRed), 0);
  EXPECT_GT(Count(reflection, &IsRed), 500);
  EXPECT_GT(Count(refraction, &IsBlue), 500);

  // On screen the surface shows the red box's reflection below it.
  const DWORD surface = PixelAt(frame, D3DXVECTOR3(kRed.x, -kRed.y, kRed.z));
  EXPECT_GT(RedOf(surface), BlueOf(surface) + 20) << std::hex << surface;
  EXPECT_GT(RedOf(surface), GreenOf(surface) + 20) << std::hex << surface;
}

}  // namespace
}  // namespace korvane::engine
