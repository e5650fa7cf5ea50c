// The scene-viewer's animated armies and environment creatures.
#include "tools/scene-viewer/army_scenes.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <string>

#include "engine/engine.h"
#include "engine/object_lists.h"
#include "game3d/piece_sets.h"
#include "scene/light.h"
#include "scene/md2_model.h"
#include "scene/md2_object.h"
#include "scene/simple_obj.h"

namespace korvane::viewer {

using namespace korvane::engine;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kSquare = 0.74f;     // a square of the game's board
constexpr float kPieceSize = 1.4f;   // the game's default piece size

// The frames of the last run of frames whose names start with Clip ("walk03", ...): the piece
// set's own range where an older table names the clip too. {-1, -1} when there is none.
std::pair<int, int> ClipFrames(const TQuakeModel& model, const char* clip) {
  std::pair<int, int> run{-1, -1};
  const std::size_t n = std::strlen(clip);
  bool inRun = false;
  for (int f = 0; f < model.FrameCount(); ++f) {
    const char* name = model.Frames[std::size_t(f)].Name;
    const bool match = std::strncmp(name, clip, n) == 0 && name[n] >= '0' && name[n] <= '9';
    if (match && !inRun) run = {f, f};
    if (match) run.second = f;
    inRun = match;
  }
  return run;
}

void Lamp(TEngine& engine, const D3DXVECTOR3& at, float range) {
  const int32_t light = engine.CreateLight("lamp");
  TD3DLight& lamp = *engine.Lights[std::size_t(light)];
  lamp.Light.Attenuation0 = 1;
  lamp.Light.Range = range;
  lamp.SetPosition(at);
  lamp.Apply();
}

void Camera(TEngine& engine, const D3DXVECTOR3& centre, const D3DXVECTOR3& eye) {
  engine.SetCameraMode(1, &centre, -1, KindNone);
  engine.SetCameraEye(eye);
  engine.CameraOrbitCommand(0);
}

}  // namespace

void BuildArmy(TEngine& engine, uint8_t set) {
  engine.BackgroundColor = 0xFF203048;
  engine.Device->SetRenderState(D3DRS_AMBIENT, 0xFF505050);
  // Columns: the six kinds; rows: Black idle, walk, attack, die at the back, White the same in front.
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 6; ++col) {
      const bool light = (row + col) % 2 == 0;
      const int32_t box = engine.CreateBox(D3DXVECTOR3((float(col) - 2.5f) * kSquare, -0.05f, (3.5f - float(row)) * kSquare),
                                           D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(kSquare, 0.1f, kSquare),
                                           int32_t(light ? 0xFFD8C8A8 : 0xFF6A5040), true);
      engine.Boxes[std::size_t(box)]->CastShadow = false;
    }
  const char* clips[4] = {"idle", "walk", "attack", "die"};
  for (int colour = 0; colour < 2; ++colour)
    for (uint8_t kind = 0; kind < 6; ++kind) {
      const std::string model = game3d::ModelFileName(set, kind);
      const std::string skin = game3d::SkinFileName(set, kind, colour == 0 ? 1 : -1);
      const float scale = game3d::FigureModelScale(set, kind) * kPieceSize;
      for (int state = 0; state < 4; ++state) {
        const int row = (1 - colour) * 4 + state;
        // Both armies turned toward the camera, a little to the side so that strides and blows
        // (toward the figure's front) show.
        const float yaw = kPi / 2 - 0.6f;
        const int32_t i = engine.CreateMD2Object(
            model, skin, D3DXVECTOR3((float(kind) - 2.5f) * kSquare, 0, (3.5f - float(row)) * kSquare),
            D3DXVECTOR3(0, yaw, 0), scale, uint8_t(colour));
        if (i < 0) continue;
        TD3DMD2& figure = *engine.MD2Objects[std::size_t(i)];
        const TQuakeModel* m = figure.ModelObject();
        if (!m || m->Empty()) continue;
        std::pair<int, int> run = state == 0 ? std::pair<int, int>{0, 0} : ClipFrames(*m, clips[state]);
        if (run.first < 0) run = {0, 0};
        // Mid-walk, the strike (two thirds in) and the last frame of the death.
        const int frame = state == 1   ? (run.first + run.second) / 2
                          : state == 2 ? run.first + (run.second - run.first) * 2 / 3
                                       : run.second;
        figure.SetAnimation(MD2Stopped, 0, float(frame), float(frame), 0);
      }
    }
  Lamp(engine, D3DXVECTOR3(-3, 6, -5), 40);
  engine.ShadowsOn = true;
  Camera(engine, D3DXVECTOR3(0, 0.1f, -0.3f), D3DXVECTOR3(0, 8.6f, -9.8f));
}

void BuildCreatures(TEngine& engine) {
  engine.BackgroundColor = 0xFF101420;
  engine.Device->SetRenderState(D3DRS_AMBIENT, 0xFF606060);
  // The cobweb: threads from the centre and three rings, in the plane z = 0 behind the spider.
  const D3DXVECTOR3 web(-1.9f, 2.5f, 0.3f);
  for (int k = 0; k < 8; ++k) {
    const float a = float(k) * kPi / 8;
    const int32_t t = engine.CreateBox(web, D3DXVECTOR3(0, 0, a), D3DXVECTOR3(4.4f, 0.02f, 0.02f), int32_t(0xFFC8C8C8), true);
    engine.Boxes[std::size_t(t)]->CastShadow = false;
  }
  for (float r : {0.7f, 1.4f, 2.1f})
    for (int k = 0; k < 16; ++k) {
      const float a = (float(k) + 0.5f) * kPi / 8;
      const int32_t t = engine.CreateBox(D3DXVECTOR3(web.x + r * std::cos(a), web.y + r * std::sin(a), web.z),
                                         D3DXVECTOR3(0, 0, a + kPi / 2), D3DXVECTOR3(r * 0.4f, 0.02f, 0.02f),
                                         int32_t(0xFFB0B0B0), true);
      engine.Boxes[std::size_t(t)]->CastShadow = false;
    }
  // As the hall makes it: turned (0, -pi/2, pi/2), drawn at 0.1, its back toward the room.
  const int32_t spider = engine.CreateMD2Object("spinne.md2", "spinne.jpg", D3DXVECTOR3(web.x + 0.3f, web.y + 0.6f, 0.3f),
                                                D3DXVECTOR3(0, -kPi / 2, kPi / 2), 0.1f, 5);
  if (spider >= 0) engine.MD2Objects[std::size_t(spider)]->SetAnimation(MD2PingPong, -1, 7, 10, 4.0f);
  // The station's ships, far off as the space environment places them, turning.
  const int32_t ship = engine.CreateMD2Object("ssail.md2", "ssail.jpg", D3DXVECTOR3(3.2f, 3.8f, 12), D3DXVECTOR3(0, 0.6f, 0), 0.01f, 5);
  if (ship >= 0) {
    engine.MD2Objects[std::size_t(ship)]->SetAnimation(MD2Loop, -1, 0, 3, 2.0f);
    engine.MD2Objects[std::size_t(ship)]->SetSpin(D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 0));
  }
  const int32_t station = engine.CreateMD2Object("stbase.md2", "stbase.jpg", D3DXVECTOR3(6.5f, 0.5f, 40), D3DXVECTOR3(0.35f, 0, 0), 0.01f, 5);
  if (station >= 0) {
    engine.MD2Objects[std::size_t(station)]->SetAnimation(MD2Loop, -1, 0, 3, 2.0f);
    engine.MD2Objects[std::size_t(station)]->SetSpin(D3DXVECTOR3(0, 0.2f, 0), D3DXVECTOR3(0, 0, 0));
  }
  Lamp(engine, D3DXVECTOR3(0, 4, -6), 60);
  Camera(engine, D3DXVECTOR3(0.3f, 2.5f, 0), D3DXVECTOR3(0.3f, 3.0f, -19.0f));
}

}  // namespace korvane::viewer
