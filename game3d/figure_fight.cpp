// The capture fight of a piece: its attack effects by kind and set, its death, and the beam at
// the place beside the board where it goes.
#include <cmath>

#include "chess/hooks.h"
#include "effects/particles.h"
#include "engine/engine.h"
#include "engine/particle_params.h"
#include "game3d/figure.h"
#include "game3d/figure_list.h"
#include "game3d/move_animation.h"
#include "game3d/scene_state.h"
#include "game3d/sound_fx.h"
#include "scene/terrain.h"

namespace korvane::game3d {

using engine::TheEngine;
using engine::TParticleParams;

namespace {

constexpr float Pi = 3.14159265358979323846f;

// A zero vector comes back as zero instead of being divided by its length of 0, so two equal
// points give no direction rather than NaN.
D3DXVECTOR3 Normalised(const D3DXVECTOR3& v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 0 ? D3DXVECTOR3(v.x / l, v.y / l, v.z / l) : D3DXVECTOR3(0, 0, 0);
}

// v turned about y by Angle (row vectors, as the attachments turn).
D3DXVECTOR3 TurnedY(const D3DXVECTOR3& v, float angle) {
  // With row vectors the x axis (1, 0, 0) turns to (cos, 0, -sin), so at Pi / 2 it points along
  // -z. Attack relies on this sign when it works out its yaw.
  D3DXMATRIX m;
  D3DXMatrixRotationY(&m, angle);
  return D3DXVECTOR3(v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
                     v.x * m._13 + v.y * m._23 + v.z * m._33);
}

TParticleParams Values(float v1, float v2, uint32_t colour) {
  TParticleParams p;
  p.Value1 = v1;
  p.Value2 = v2;
  p.Colour = colour;
  return p;
}

float Height(const engine::TBoundingBox& b) { return b.MaxY - b.MinY; }

// Null without an engine or when BoardTerrain is no index of the terrain list; the bishop's
// projectile then gets no flight.
engine::TD3DTerrain* BoardTerrainObject() {
  if (!TheEngine || BoardTerrain < 0 || BoardTerrain >= int32_t(TheEngine->Terrains.size())) return nullptr;
  return TheEngine->Terrains[std::size_t(BoardTerrain)];
}

}  // namespace

// MoveBlock must already hold the target square and point, and the victim must still stand on that
// square, because its box gives the aiming height. With no victim, or when the search finds the
// attacker itself, neither an effect nor the attack row starts.
void TFigur::Attack() {
  if (!Animated || GetModelKind() != engine::KindMD2Object || !TheEngine) return;
  TFigur* victim = FigureAt(FindFigureAt(MoveBlock.TargetSquare).Index);
  if (!victim || victim == this) return;
  const D3DXVECTOR3 target = MoveBlock.TargetPoint;
  const D3DXVECTOR3 d = Normalised(target - Position);
  const D3DXVECTOR3 flat = Normalised(D3DXVECTOR3(d.x, 0, d.z));
  // acos gives 0 to Pi, so the sign comes from z: for a victim straight along +z, flat.x is 0,
  // acos gives Pi / 2 and yaw becomes -Pi / 2, the angle at which TurnedY takes the x axis to +z.
  // The clamp keeps a value rounded just past 1 from turning into NaN.
  float yaw = std::acos(std::fmax(-1.0f, std::fmin(1.0f, flat.x)));
  if (d.z > 0) yaw = -yaw;
  const auto turn = [&] { SetRotation(D3DXVECTOR3(Rotation.x, yaw, Rotation.z)); };
  // The extra quarter turn makes z the way to the victim and x the side. With the victim along +x,
  // yaw is 0 and R(0, 0, 0.2) gives (0.2, 0, 0).
  const auto R = [&](float x, float y, float z) { return TurnedY(D3DXVECTOR3(x, y, z), yaw + Pi / 2); };
  const auto attach = [&](int32_t effect) {
    if (effect >= 0) AddAttachment(engine::KindParticleSystem, effect, D3DXVECTOR3(0, 0, 0), "p0", false);
  };
  const float h = Height(victim->GetBoundingBox());
  const float s = Size;
  // A canon from Source aimed at Aim: its direction is the unit vector between them.
  const auto canon = [&](uint8_t kind, uint32_t colour, const D3DXVECTOR3& source, const D3DXVECTOR3& aim) {
    TParticleParams p;
    p.Colour = colour;
    const D3DXVECTOR3 dir = Normalised(aim - source);
    p.Direction = D3DVECTOR{dir.x, dir.y, dir.z};
    attach(CreateSceneEffect(source, kind, 0, &p));
  };

  // A set without a branch under its kind gets no effect here and goes straight on to the attack
  // row.
  switch (Kind) {
    case KindPawn:
      if (PieceSet == 8) attach(CreateSceneEffect(target, 29, 1, nullptr));
      break;
    case KindRook:
      if (PieceSet == 8) {
        turn();
        // Both shots of the rook end in this one point, while the bishop of the same set has two
        // aims 0.16 * s apart.
        const D3DXVECTOR3 aim = target + R(-0.08f * s, 0.3f * h * s, 0);
        canon(28, 0xFF9664FF, Position + R(-0.2f * s, 0.6f * s, 0.2f), aim);
        canon(28, 0xFF9664FF, Position + R(0.2f * s, 0.6f * s, 0.2f), aim);
      }
      break;
    case KindBishop:
      if (PieceSet == 5 || PieceSet == 7) {
        turn();
        const engine::TBoundingBox box = GetBoundingBox();
        const float z = Color == 1 ? box.MaxZ : box.MinZ;
        const D3DXVECTOR3 at = PieceSet == 5 ? D3DXVECTOR3(Position.x, Position.y + 0.5f * Height(box), z)
                                             : D3DXVECTOR3(Position.x, Position.y + 0.6f, z);
        const uint8_t kind = PieceSet == 7 ? 11 : Color == 1 ? 16 : 15;
        const int32_t effect = CreateSceneEffect(at, kind, 0, nullptr);
        engine::TD3DTerrain* board = BoardTerrainObject();
        engine::TParticlesystem* ps = effect >= 0 ? TheEngine->ParticleSystems[std::size_t(effect)] : nullptr;
        if (ps && board) {
          // The flight ends half the victim's height above the cell: a victim 1.2 high is hit 0.6
          // above the cell point.
          D3DXVECTOR3 landing = board->GetCellPoint(MoveBlock.TargetSquare, 1);
          landing.y += h / 2;
          // The effect knows its owner by index, not by pointer. Index and handler are set before
          // FlyTo starts the flight.
          ps->OwnerIndex = int16_t(Index);
          ps->OnArrive = EffectArrived;
          ps->FlyTo(D3DVECTOR{landing.x, landing.y, landing.z}, false, 5.0f, 0);
          // Off the board until the projectile lands.
          OnBoard = 0;
        }
        attach(effect);
      } else if (PieceSet == 8) {
        turn();
        canon(27, 0xFF5096FF, Position + R(-0.18f * s, 0.5f * s, 0.05f), target + R(-0.08f * s, 0.3f * h * s, 0));
        canon(27, 0xFF5096FF, Position + R(0.18f * s, 0.5f * s, 0.05f), target + R(0.08f * s, 0.3f * h * s, 0));
      }
      break;
    case KindKnight:
      if (PieceSet == 8) {
        ClearAttachments();  // the jet smoke of its walk ends
      } else if (PieceSet == 9) {
        const TParticleParams p = Values(3.0f, 0.4f, 0xFFFFFFFF);
        CreateSceneEffect(target, 19, 1, &p);
      }
      break;
    case KindQueen:
      if (PieceSet == 6 || PieceSet == 7) {
        turn();
        const TParticleParams p = Values(1.5f, 0.5f, 0);
        attach(CreateSceneEffect(target, 26, 1, &p));
      } else if (PieceSet == 8) {
        const TParticleParams p = Values(10.0f, 0.5f, 0);
        CreateSceneEffect(target, 22, 1, &p);
      } else if (PieceSet == 9) {
        const TParticleParams p = Values(3.0f, 0.5f, 0xFFF0FFFF);
        attach(CreateSceneEffect(target, 12, 1, &p));
      }
      break;
    case KindKing:
      if (PieceSet == 8) {
        TParticleParams p = Values(1.0f, 0.8f, 0);
        TParticleParams::SetName(p.TextureName, "plasma.bmp");
        CreateSceneEffect(target, 31, 1, &p);
      } else if (PieceSet == 9) {
        CreateSceneEffect(target, 16, 1, nullptr);
      }
      break;
    default: break;
  }
  SetAnimation(5, 5.0f);
}

void TFigur::Die() {
  if (!Animated) return;
  SetAnimation(4, 5.0f);
  // The four conditions exclude each other by set or kind, so a death makes at most one effect. A
  // rook of set 8, for example, gets just this one.
  if (PieceSet == 8) {
    const TParticleParams p = Values(10.0f, 0.5f, 0xFF8080FF);
    CreateSceneEffect(Position, 22, 1, &p);
  }
  if (Kind == KindRook && PieceSet >= 5 && PieceSet <= 7) {
    TParticleParams p = Values(0.2f, 0.5f, 0);
    p.Direction = D3DVECTOR{0, 1, 0};
    CreateSceneEffect(Position, 2, 1, &p);
  }
  if (Kind == KindQueen && PieceSet == 7) {
    const TParticleParams p = Values(50.0f, 2.0f, 0xFF303020);
    CreateSceneEffect(Position, 22, 1, &p);
  }
  if (Kind == KindQueen && PieceSet == 6) {
    const TParticleParams p = Values(50.0f, 0.7f, 0xFF505050);
    CreateSceneEffect(Position, 22, 1, &p);
  }
  if (DieSound >= 0) PlaySoundFx(DieSound, true, false);
}

void TFigur::ShowCaptureBeam() {
  const bool queen7 = Kind == KindQueen && PieceSet == 7;
  if (PieceSet != 8 && !queen7) return;
  // The place the piece then takes: a promoted piece goes aside as its start kind.
  D3DXVECTOR3 place(0, 0, 0);
  // Nothing is reserved here, so the place stays free for PutFigureAside to choose. Asked after
  // the piece has reserved its place, the search would pass over that one and the beam would stand
  // elsewhere.
  AssignCaptureSlotAs(int16_t(Index), StartKind, false, place);
  const TParticleParams p = queen7 ? Values(50.0f, 0.5f, 0xFF303020) : Values(10.0f, 0.5f, 0xFF8080FF);
  CreateSceneEffect(place, 22, 1, &p);
}

}  // namespace korvane::game3d
