// The older game's figures on the null device: a program folder with a box-shaped piece model,
// an MD2 creature and a short sound, a board terrain at the table scene's place, the game's
// globals at their start values, and figures made the way the game adds them.
#pragma once

#include <cmath>

#include "chess/brett.h"
#include "d3d8/figure.h"
#include "d3d8/game_state.h"
#include "d3d8/md2_object.h"
#include "d3d8/particles.h"
#include "d3d8/physics.h"
#include "d3d8/sound.h"
#include "d3d8/terrain.h"
#include "d3d8/xobject.h"
#include "platform/sound/output.h"
#include "platform/sound/wave_file.h"
#include "platform/vcl/graphics.h"
#include "tests/d3d8/mesh_fixture.h"
#include "tests/engine/md2_bytes.h"

namespace korvane::d3d8 {
namespace {

// The piece model: 0.4 wide and deep, 0.8 high, standing on its foot at the origin.
constexpr float kPieceWidth = 0.4f, kPieceHeight = 0.8f;
// The board top of the table scene and its cell size.
constexpr float kBoardTop = -0.12f, kCell = 0.6f;

class FigureFixture : public MeshFixture {
 protected:
  void SetUp() override {
    MeshFixture::SetUp();
    sound::SetOutputKind(sound::OutputKind::Loopback);
    Make();
    WriteModel("piece.x", BoxesModel({{{-kPieceWidth / 2, 0, -kPieceWidth / 2},
                                       {kPieceWidth / 2, kPieceHeight, kPieceWidth / 2}}}));
    WriteModel("slab.x", BoxesModel({{{-2.4f, -0.1f, -2.4f}, {2.4f, 0.1f, 2.4f}}}));
    WriteModel("flat.x", BoxesModel({{{0, 0, 0}, {0, 0, 0}}}));
    // A creature of 34 frames, one triangle each (0.4 wide, 0.8 high).
    engine::testing::MD2Spec md2;
    for (int f = 0; f < 34; ++f) md2.frames.push_back({{0, 0, 0}, {4, 0, 0}, {0, 8, 0}});
    md2.commands = {engine::testing::Strip({0, 1, 2}), engine::testing::MD2Command{}};
    const std::vector<uint8_t> bytes = engine::testing::MD2Bytes(md2);
    std::ofstream(program_ / "Data" / "creature.md2", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::filesystem::create_directories(program_ / "Sound");
    const auto wave = sound::MakeWaveImage(1, sound::OutputRate, 16,
                                           std::vector<uint8_t>(sound::OutputRate / 5, 8));
    for (const char* name : {"step.wav", "move1.wav", "collision2.wav", "die.wav"})
      std::ofstream(program_ / "Sound" / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(wave.data()), std::streamsize(wave.size()));
    ResetGameState();
  }
  void TearDown() override {
    DestroyPhysics();
    Figures.clear();
    ResetGameState();
    MeshFixture::TearDown();
    sound::SetOutputKind(sound::OutputKind::Device);
  }
  static void ResetGameState() {
    PhysicsOn = 0;
    Animated = 1;
    SoundOn = 1;
    VSound = 50;
    CurrentPieceSet = 0;
    AppliedMaterial = -1;
    PickedFigure = -1;
    TableObject = BoardObject = -1;
    chess::SetupMode = false;
  }

  // The board: 8 x 8 cells of 0.6 from (-3.025, -0.048), its top at -0.12, as the game's: cells
  // (0 ... 7, 1 ... 8), row 8 nearest White. Rise lifts each column by that much more than the
  // one before (a slope up along x).
  int32_t MakeBoard(float rise = 0) {
    std::vector<std::vector<int>> heights(9, std::vector<int>(9, 0));
    for (auto& row : heights)
      for (int x = 0; x < 9; ++x) row[std::size_t(x)] = rise > 0 ? 10 * x : 0;
    auto* map = new vcl::TBitmap(9, 9);
    for (int z = 0; z < 9; ++z)
      for (int x = 0; x < 9; ++x)
        map->Canvas()->SetPixels(x, z, vcl::RGB(uint8_t(heights[std::size_t(z)][std::size_t(x)]), 0, 0));
    return engine_->CreateTerrain(map, "", D3DXVECTOR3(-3.025f, kBoardTop, -0.048f), rise / 10, kCell,
                                  kCell, 1, 1, 1, 1);
  }
  TD3DTerrain& Board() { return *engine_->Terrains[0]; }

  // A figure added to Figures as the game adds it, with an .x object of the piece model.
  TFigur& AddStatic(TPos cell, uint8_t kind, const std::string& model = "piece.x") {
    TFigur& f = Add(cell, kind);
    const int32_t object = engine_->CreateObject(model, f.GetPosition(), {0, 0, 0}, {1, 1, 1}, 0, 1);
    EXPECT_GE(object, 0) << model;
    f.SetModel(FigureModelX, object);
    return f;
  }
  // The same with an MD2 instance of the creature.
  TFigur& AddAnimated(TPos cell, uint8_t kind) {
    TFigur& f = Add(cell, kind);
    const int32_t md2 = engine_->CreateMD2Object("creature.md2", "", f.GetPosition(), {0, 0, 0}, 0.1f);
    EXPECT_GE(md2, 0);
    f.SetModel(FigureModelMD2, md2);
    return f;
  }
  TFigur& Add(TPos cell, uint8_t kind) {
    Figures.emplace_back();
    Figures.back() = std::make_unique<TFigur>(cell, kind);
    return *Figures.back();
  }
  TD3DMD2File& MD2Of(const TFigur& f) { return *engine_->MD2Objects[std::size_t(f.MD2Index)]; }
  TD3DSound& SoundOf(int32_t index) { return *engine_->Sounds[std::size_t(index)]; }
  int32_t LoadSound(const std::string& name) { return engine_->CreateSound(name, 0); }
  // Whether the sound was started since the last call (it is stopped again for the next).
  bool Started(int32_t sound) {
    const bool on = SoundOf(sound).IsPlaying() != 0;
    SoundOf(sound).Stop();
    return on;
  }
  int32_t LiveParticleSystems() const {
    int32_t n = 0;
    for (const TParticlesystem* ps : engine_->ParticleSystems) n += ps && !ps->Finished;
    return n;
  }
  // One frame of the figures' world: every figure updated after FrameTime seconds.
  void Frame(float seconds = 0.02f) {
    engine_->FrameTime = seconds;
    for (const auto& f : Figures) f->Update();
  }
};

[[maybe_unused]] float DistanceOf(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  const D3DXVECTOR3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

}  // namespace
}  // namespace korvane::d3d8
