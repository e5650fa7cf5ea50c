/*
 * Puts two instances of one MD2 model on a textured ground plane and paces one of them to and fro.
 * BuildMD2 has to run first: it stores the instance and texture indices in gScene, which the key
 * and draw functions read. A key changes the walker's animation and the walking flag. DrawMD2
 * advances the position by the frame time while that flag is set, places the walker, then draws
 * the ground. An index outside the engine's list gives a null instance, which each caller skips.
 */
#include "tools/d3d8-viewer/md2_scene.h"

#include <cmath>

#include "d3d8/light.h"
#include "d3d8/md2_object.h"
#include "d3d8/textures.h"
#include "platform/vcl/graphics.h"

namespace korvane::viewer {

namespace {

// The goblin's frames: 0-9 lifted, 10-15 walk, 16-23 attack, 24-33 falling.
constexpr float kWalkStart = 10, kWalkEnd = 15, kAttackStart = 16, kAttackEnd = 23,
                kDeathStart = 24, kDeathEnd = 33;
constexpr float kHeight = 1.0f;                 // the goblins' height in the scene
constexpr float kCentreX = 0, kCentreZ = 6.0f;  // of the plane, before the camera
constexpr float kPath = 1.2f;   // the walker paces from -kPath to kPath across the centre
constexpr float kPace = 0.45f;  // its speed, units a second
constexpr float kFacingRight = 0.0f;  // the yaw that turns the model toward +x

// The indices stay at -1 until BuildMD2 fills them. x is the walker's offset from kCentreX, kept
// within -kPath to kPath, and direction is +1 or -1, because it multiplies the step and its sign
// also picks the yaw.
struct Scene {
  int32_t walker = -1, stander = -1, ground = -1;
  float x = 0, direction = 1;
  bool walking = true;
} gScene;

d3d8::TD3DMD2File* Instance(d3d8::TEngine& engine, int32_t i) {
  return d3d8::IsValidIndex(engine.MD2Objects, i) ? engine.MD2Objects[std::size_t(i)] : nullptr;
}

// Scales an instance to the scene's height and stands it on the plane.
void StandOnPlane(d3d8::TD3DMD2File& o, const d3d8::D3DXVECTOR3& at) {
  const float height = o.LocalMax.y - o.LocalMin.y;
  // A model reaching from y -24 to 26 is 50 high, so s is 0.02; its lowest point then lies 0.48
  // below the origin, and the position is raised by that much to put it on the plane. A box
  // without height keeps scale 1 instead of dividing by zero.
  const float s = height > 0 ? kHeight / height : 1.0f;
  o.SetScale({s, s, s});
  o.SetPosition({at.x, at.y - o.LocalMin.y * s, at.z});
}

// Sets only the animation; callers set gScene.walking themselves, as it decides whether DrawMD2
// moves the model.
void Walk(d3d8::TD3DMD2File& o) {
  o.SetAnimation(d3d8::MD2Loop, kWalkStart, kWalkEnd);
  o.SetSpeed(8);
}


}  // namespace

void BuildMD2(d3d8::TEngine& engine) {
  engine.BackgroundColor = 0xFF30405A;
  const int32_t light = engine.CreateLight("viewer sun");
  d3d8::TD3DLight& sun = *engine.Lights[std::size_t(light)];
  sun.SetDirection({0.4f, -1.0f, 0.7f});
  sun.SetPosition({-4, 10, -2});
  sun.SetDiffuse({1, 1, 1, 1});
  sun.SetAmbient({0.35f, 0.35f, 0.35f, 1});
  sun.SetSpecular({0, 0, 0, 0});
  sun.Apply();
  sun.Enable(true);
  engine.SetCameraEyeRotation({0, 2.4f, -1.0f}, {0.27f, 0, 0});
  gScene.walker = engine.CreateMD2Object("goblin.md2", "md2goblinw.jpg", {0, 0, 0}, {0, 0, 0}, 1);
  gScene.stander = engine.CreateMD2Object("goblin.md2", "md2goblinb.jpg", {0, 0, 0}, {0, 0, 0}, 1);
  if (d3d8::TD3DMD2File* w = Instance(engine, gScene.walker)) Walk(*w);
  if (d3d8::TD3DMD2File* s = Instance(engine, gScene.stander)) {
    StandOnPlane(*s, {kCentreX - 0.5f, 0, kCentreZ + 1.3f});
    s->SetRotation({0, 2.0f, 0});
    s->SetAnimation(d3d8::MD2Stopped, 0, 0);
  }
  vcl::TBitmap grass(32, 32);
  // Sixteen squares of 8 pixels fill the 32 by 32 bitmap. FillRect leaves out the right and bottom
  // edge, so the last square, 24 to 32, ends exactly at the border.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const vcl::TColor c = (x + y) % 2 ? vcl::RGB(86, 120, 70) : vcl::RGB(70, 100, 58);
      grass.Canvas()->Brush()->SetColor(c);
      grass.Canvas()->FillRect(vcl::TRect(x * 8, y * 8, x * 8 + 8, y * 8 + 8));
    }
  vcl::TBitmap* picture = &grass;
  gScene.ground = engine.CreateTextureFromBitmap(picture, "viewer ground", 0, 0, 0, 0);
  DrawMD2(engine);  // places the walker
}

void KeyMD2(d3d8::TEngine& engine, unsigned key) {
  d3d8::TD3DMD2File* w = Instance(engine, gScene.walker);
  if (!w) return;
  switch (key) {
    case 'W': case 'w':
      gScene.walking = true;
      Walk(*w);
      break;
    case 'F': case 'f':
      // One blow, then back to the walk.
      gScene.walking = false;
      w->SetAnimation(d3d8::MD2ForwardOnce, kAttackStart, kAttackEnd);
      w->SetSpeed(8);
      // Calls with finished false are passed over, so the walk resumes only when the blow has
      // ended. The handler holds the raw instance pointer and therefore relies on the instance
      // staying alive.
      w->OnAnimation = [w](bool finished, float) {
        if (!finished) return;
        gScene.walking = true;
        Walk(*w);
        w->OnAnimation = nullptr;
      };
      break;
    case 'D': case 'd':
      // Falls and stays down.
      gScene.walking = false;
      // Drops the handler of a blow still playing, which would otherwise set walking again and
      // replace the fall with the walk.
      w->OnAnimation = nullptr;
      w->SetAnimation(d3d8::MD2ForwardHold, kDeathStart, kDeathEnd);
      w->SetSpeed(8);
      break;
    case 'H': case 'h': w->SetHighlight(!w->Highlight); break;
    case 'S': case 's': engine.ShadowsOn = engine.ShadowsOn ? 0 : 1; break;
    default: break;
  }
}

void DrawMD2(d3d8::TEngine& engine) {
  d3d8::IDirect3DDevice8* device = engine.Device;
  // The walker paces across the plane while its walk plays, turning at both ends.
  if (d3d8::TD3DMD2File* w = Instance(engine, gScene.walker)) {
    if (gScene.walking) {
      // A frame of 0.02 seconds moves the walker 0.009 units.
      gScene.x += gScene.direction * kPace * float(engine.FrameTime);
      if (std::fabs(gScene.x) > kPath) {
        // Put back on the end before turning: 1.205 becomes 1.2. Otherwise a shorter next frame
        // might leave x still outside and flip the direction again, trapping the walker at the
        // end.
        gScene.x = std::copysign(kPath, gScene.x);
        gScene.direction = -gScene.direction;
      }
    }
    // Done on every call, walking or not, so a blow or a fall plays where the walk stopped.
    StandOnPlane(*w, {kCentreX + gScene.x, 0, kCentreZ});
    w->SetRotation({0, gScene.direction > 0 ? kFacingRight : kFacingRight + float(M_PI), 0});
  }
  struct GroundVertex {
    float x, y, z, nx, ny, nz, u, v;
  };
  const float h = 3.0f;
  // Texture coordinates run to 6 over a plane 6 units wide, so the picture repeats once per unit
  // and each of its squares covers a quarter unit.
  const GroundVertex ground[4] = {
      {kCentreX - h, 0, kCentreZ - h, 0, 1, 0, 0, 6},
      {kCentreX - h, 0, kCentreZ + h, 0, 1, 0, 0, 0},
      {kCentreX + h, 0, kCentreZ - h, 0, 1, 0, 6, 6},
      {kCentreX + h, 0, kCentreZ + h, 0, 1, 0, 6, 0}};
  d3d8::D3DXMATRIX identity;
  d3dx8::D3DXMatrixIdentity(&identity);
  // The vertices are already in scene coordinates; a world matrix left from another draw would
  // shift the plane.
  device->SetTransform(d3d8::D3DTS_WORLD, &identity);
  d3d8::D3DMATERIAL8 material{};
  material.Diffuse = material.Ambient = {1, 1, 1, 1};
  device->SetMaterial(&material);
  device->SetRenderState(d3d8::D3DRS_LIGHTING, 1);
  device->SetRenderState(d3d8::D3DRS_CULLMODE, d3d8::D3DCULL_NONE);
  engine.SetTexture(gScene.ground);
  // Coordinates above 1 repeat the picture only in wrap mode.
  device->SetTextureStageState(0, d3d8::D3DTSS_ADDRESSU, d3d8::D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, d3d8::D3DTSS_ADDRESSV, d3d8::D3DTADDRESS_WRAP);
  // The flags must match GroundVertex: position, normal, then one pair of texture coordinates.
  device->SetVertexShader(d3d8::D3DFVF_XYZ | d3d8::D3DFVF_NORMAL | d3d8::D3DFVF_TEX1);
  device->DrawPrimitiveUP(d3d8::D3DPT_TRIANGLESTRIP, 2, ground, sizeof(GroundVertex));
}

}  // namespace korvane::viewer
