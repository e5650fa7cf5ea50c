// A piece's part in a capture fight: its attack effects by kind and set, its death, and the beam
// at the place beside the board it then takes.
#include <cmath>
#include <string>
#include <vector>

#include "effects/particles.h"
#include "tests/game3d/move_fixture.h"

namespace korvane::game3d::testing {
namespace {

float Length(const D3DXVECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Divides by the length, so the vector must not be zero.
D3DXVECTOR3 Unit(const D3DXVECTOR3& v) { return v * (1.0f / Length(v)); }

class FightTables : public MoveTest {
 protected:
  // An animated attacker of Kind and Set on e2 headed for the animated victim on d4.
  TFigur* Attacker(uint8_t kind, uint8_t set) {
    // Squares count files from a = 0 and ranks downwards from 8 = 0, so {4, 6} is e2 and {3, 4} is
    // d4. The victim must stand there before Attack is called, and MoveToSquare sets the target
    // the fight aims at.
    TFigur* f = Piece({4, 6}, kind, 1, true, set);
    Piece({3, 4}, KindPawn, -1, true, 6);
    f->MoveToSquare({3, 4}, true, -1);
    return f;
  }
};

TEST_F(FightTables, AttackEffectsByKindAndSet) {
  // The emit flag, colour and values hold for every effect of a row. The attached count is
  // separate because an effect may stand free: the knight of set 9 makes one and attaches none.
  struct Case {
    uint8_t kind, set;
    std::vector<int> kinds;
    uint8_t emit;
    uint32_t colour;
    float value1, value2;
    size_t attached;
  };
  const Case cases[] = {
      {KindPawn, 8, {29}, 1, 0, 0, 0, 1},
      {KindRook, 8, {28, 28}, 0, 0xFF9664FF, 0, 0, 2},
      {KindBishop, 7, {11}, 0, 0, 0, 0, 1},
      {KindBishop, 8, {27, 27}, 0, 0xFF5096FF, 0, 0, 2},
      {KindKnight, 9, {19}, 1, 0xFFFFFFFF, 3.0f, 0.4f, 0},
      {KindQueen, 6, {26}, 1, 0, 1.5f, 0.5f, 1},
      {KindQueen, 7, {26}, 1, 0, 1.5f, 0.5f, 1},
      {KindQueen, 8, {22}, 1, 0, 10.0f, 0.5f, 0},
      {KindQueen, 9, {12}, 1, 0xFFF0FFFF, 3.0f, 0.5f, 1},
      {KindKing, 8, {31}, 1, 0, 1.0f, 0.8f, 0},
      {KindKing, 9, {16}, 1, 0, 0, 0, 0},
      // Pairs without a row only attack.
      {KindPawn, 5, {}, 0, 0, 0, 0, 0},
      {KindKnight, 6, {}, 0, 0, 0, 0, 0},
      {KindKing, 10, {}, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(FigureName(c.kind)) + " of set " + std::to_string(c.set));
    // Otherwise the last attacker and victim would still stand on e2 and d4, and their effects
    // would be counted into this row.
    Figures.clear();
    madeEffects.clear();
    TFigur* f = Attacker(c.kind, c.set);
    f->Attack();
    EXPECT_EQ(Kinds(), c.kinds);
    // A row without effects skips this loop; it is tested by the empty list above and by the
    // attack state 5 below.
    for (const MadeEffect& e : madeEffects) {
      EXPECT_EQ(e.emit, c.emit);
      EXPECT_EQ(e.values.Colour, c.colour);
      EXPECT_FLOAT_EQ(e.values.Value1, c.value1);
      EXPECT_FLOAT_EQ(e.values.Value2, c.value2);
    }
    EXPECT_EQ(f->Attachments.size(), c.attached);
    for (const TAttachment& a : f->Attachments) {
      EXPECT_EQ(a.Name, "p0");
      EXPECT_EQ(a.Follows, 0);
    }
    EXPECT_EQ(f->AnimState, 5);
  }
  // The king of set 8 brings its own texture.
  Figures.clear();
  madeEffects.clear();
  Attacker(KindKing, 8)->Attack();
  ASSERT_EQ(madeEffects.size(), 1u);
  EXPECT_EQ(std::string(madeEffects[0].values.TextureName), "plasma.bmp");
}

TEST_F(FightTables, NoAttackWithoutAVictimOrWithAnimationsOff) {
  TFigur* f = Piece({4, 6}, KindQueen, 1, true, 9);
  f->MoveToSquare({3, 4}, true, -1);
  // Nothing stands on d4 yet, so this attack has no victim. The second one has, and only Animated
  // = 0 holds it back: the table above gives this queen an effect of kind 12. The single check at
  // the end covers both calls.
  f->Attack();
  Piece({3, 4}, KindPawn, -1, true, 6);
  Animated = 0;
  f->Attack();
  EXPECT_TRUE(madeEffects.empty());
}

TEST_F(FightTables, TheCanonsStandBesideTheAttackersLineAndAimAtTheVictim) {
  for (const uint8_t kind : {KindRook, KindBishop}) {
    Figures.clear();
    madeEffects.clear();
    TFigur* f = Attacker(kind, 8);
    // A size other than 1 shows which distances grow with the piece. The rook's canons stand 2 *
    // 0.2 * 1.5 = 0.6 apart and 0.6 * 1.5 = 0.9 up, while the 0.2 ahead stays unscaled.
    f->SetSize(1.5f);
    f->Attack();
    ASSERT_EQ(madeEffects.size(), 2u);
    // Height is left out, so this is the heading on the board. The piece's turn is checked against
    // it below: 0 along +x, minus a quarter turn along +z.
    const D3DXVECTOR3 line = Unit(D3DXVECTOR3(f->MoveBlock.TargetPoint.x - f->Position.x, 0,
                                              f->MoveBlock.TargetPoint.z - f->Position.z));
    const D3DXVECTOR3 a = madeEffects[0].at, b = madeEffects[1].at;
    const float side = kind == KindRook ? 0.2f : 0.18f, ahead = kind == KindRook ? 0.2f : 0.05f;
    const float up = kind == KindRook ? 0.6f : 0.5f;
    // Side by side across the line, a little ahead of the piece, at the height of its arms.
    EXPECT_NEAR(Length(a - b), 2 * side * 1.5f, 1e-4);
    EXPECT_NEAR(Dot(a - b, line), 0, 1e-4);
    const D3DXVECTOR3 mid = (a + b) * 0.5f - f->Position;
    EXPECT_NEAR(Dot(mid, line), ahead, 1e-4);
    EXPECT_NEAR(mid.y, up * 1.5f, 1e-4);
    for (const MadeEffect& e : madeEffects) {
      const D3DXVECTOR3 dir(e.values.Direction.x, e.values.Direction.y, e.values.Direction.z);
      EXPECT_NEAR(Length(dir), 1, 1e-4);
      // Both vectors have length 1, so the product is the cosine of the angle between them; above
      // 0.98 means within about 11 degrees. The aim is taken from each canon's own place, not from
      // the piece's.
      EXPECT_GT(Dot(dir, Unit(f->MoveBlock.TargetPoint - e.at)), 0.98f);
      for (float v : e.values.Beam) EXPECT_EQ(v, 0);
    }
    // The piece turned to its victim.
    EXPECT_NEAR(f->Rotation.y, -std::atan2(line.z, line.x), 1e-4);
  }
}

TEST_F(FightTables, TheProjectileFliesFromTheBishopsFrontToTheVictimForItsOwner) {
  for (const int8_t colour : {int8_t(1), int8_t(-1)}) {
    Figures.clear();
    madeEffects.clear();
    // The colours start from c1 and c8 and both aim at f5. From c1 that is three files and four
    // ranks, no bishop's diagonal: the fight does not depend on a legal move.
    const TPos from = colour == 1 ? TPos{2, 7} : TPos{2, 0}, to = TPos{5, 3};
    TFigur* f = Piece(from, KindBishop, colour, true, 5);
    TFigur* victim = Piece(to, KindPawn, int8_t(-colour), true, 6);
    f->MoveToSquare(to, true, -1);
    f->Attack();
    ASSERT_EQ(madeEffects.size(), 1u);
    EXPECT_EQ(madeEffects[0].kind, colour == 1 ? 16 : 15);
    const TBoundingBox box = f->GetBoundingBox();
    // White faces rising z and Black falling z, so the front of the box is MaxZ for one and MinZ
    // for the other.
    EXPECT_FLOAT_EQ(madeEffects[0].at.z, colour == 1 ? box.MaxZ : box.MinZ);
    EXPECT_FLOAT_EQ(madeEffects[0].at.y, f->Position.y + 0.5f * (box.MaxY - box.MinY));
    TParticlesystem* ps = TheEngine->ParticleSystems[std::size_t(madeEffects[0].index)];
    // The owner's index is what ties the effect to this attacker once it is in flight.
    EXPECT_EQ(ps->OwnerIndex, f->Index);
    EXPECT_EQ(ps->OnArrive, &EffectArrived);
    EXPECT_TRUE(ps->Flying);
    const TBoundingBox vbox = victim->GetBoundingBox();
    EXPECT_NEAR(ps->FlyTarget.y, Cell(to).y + (vbox.MaxY - vbox.MinY) / 2, 1e-4);
    EXPECT_FALSE(f->IsOnBoard());
  }
}

TEST_F(FightTables, DeathEffectsByKindAndSet) {
  struct Case {
    uint8_t kind, set;
    std::vector<int> kinds;
    // Runs parallel to the kinds, one entry for each expected effect, since the loop below reads
    // it by the effect's position.
    std::vector<float> value1;
  };
  const Case cases[] = {
      {KindPawn, 8, {22}, {10.0f}},     {KindRook, 5, {2}, {0.2f}},   {KindRook, 6, {2}, {0.2f}},
      {KindRook, 7, {2}, {0.2f}},       {KindQueen, 7, {22}, {50.0f}}, {KindQueen, 6, {22}, {50.0f}},
      {KindRook, 8, {22}, {10.0f}},     {KindPawn, 9, {}, {}},         {KindQueen, 9, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(FigureName(c.kind)) + " of set " + std::to_string(c.set));
    Figures.clear();
    madeEffects.clear();
    TFigur* f = Piece({3, 3}, c.kind, -1, true, c.set);
    f->Die();
    EXPECT_EQ(Kinds(), c.kinds);
    for (size_t i = 0; i < madeEffects.size(); ++i) {
      EXPECT_FLOAT_EQ(madeEffects[i].values.Value1, c.value1[i]);
      EXPECT_EQ(madeEffects[i].emit, 1);
      EXPECT_FLOAT_EQ(madeEffects[i].at.x, f->Position.x);
    }
    // State 4 is expected of every row, also of set 9, which dies without an effect.
    EXPECT_EQ(f->AnimState, 4);
  }
  // The smoke of a dying rook rises.
  Figures.clear();
  madeEffects.clear();
  Piece({3, 3}, KindRook, -1, true, 5)->Die();
  EXPECT_FLOAT_EQ(madeEffects[0].values.Direction.y, 1.0f);
  EXPECT_FLOAT_EQ(madeEffects[0].values.Value2, 0.5f);
}

TEST_F(FightTables, TheBeamMarksThePlaceThePieceThenTakes) {
  struct Case {
    const char* name;
    uint8_t kind, startKind, set;
    bool beam;
  };
  const Case cases[] = {
      {"a knight of set 8", KindKnight, KindKnight, 8, true},
      {"the queen of set 7", KindQueen, KindQueen, 7, true},
      {"a promoted pawn of set 8", KindQueen, KindPawn, 8, true},
      {"a queen of set 6", KindQueen, KindQueen, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Figures.clear();
    madeEffects.clear();
    // Clearing the figures does not free their places beside the board, which would still name
    // pieces of the case before; -1 marks a place as free.
    for (auto& place : chess::CapturedBlack) place.FigureIndex = -1;
    TFigur* f = Piece({3, 3}, c.startKind, -1, true, c.set);
    // The promotion is replayed on a piece made as a pawn, so the beam is also tested for a queen
    // that did not start as one.
    if (c.kind != c.startKind) f->SetKind(c.kind, true);
    f->ShowCaptureBeam();
    if (!c.beam) {
      EXPECT_TRUE(madeEffects.empty());
      continue;
    }
    ASSERT_EQ(Kinds(), std::vector<int>{22});
    EXPECT_FLOAT_EQ(madeEffects[0].values.Value1, c.set == 8 ? 10.0f : 50.0f);
    // The beam was made first and had to foretell this place. Both must choose it by the same
    // rule, so a change to one alone fails here; only x and z are compared, not the height.
    PutFigureAside(int16_t(f->Index));
    EXPECT_NEAR(madeEffects[0].at.x, f->Position.x, 1e-4);
    EXPECT_NEAR(madeEffects[0].at.z, f->Position.z, 1e-4);
  }
}

}  // namespace
}  // namespace korvane::game3d::testing
