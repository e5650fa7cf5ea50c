#include "tools/d3d8-viewer/effects_scene.h"

#include <charconv>
#include <cstdio>
#include <iterator>
#include <string>

#include "d3d8/particle_params.h"
#include "d3d8/terrain.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "tools/d3d8-viewer/checker_board.h"

namespace korvane::viewer {

namespace {

using d3d8::D3DXVECTOR3;

struct Scene {
  int32_t board = -1;
  int next = 0;        // the round of squares effects are made on
  bool close = false;  // the camera close to the last effect
  D3DXVECTOR3 focus;   // what the close view looks at
  vcl::TEdit* field = nullptr;
  D3DXVECTOR3 target;  // the centre of the canons' target box
  engine::TBoundingBox box;
} gScene;

// The squares effects stand on in turn: the middle two ranks, then the ranks beside them.
constexpr engine::TPos kRound[] = {{2, 3}, {5, 4}, {3, 4}, {4, 3}, {1, 4}, {6, 3},
                                   {2, 5}, {5, 2}, {3, 2}, {4, 5}, {1, 2}, {6, 5}};
constexpr engine::TPos kTargetSquare{7, 4};
// The target: a box about a piece's size standing on its square.
constexpr float kTargetHalfWidth = 0.15f, kTargetHeight = 0.6f;
// The beams leave a figure at this height, this far to either side of its aim.
constexpr float kMuzzleHeight = 0.4f, kMuzzleSide = 0.18f;
// The shot colours of the animated figures' laser (the bishop) and plasma (the rook).
constexpr d3d8::D3DCOLOR kLaserColour = 0xFF5096FF, kPlasmaColour = 0xFF9664FF;

D3DXVECTOR3 CellPoint(d3d8::TEngine& engine, const engine::TPos& cell) {
  if (gScene.board < 0) return {-0.5f + 0.7f * float(cell.X - 4), -0.12f, 0.7f * float(cell.Y)};
  return engine.Terrains[std::size_t(gScene.board)]->GetCellPoint(cell, 1);
}

void Look(d3d8::TEngine& engine, bool Close);

// Two beams of a canon effect from a figure on At toward the target box.
void Shoot(d3d8::TEngine& engine, uint8_t effect, const D3DXVECTOR3& At) {
  const D3DXVECTOR3 muzzle = At + D3DXVECTOR3(0, kMuzzleHeight, 0);
  D3DXVECTOR3 aim = gScene.target - muzzle;
  aim.y = 0;
  const D3DXVECTOR3 side = engine::VecNormalize(D3DXVECTOR3(aim.z, 0, -aim.x)) * kMuzzleSide;
  for (const float sign : {-1.0f, 1.0f}) {
    const D3DXVECTOR3 from = muzzle + side * sign;
    d3d8::TParticleParams params;
    params.Direction = gScene.target - from;
    params.TargetBox = gScene.box;
    params.Color = effect == 24 ? kLaserColour : kPlasmaColour;
    // Emit mode 0: a stopped shot is fired again, so the beam runs until cleared (in mode 1
    // the canon ends once its shots have all hit before a new one comes).
    engine.CreateParticleEffect(from, effect, 0, &params);
  }
}

void Make(d3d8::TEngine& engine, int effect) {
  const D3DXVECTOR3 at = CellPoint(engine, kRound[gScene.next++ % int(std::size(kRound))]);
  const bool canon = effect == 24 || effect == 25;
  // A canon is seen with its target, any other effect on its square.
  gScene.focus = canon ? (at + gScene.target) * 0.5f : at + D3DXVECTOR3(0, kMuzzleHeight, 0);
  if (gScene.close) Look(engine, true);
  if (canon) return Shoot(engine, uint8_t(effect), at);
  const D3DXVECTOR3 lift(0, effect == 0 || effect == 1 ? 3.0f : 0.0f, 0);
  // A number beyond a byte has no effect either: it gets the catalogue's own message.
  engine.CreateParticleEffect(at + lift, uint8_t(effect > 255 ? 255 : effect), 0, nullptr);
}

// Every number in the field, in order; the field is emptied.
void MakeFromField(d3d8::TEngine& engine) {
  const std::string text = gScene.field->Text();
  gScene.field->SetText("");
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t end = text.find_first_of(" ,", i);
    const std::string word = text.substr(i, end == std::string::npos ? end : end - i);
    i = end == std::string::npos ? text.size() : end + 1;
    if (word.empty()) continue;
    int effect = 0;
    const auto [rest, error] = std::from_chars(word.data(), word.data() + word.size(), effect);
    if (error != std::errc() || rest != word.data() + word.size() || effect < 0)
      std::fprintf(stderr, "d3d8-viewer: \"%s\" is not an effect number\n", word.c_str());
    else
      Make(engine, effect);
  }
}

void MakeField(d3d8::TEngine& engine) {
  auto* form = dynamic_cast<vcl::TForm*>(engine.Panel ? engine.Panel->Parent() : nullptr);
  if (!form) return;
  gScene.field = new vcl::TEdit(form);
  gScene.field->SetParent(form);
  gScene.field->SetAlign(vcl::alBottom);
  // The view keeps its size: the form grows by the field.
  form->SetClientHeight(form->ClientHeight() + gScene.field->Height());
}

void MakeTarget(d3d8::TEngine& engine) {
  const D3DXVECTOR3 foot = CellPoint(engine, kTargetSquare);
  gScene.target = foot + D3DXVECTOR3(0, kTargetHeight / 2, 0);
  gScene.box = engine::MakeBox(foot.x - kTargetHalfWidth, foot.x + kTargetHalfWidth, foot.y,
                               foot.y + kTargetHeight, foot.z - kTargetHalfWidth,
                               foot.z + kTargetHalfWidth);
  engine.CreateBox(gScene.target, {0, 0, 0},
                   {2 * kTargetHalfWidth, kTargetHeight, 2 * kTargetHalfWidth}, 0xFFFFE020);
}

// The whole board from before its near edge, or close to the last effect (3.5 units above and 4
// before it, looking down as the far view does: the effect stands against the sky).
void Look(d3d8::TEngine& engine, bool Close) {
  gScene.close = Close;
  if (Close)
    engine.SetCameraEyeRotation(gScene.focus + D3DXVECTOR3(0, 3.5f, -4.0f), {0.62f, 0, 0});
  else
    engine.SetCameraEyeRotation({-0.5f, 8.5f, -9.5f}, {0.62f, 0, 0});
}

}  // namespace

void BuildEffects(d3d8::TEngine& engine) {
  engine.BackgroundColor = 0xFF101418;
  gScene.board = CreateCheckerBoard(engine);
  CreateBoardLamp(engine, 0.7f, 0.2f);
  MakeTarget(engine);
  MakeField(engine);
  Look(engine, false);
}

void KeyEffects(d3d8::TEngine& engine, unsigned key) {
  if (!gScene.field) return;
  if (key == '\r') return MakeFromField(engine);
  // Typed into the field itself, the field has the key already.
  const bool typing = gScene.field->Focused();
  if (((key >= '0' && key <= '9') || key == ' ' || key == ',') && !typing)
    gScene.field->SetText(gScene.field->Text() + char(key));
  if (typing) return;
  if (key == 'C' || key == 'c') Look(engine, !gScene.close);
  if (key == 'X' || key == 'x')
    for (int32_t i = 0; i < int32_t(engine.ParticleSystems.size()); ++i)
      engine.DeleteObject(d3d8::KindParticleSystem, i);
}

}  // namespace korvane::viewer
