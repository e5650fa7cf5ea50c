// The older build's particle systems on the null device: a seeded generator, the frame time set
// by hand, and systems put into the engine's list as the catalogue would.
#pragma once

#include <cstdlib>

#include "d3d8/particle_canons.h"
#include "d3d8/particle_kinds.h"
#include "d3d8/particles.h"
#include "tests/d3d8/engine_fixture.h"

namespace korvane::d3d8 {
namespace {

class ParticleTest : public OlderEngineTest {
 protected:
  void SetUp() override {
    OlderEngineTest::SetUp();
    std::srand(20261213);
    FireworkCrackleSounds = {-1, -1, -1};
    SetCanonSounds(-1, -1, -1);
    TParticlesystem::BatchDraws = false;
  }
  void TearDown() override {
    TParticlesystem::BatchDraws = false;
    OlderEngineTest::TearDown();
  }
  // An initialised engine with frame time Dt.
  TEngine& Engine(double Dt = 0.02) {
    TEngine& e = engine_ ? *engine_ : *Make();
    e.FrameTime = Dt;
    return e;
  }
  // S in the first free slot of the engine's list, its index written as the catalogue does.
  template <class T>
  T* Put(T* S) {
    const int32_t slot = TakeFreeSlot(engine_->ParticleSystems);
    engine_->ParticleSystems[std::size_t(slot)] = S;
    S->EngineIndex = slot;
    return S;
  }
  // One Render of S inside a scene, as the engine's frame draws it.
  void Draw(TParticlesystem& S) {
    engine_->Device->BeginScene();
    S.Render();
    engine_->Device->EndScene();
  }
  // Updates with frame time Dt (TotalTime advanced as the engine's frame does).
  void Step(TParticlesystem& S, int Times = 1, double Dt = 0.02) {
    for (int k = 0; k < Times; ++k) {
      engine_->FrameTime = Dt;
      engine_->TotalTime += Dt;
      S.UpdateParticles();
    }
  }
};

}  // namespace
}  // namespace korvane::d3d8
