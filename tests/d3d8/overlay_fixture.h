// The older build's engine on the null device with pictures in the user's "Textures/" folder,
// for the overlay tests (sprites, screen texts, fonts, 3D texts, the background).
#pragma once

#include <fstream>
#include <string>

#include "tests/d3d8/engine_fixture.h"
#include "tests/platform/picture_files.h"

namespace korvane::d3d8 {
namespace {

class OverlayTest : public OlderEngineTest {
 protected:
  // A one-colour bitmap file of W x H under "Textures/" + Name (any extension: the loader reads
  // what the bytes are).
  void WritePicture(const std::string& Name, int W, int H, uint32_t Colour = 0xFFFFFFFF) {
    test_pictures::PixelImage img;
    img.width = W;
    img.height = H;
    img.pixels.assign(std::size_t(W * H), Colour);
    const std::vector<uint8_t> data = test_pictures::WriteBMP(img, 24, true);
    const std::filesystem::path path = home_ / "Textures" / Name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  }
  // Draws between BeginScene and EndScene, as the engine's frame does.
  template <class F>
  void InScene(F&& draw) {
    ASSERT_EQ(engine_->Device->BeginScene(), D3D_OK);
    draw();
    engine_->Device->EndScene();
  }
  void Overlays() {
    InScene([&] { engine_->RenderOverlays(); });
  }
  // Seconds on the test's clock.
  static void Advance(double Seconds) { gNow += int64_t(Seconds * 1e9); }
};

}  // namespace
}  // namespace korvane::d3d8
