// The older build's particle systems (kind 9): one emitter with a position and an array of
// particles living in world space. A system advances only inside its own Render (the engine's
// frame calls it once per frame, never in the mirror pass); each particle is drawn as a
// camera-facing quad worked out on the processor in view space and sent as one small
// user-memory strip. The kinds (particle_kinds.h) decide how a particle is born, moves, dies and
// is coloured; this file holds what they share: the records, the emit modes and the finished
// flag, the flight of the whole emitter to a point or a board cell, and the render states.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/geometry.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

namespace korvane::d3d8 {

using d3dx8::D3DXVECTOR3;
using engine::TPos;
using engine::TVertexColorTex;

class TEngine;
struct THolderOps;
struct TFrameOps;

// One particle, kept by value in the system's array.
struct TParticle {
  D3DXVECTOR3 Position;      // world position (mostly the centre of its quad)
  D3DXVECTOR3 TailPosition;  // position before the last step (the sprinkler's streaks)
  D3DXVECTOR3 Velocity;      // units per second (some kinds add their acceleration per update)
  float Spin = 0;            // radians per second of the circling kinds
  D3DXVECTOR3 Acceleration;
  float Age = 0;             // the kind's own unit (ms, seconds or a random count)
  uint8_t Grey = 0;          // smoke
  float Size = 0;            // half the side of the quad
  float Radius = 0;          // distance from the emitter (horizontal; the smoke's in 3D)
  uint8_t Alive = 0;         // shot still flying (canons)
  D3DCOLOR Color = 0;        // ARGB of the kinds that colour each particle
};

// Told when a flying emitter nears or reaches its target: sender code (always 2 for a particle
// system), the system's engine index and the flight's board cell ((-1, -1) for a plain point).
using TFlightEvent = void (*)(uint8_t Sender, int32_t EngineIndex, TPos& TargetCell);

// The random numbers of every kind: R, uniform in [0, 1), and Random(N), 0 .. N-1 (0 for N of 0
// or less), both drawn from the C library's generator, which the start-up seeds and tests seed
// with std::srand so a kind's particles come out the same on every run.
float ParticleR();
int32_t ParticleRandom(int32_t N);

// The base of every kind. Its virtual operations in their slot order: CreateStateBlocks,
// ResetStateBlocks, InitAll, UpdateParticles, UpdateFlight, the constructor, the destructor,
// Render.
class TParticlesystem {
 public:
  // Sender code of the flight events.
  static constexpr uint8_t FlightSender = 2;
  // Flight distances: arrived within the first, the near event within the second.
  static constexpr float ArriveDistance = 0.25f, NearDistance = 0.5f;

  // Records both state blocks (the same content, SavedBlock first, then DrawBlock); blocks
  // still held are deleted first, so a restore without an invalidation loses no token.
  virtual HRESULT CreateStateBlocks();
  // Both handles to 0 (blocks held are not deleted), then CreateStateBlocks.
  virtual void ResetStateBlocks();
  virtual void InitAll() = 0;  // the kind's InitParticle for every index from 0 upwards
  // Per-frame update of every particle (the walk of the emit modes; Finished once empty).
  virtual void UpdateParticles() = 0;
  // The emitter's flight: arrival (OnArrive, no step), else one step of FlightSpeed × dt toward
  // the target for every particle and the emitter, with the near event once per flight.
  virtual void UpdateFlight();
  // A plain system: flight off, no target cell, no events, texture and engine index -1, state
  // blocks recorded, Count zeroed particles (not initialised) and the emit mode.
  TParticlesystem(TEngine& AEngine, const D3DXVECTOR3& APosition, int32_t ACount,
                  uint8_t AEmitMode);
  // Empties the array, clears both events and lets the state blocks go.
  virtual ~TParticlesystem();
  // One frame: flight, drawing, particle update (the kind's own order and look).
  virtual void Render() = 0;

  TParticlesystem(const TParticlesystem&) = delete;
  TParticlesystem& operator=(const TParticlesystem&) = delete;

  HRESULT RestoreDeviceObjects();    // CreateStateBlocks; 0
  HRESULT InvalidateDeviceObjects();  // deletes the blocks held, both handles 0; 0
  void SetEmitMode(uint8_t Mode) { EmitMode = Mode; }
  // Stores the scale of the start velocity, then every particle starts again (InitAll).
  void SetVelocityScale(const D3DXVECTOR3& Scale);
  // Moves the emitter to Point and every particle by the same offset.
  void MoveTo(const D3DXVECTOR3& Point);
  // Starts a flight of the emitter to Target at Speed units a second (no board cell).
  void FlyTo(const D3DXVECTOR3& Target, float Speed);
  // A flight to the centre of a cell of the first terrain; without one nothing happens.
  void FlyToCell(const TPos& Cell, float Speed);
  // Removes particle Index, keeping the order of the rest; an index outside does nothing.
  void RemoveParticle(int32_t Index);

  // The four strip vertices of a quad of half side S around view-space point V:
  // top left, top right, bottom left, bottom right with texture corners (0,0) (1,0) (0,1) (1,1).
  static std::array<TVertexColorTex, 4> MakeQuad(const D3DXVECTOR3& V, float S, D3DCOLOR Diffuse,
                                                 D3DCOLOR Specular);
  // P seen through the view matrix M (row vector, translation in the fourth row).
  static D3DXVECTOR3 ToView(const D3DXVECTOR3& P, const D3DMATRIX& M);

  // Whether a system sends all its quads (or lines) of a frame in one draw instead of one draw
  // each: the same triangles in the same order, so the same pixels, at a fraction of the calls.
  // Off: one draw per particle is the frame's design, and d3d8-bench finds the frame time goes
  // to filling the quads, not to the calls.
  static bool BatchDraws;

  // ---- Fields, in their order
  std::vector<TParticle> Particles;  // its length is the particle count
  uint8_t EmitMode = 0;  // a dead particle: 0 born again, 1 removed, other values left as it is
  D3DXVECTOR3 Position;       // the emitter
  D3DXVECTOR3 VelocityScale;  // per-axis factor on the start velocity (smoke)
  bool Flying = false;
  D3DXVECTOR3 FlightStart, FlightTarget;
  TPos TargetCell;  // (-1, -1): a flight to a plain point
  float FlightSpeed = 0;
  int16_t NearCount = 0;  // near events fired in this flight
  int32_t Texture = -1;   // in the engine's texture list; one naming no texture draws untextured
  DWORD DrawBlock = 0;    // applied for drawing
  DWORD SavedBlock = 0;   // captures the caller's values of the same states, applied after
  TFlightEvent OnNearTarget = nullptr;
  TFlightEvent OnArrive = nullptr;
  bool Finished = false;  // the engine deletes the system after its next Render
  int16_t Tag = 0;        // the owner's (the game keeps the figure that fired it)
  int32_t EngineIndex = -1;

 protected:
  // A kind's start: every field zero (the kind's constructor does the rest).
  explicit TParticlesystem(TEngine& AEngine);

  // What the emit mode does to dead particle I; true when it was removed (I then names the next).
  template <class Init>
  bool Die(int32_t I, Init&& InitParticle) {
    if (EmitMode == 0) InitParticle(I);
    else if (EmitMode == 1) {
      RemoveParticle(I);
      return true;
    }
    return false;
  }
  bool Inside(int32_t I) const { return I >= 0 && std::size_t(I) < Particles.size(); }
  D3DXVECTOR3 Emitter() const { return Position; }
  float FrameTime() const;  // dt, seconds
  float TotalTime() const;  // T, seconds

  // The frame's drawing steps, shared by every kind. BeginDraw: the view saved, view and world
  // set to the identity, the saved block captured and the draw block applied; false without a
  // device (nothing is drawn then, the system still advances).
  bool BeginDraw();
  // Stage 0 to the system's texture when it names a loaded one (else left untextured).
  void BindTexture();
  // A quad given as a strip of four vertices (two triangles), and a line of two vertices. With
  // BatchDraws they are gathered and FlushDraws sends them (one triangle list, one line list);
  // otherwise each goes at once as its own strip or line.
  void DrawStrip(const std::array<TVertexColorTex, 4>& Quad);
  void DrawLine(const TVertexColorTex (&Line)[2]);
  // The quad of the shared frame for particle P.
  void DrawParticle(const TParticle& P, D3DCOLOR Diffuse, D3DCOLOR Specular);
  void FlushDraws();
  // The saved view back, then the saved block applied.
  void EndDraw();

  TEngine& Engine_;
  D3DMATRIX SavedView_{};  // between BeginDraw and EndDraw

 private:
  std::vector<TVertexColorTex> Triangles_, Lines_;  // gathered draws; kept for the next frame
};

// The rows of the particle holder (kind 9).
void FillParticleOps(THolderOps& Systems);
void FillParticleFrameOps(TFrameOps& Frame);

}  // namespace korvane::d3d8
