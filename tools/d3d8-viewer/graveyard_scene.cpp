/*
 * Builds a fenced lawn around a chequered board and draws the two flat surfaces itself, while the
 * fence, grass and light are handed to the engine as its own objects. The build step stores two
 * texture indices in the shared scene record, and the draw step reads them each frame, so building
 * has to come first. Keys only move the camera between two fixed views.
 */
#include "tools/d3d8-viewer/graveyard_scene.h"

#include <cmath>

#include "d3d8/light.h"
#include "platform/vcl/graphics.h"

namespace korvane::viewer {

namespace {

constexpr float kPi = 3.14159265358979f;

struct Scene {
  int32_t ground = -1, board = -1;
} gScene;

// A picture of 2 x 2 cells of two colours, each Cell pixels wide.
int32_t Checker(d3d8::TEngine& engine, const char* name, int cells, vcl::TColor a,
                vcl::TColor b) {
  // Pixels per square: 4 cells give a 32 x 32 picture, 8 cells a 64 x 64 one.
  const int cell = 8;
  vcl::TBitmap bitmap(cells * cell, cells * cell);
  for (int y = 0; y < cells; ++y)
    for (int x = 0; x < cells; ++x) {
      // Odd x + y takes the first colour, so the corner square at 0, 0 has the second.
      bitmap.Canvas()->Brush()->SetColor((x + y) % 2 ? a : b);
      bitmap.Canvas()->FillRect(vcl::TRect(x * cell, y * cell, x * cell + cell, y * cell + cell));
    }
  vcl::TBitmap* picture = &bitmap;
  return engine.CreateTextureFromBitmap(picture, name, 0, 0, 0, 0);
}

// The field order must match the vertex format set in DrawGraveyard: position, normal, one texture
// coordinate pair.
struct GroundVertex {
  float x, y, z, nx, ny, nz, u, v;
};

// Draws a level rectangle as a strip of two triangles, with the normals straight up for the
// lighting. It relies on the device states its caller has set. The texture runs repeat times along
// each side, whatever the side's length.
void DrawQuad(d3d8::TEngine& engine, int32_t texture, float x0, float x1, float z0, float z1,
              float y, float repeat) {
  const GroundVertex quad[4] = {{x0, y, z0, 0, 1, 0, 0, repeat},
                                {x0, y, z1, 0, 1, 0, 0, 0},
                                {x1, y, z0, 0, 1, 0, repeat, repeat},
                                {x1, y, z1, 0, 1, 0, repeat, 0}};
  engine.SetTexture(texture);
  engine.Device->DrawPrimitiveUP(d3d8::D3DPT_TRIANGLESTRIP, 2, quad, sizeof(GroundVertex));
}

void LookFromOutside(d3d8::TEngine& engine) {
  engine.SetCameraEyeRotation({-0.75f, 11.0f, -31.0f}, {0.33f, 0, 0});
}

void LookFromInside(d3d8::TEngine& engine) {
  engine.SetCameraEyeRotation({-1.5f, 1.1f, 4.5f}, {0.12f, kPi * 0.82f, 0});
}

}  // namespace

void BuildGraveyard(d3d8::TEngine& engine) {
  engine.BackgroundColor = 0xFF141C2C;
  const int32_t light = engine.CreateLight("viewer moon");
  d3d8::TD3DLight& moon = *engine.Lights[std::size_t(light)];
  moon.SetDirection({0.3f, -1.0f, 0.6f});
  moon.SetPosition({-4, 10, -2});
  moon.SetDiffuse({0.8f, 0.8f, 0.85f, 1});
  moon.SetAmbient({0.45f, 0.45f, 0.5f, 1});
  moon.SetSpecular({0, 0, 0, 0});
  moon.Apply();
  moon.Enable(true);
  gScene.ground = Checker(engine, "viewer earth", 4, vcl::RGB(52, 46, 36), vcl::RGB(44, 40, 32));
  gScene.board = Checker(engine, "viewer board", 8, vcl::RGB(200, 190, 170), vcl::RGB(70, 50, 40));

  // Eight fence images in back-to-back pairs: four walls around the table.
  engine::TAnimInfo fence;
  fence.Mode = 1;
  fence.FrameCount = fence.Columns = fence.Rows = 1;
  fence.TextureName = "zaun.bmp";
  fence.ColourKeyed = 1;
  struct Wall {
    d3d8::D3DXVECTOR3 at;
    float yaw;
  };
  // The walls stand 8.9 apart in both x and z, centred on the board's middle at x -0.75, z 1.95.
  // The two images of a pair share a place and differ by half a turn.
  const Wall walls[] = {{{-0.8f, -0.5f, -2.5f}, 0},      {{-0.8f, -0.5f, -2.5f}, kPi},
                        {{-5.2f, -0.5f, 2}, kPi / 2},    {{-5.2f, -0.5f, 2}, -kPi / 2},
                        {{-0.8f, -0.5f, 6.4f}, 0},       {{-0.8f, -0.5f, 6.4f}, kPi},
                        {{3.7f, -0.5f, 2}, kPi / 2},     {{3.7f, -0.5f, 2}, -kPi / 2}};
  for (const Wall& w : walls)
    engine.CreateAnimatedImage(w.at, {0, w.yaw, 0}, {fence}, 4.5f, 0.6f, 0, 0, 0, 0, 4, 1);

  // The table scene's two grass fields, and a wider one of tall grass before the board.
  engine.CreateImageArray({-5, -0.3f, -1.2f}, {-4, -0.3f, 1}, 3, 5, 1, 5.0f, 0);
  engine.CreateImageArray({-0.5f, -0.3f, 5.6f}, {1.3f, -0.3f, 6.2f}, 3, 2, 2, 2.0f, 0);
  engine.CreateImageArray({-3.5f, -0.5f, -2.1f}, {2.0f, -0.5f, -1.6f}, 9, 2, 0, 3.0f, 0);
  LookFromOutside(engine);
}

// Both cases are tested because --keys passes its letters on unchanged.
void KeyGraveyard(d3d8::TEngine& engine, unsigned key) {
  if (key == 'I' || key == 'i') LookFromInside(engine);
  if (key == 'O' || key == 'o') LookFromOutside(engine);
}

void DrawGraveyard(d3d8::TEngine& engine) {
  d3d8::IDirect3DDevice8* device = engine.Device;
  d3d8::D3DXMATRIX identity;
  d3dx8::D3DXMatrixIdentity(&identity);
  // The quads' corners are already world coordinates, so no other transform may remain set.
  device->SetTransform(d3d8::D3DTS_WORLD, &identity);
  d3d8::D3DMATERIAL8 material{};
  material.Diffuse = material.Ambient = {1, 1, 1, 1};
  device->SetMaterial(&material);
  device->SetRenderState(d3d8::D3DRS_LIGHTING, 1);
  device->SetRenderState(d3d8::D3DRS_CULLMODE, d3d8::D3DCULL_NONE);
  // The ground's coordinates run up to 12, so without wrapping its picture would not repeat.
  device->SetTextureStageState(0, d3d8::D3DTSS_ADDRESSU, d3d8::D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, d3d8::D3DTSS_ADDRESSV, d3d8::D3DTADDRESS_WRAP);
  device->SetVertexShader(d3d8::D3DFVF_XYZ | d3d8::D3DFVF_NORMAL | d3d8::D3DFVF_TEX1);
  // Twelve repeats of the 4-cell picture make 48 cells across 23 units, each about 0.48 wide.
  DrawQuad(engine, gScene.ground, -12, 11, -8, 14, -0.5f, 12);
  // One repeat of the 8-cell picture over 4 units gives squares of 0.5, lying 0.2 above the
  // ground.
  DrawQuad(engine, gScene.board, -2.75f, 1.25f, -0.05f, 3.95f, -0.3f, 1);
}

}  // namespace korvane::viewer
