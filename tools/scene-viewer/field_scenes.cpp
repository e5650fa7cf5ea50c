#include "tools/scene-viewer/field_scenes.h"

#include <cstdio>

#include "engine/engine.h"
#include "scene/light.h"

namespace korvane::viewer {

using namespace korvane::engine;

namespace {

bool gFieldsBuilt = false;

void AddField(TEngine& engine, const D3DVECTOR& lo, const D3DVECTOR& hi, int32_t countX,
              int32_t countZ, uint8_t kind, float size, uint8_t flags, const char* texture) {
  // Sideways, a little in depth: the plain field's sway (grass sways at speeds of its own).
  const D3DVECTOR sway{0.12f, 0, 0.03f};
  if (engine.CreateImageArray(lo, hi, sway, countX, countZ, kind, size, flags, texture, 0,
                              int32_t(0xFFFFFFFF)) < 0)
    std::fprintf(stderr, "scene-viewer: the field of kind %d could not be made\n", kind);
}

}  // namespace

void BuildFields(TEngine& engine) {
  engine.BackgroundColor = 0xFF9DB8D8;  // a pale sky
  const D3DXVECTOR3 centre(0.1f, 0.25f, 0);
  engine.SetCameraMode(1, &centre, -1, KindNone);
  // Looking along -z: a field's rows are drawn from low z up, so the nearer pictures come last
  // and the white of the JPEG kinds (which writes depth) never hides a picture behind it.
  engine.SetCameraEye(D3DXVECTOR3(0.1f, 1.6f, 7));
  engine.CameraOrbitCommand(0);

  // The landscape heightmap made small: 8 x 8 units, hills up to about half a unit, centred.
  engine.CreateTerrain("hm1.jpg", "env41.jpg", D3DXVECTOR3(0, 0, 0), 0.002f, 0.125f, 0.125f, 1,
                       1, 6, 6, false, true, 5);

  // A white ambient light: the fields' white material then shows their pictures as painted
  // (their white vanishes on either side of a quad), while the terrain's grey ambient material
  // keeps half of it and takes the rest from the sun.
  engine.Device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
  TD3DLight& sun = *engine.Lights[std::size_t(engine.CreateLight("sun"))];
  sun.Light.Type = D3DLIGHT_DIRECTIONAL;
  sun.Light.Direction = D3DVECTOR{0.4f, -1, 0.6f};
  sun.SetAmbient(D3DCOLORVALUE{0, 0, 0, 1});
  sun.Apply();

  // Grass (kind 1) and flowers (kind 5) on the right, trees (kinds 7 and 8) in the middle, the
  // leafy plant (the plain array, kind 0) at random places on the terrain on the left.
  AddField(engine, D3DVECTOR{-1.5f, 0, -0.8f}, D3DVECTOR{-0.5f, 0, 0.8f}, 8, 12, 1, 0, 0, "");
  AddField(engine, D3DVECTOR{-1.3f, 0, -0.7f}, D3DVECTOR{-0.7f, 0, 0.7f}, 3, 5, 5, 0, 0, "");
  AddField(engine, D3DVECTOR{-0.3f, 0, -0.4f}, D3DVECTOR{0.5f, 0, 0.8f}, 3, 3, 7, 0, 0, "");
  AddField(engine, D3DVECTOR{-0.1f, 0, -1.3f}, D3DVECTOR{0.3f, 0, -0.9f}, 2, 1, 8, 0, 0, "");
  AddField(engine, D3DVECTOR{0.7f, 0, -0.8f}, D3DVECTOR{1.7f, 0, 0.8f}, 6, 6, 0, 0.25f, 3,
           "plant0.tga");
  gFieldsBuilt = true;
}

void BuildFieldsBackground(TEngine& engine) {
  BuildFields(engine);
  FieldsKey(engine, 'B');
}

void FieldsKey(TEngine& engine, unsigned key) {
  if (key != 'B' || !gFieldsBuilt) return;
  if (engine.Background)
    engine.FreeBackground();
  else
    engine.CreateBackground("skyb2.jpg", 1, 1, false, 0);  // texel for pixel, from buffers
}

}  // namespace korvane::viewer
