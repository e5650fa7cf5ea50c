/*
 * Shows three chess pieces on a plain ground plane with one light whose side can be switched, to
 * display their shadows. BuildShadows creates the light, keeps its index in gScene, then loads and
 * fits the pieces and turns the shadows on. PlaceLight derives position and direction from
 * gScene.side, both at the start and when a key flips it. DrawShadows draws only the plane and
 * resets the device states it depends on.
 */
#include "tools/d3d8-viewer/shadow_scene.h"

#include "d3d8/light.h"
#include "d3d8/xobject.h"

namespace korvane::viewer {

namespace {

constexpr float kCentreX = 0, kCentreZ = 6.0f;  // of the plane, before the camera
constexpr float kHeight = 0.9f;                 // the pieces' height in the scene

struct Scene {
  int32_t light = -1;
  float side = -1;  // the light's x: left (-1) or right (+1) of the pieces
} gScene;

// The light high on one side behind the pieces, so their shadows fall toward the camera.
void PlaceLight(d3d8::TEngine& engine) {
  // The index is -1 until BuildShadows has created the light, and then there is nothing to place.
  if (!d3d8::IsValidIndex(engine.Lights, gScene.light)) return;
  d3d8::TD3DLight& light = *engine.Lights[std::size_t(gScene.light)];
  // With side -1 the light stands at (-3, 4.5, 9) and points along (3, -4.5, -3): down, to the
  // right and toward the camera at z -0.6.
  const d3d8::D3DXVECTOR3 at{kCentreX + 3.0f * gScene.side, 4.5f, kCentreZ + 3.0f};
  const d3d8::D3DXVECTOR3 centre{kCentreX, 0, kCentreZ};
  light.SetPosition(at);
  light.SetDirection(centre - at);
  light.Apply();
}

// A piece scaled to the scene's height and stood on the plane at (x, z).
void Stand(d3d8::TEngine& engine, const char* name, float x, float z, float yaw) {
  // Created at scale 1, since the fitting factor depends on the bounds of the loaded model.
  const int32_t index = engine.CreateObject(name, {x, 0, z}, {0, yaw, 0}, {1, 1, 1}, 0, 1);
  if (index < 0) return;
  d3d8::TD3DObject& piece = *engine.Objects[std::size_t(index)];
  const float height = piece.LocalMax.y - piece.LocalMin.y;
  // Bounds from y -10 to 80 give a height of 90 and s of 0.01, and the piece is then raised by 0.1
  // to rest on the plane. A height of zero keeps scale 1.
  const float s = height > 0 ? kHeight / height : 1.0f;
  piece.SetScaleEx({s, s, s}, false);
  piece.SetPosition({x, -piece.LocalMin.y * s, z});
  d3d8::D3DMATERIAL8 material = d3d8::DefaultObjectMaterial();
  material.Diffuse = {0.85f, 0.8f, 0.7f, 1};
  material.Ambient = {0.45f, 0.42f, 0.38f, 1};
  piece.SetMaterial(material);
  piece.OwnMaterial = true;
}

}  // namespace

void BuildShadows(d3d8::TEngine& engine) {
  engine.BackgroundColor = 0xFF283440;
  // Stored before PlaceLight runs, which finds the light through this index.
  gScene.light = engine.CreateLight("viewer sun");
  d3d8::TD3DLight& sun = *engine.Lights[std::size_t(gScene.light)];
  sun.SetDiffuse({1, 1, 1, 1});
  sun.SetAmbient({0.3f, 0.3f, 0.3f, 1});
  sun.SetSpecular({0, 0, 0, 0});
  PlaceLight(engine);
  sun.Enable(true);
  engine.SetCameraEyeRotation({0, 3.8f, -0.6f}, {0.5f, 0, 0});
  Stand(engine, "turm0.x", kCentreX - 0.9f, kCentreZ + 0.3f, 0);
  Stand(engine, "dame0.x", kCentreX, kCentreZ, 0);
  Stand(engine, "springer0.x", kCentreX + 0.9f, kCentreZ - 0.3f, 2.4f);
  engine.ShadowsOn = 1;
}

void KeyShadows(d3d8::TEngine& engine, unsigned key) {
  if (key == 'S' || key == 's') engine.ShadowsOn = engine.ShadowsOn ? 0 : 1;
  if (key == 'L' || key == 'l') {
    // Mirrors only x, from -3 to 3; height and depth stay the same.
    gScene.side = -gScene.side;
    PlaceLight(engine);
  }
}

void DrawShadows(d3d8::TEngine& engine) {
  d3d8::IDirect3DDevice8* device = engine.Device;
  struct GroundVertex {
    float x, y, z, nx, ny, nz;
  };
  const float h = 3.0f;
  const GroundVertex ground[4] = {{kCentreX - h, 0, kCentreZ - h, 0, 1, 0},
                                  {kCentreX - h, 0, kCentreZ + h, 0, 1, 0},
                                  {kCentreX + h, 0, kCentreZ - h, 0, 1, 0},
                                  {kCentreX + h, 0, kCentreZ + h, 0, 1, 0}};
  d3d8::D3DXMATRIX identity;
  d3dx8::D3DXMatrixIdentity(&identity);
  device->SetTransform(d3d8::D3DTS_WORLD, &identity);
  // Empty braces zero the specular and emissive colours, so the plane shows only diffuse and
  // ambient light.
  d3d8::D3DMATERIAL8 material{};
  material.Diffuse = {0.55f, 0.62f, 0.5f, 1};
  material.Ambient = {0.55f, 0.62f, 0.5f, 1};
  device->SetMaterial(&material);
  device->SetRenderState(d3d8::D3DRS_LIGHTING, 1);
  device->SetRenderState(d3d8::D3DRS_CULLMODE, d3d8::D3DCULL_NONE);
  // These vertices carry no texture coordinates, so a texture left bound by an earlier draw must
  // not colour the plane.
  device->SetTexture(0, nullptr);
  device->SetVertexShader(d3d8::D3DFVF_XYZ | d3d8::D3DFVF_NORMAL);
  device->DrawPrimitiveUP(d3d8::D3DPT_TRIANGLESTRIP, 2, ground, sizeof(GroundVertex));
}

}  // namespace korvane::viewer
