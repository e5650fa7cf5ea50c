// The figure list and the captured-piece places, and the piece sets: start order, lookups,
// places beside the board (with the mend for pieces in another kind's place), realigning,
// teaching marks, the per-model settings of the animated sets, creation and switching.
#include <algorithm>
#include <cmath>

#include "chess/board.h"
#include "chess/hooks.h"
#include "chess/movegen.h"
#include "engine/assets.h"
#include "engine/sound.h"
#include "platform/sound/wave_file.h"
#include "game3d/figure_list.h"
#include "game3d/piece_sets.h"
#include "scene/md2_model.h"
#include "scene/xfile.h"
#include "tests/game3d/figure_fixture.h"

namespace korvane::game3d::testing {
namespace {

// Builds on FigureTest, whose SetUp writes piece.x and tetra.md2. These are copied under the name
// of each set and kind, so CreateFigures finds a file whichever set a test asks for. The captured
// places, piece sets and TeachingMode are globals, so they are given known values before each
// test.
class FigureListTest : public FigureTest {
 protected:
  void SetUp() override {
    FigureTest::SetUp();
    // Every model name of every set: the sphere for .x sets, the tetrahedron for MD2 sets.
    for (uint8_t set = 0; set < 11; ++set)
      for (uint8_t kind = 0; kind < 6; ++kind) {
        // A set below 5 gets the static sphere and one from 5 up the MD2 tetrahedron; the loop
        // stops before set 11, which has no model name. Overwriting lets two kinds share a file
        // name without the second copy failing.
        const std::string name = ModelFileName(set, kind);
        std::filesystem::copy_file(dir_ / "Data" / (set < 5 ? "piece.x" : "tetra.md2"), dir_ / "Data" / name,
                                   std::filesystem::copy_options::overwrite_existing);
      }
    for (int p = 0; p < 16; ++p) {
      // The kind each place beside the board is kept for: places 0 to 7 take pawns, 8 and 9 rooks,
      // 10 and 11 knights, 12 and 13 bishops, and the last two the queen and the king. A
      // FigureIndex of -1 marks a place as free.
      const uint8_t kinds[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 3, 3, 2, 2, 5, 4};
      chess::CapturedWhite[std::size_t(p)] = chess::TCapturedSlot{-1, kinds[p]};
      chess::CapturedBlack[std::size_t(p)] = chess::TCapturedSlot{-1, kinds[p]};
    }
    CapturedSlotOffset = 0;
    WhitePieceSet = BlackPieceSet = 0;
    TeachingMode = 1;
  }
  void TearDown() override {
    // The base TearDown does not touch these globals, so they are put back here before it runs.
    WhitePieceSet = BlackPieceSet = 2;
    CapturedSlotOffset = 0;
    FigureTest::TearDown();
  }
  // A piece of a set made as the scene makes it.
  TFigur* Made(uint8_t kind, int8_t colour, TPos square, uint8_t set) {
    // AddFigure gives the piece its index in the list, and CreateFigures then makes the model for
    // that index, so the order matters. The list owns the piece through a unique_ptr, so the
    // returned pointer stays good when later calls make the list grow.
    const int32_t i = AddFigure(kind, colour, square);
    CreateFigures(i, set, kind, colour);
    return FigureAt(i);
  }
};

// Black's sixteen pieces come first, on rows 1 and 0, then White's on rows 6 and 7, so Y counts
// from Black's back row. Within each colour the pawns come before the pieces.
TEST_F(FigureListTest, TheStartOrderOfThePieces) {
  AddStartFigures();
  ASSERT_EQ(Figures.size(), 32u);
  struct Expect {
    int index;
    uint8_t kind;
    int8_t colour;
    TPos square;
  };
  const Expect expected[] = {{0, KindPawn, -1, {0, 1}},  {7, KindPawn, -1, {7, 1}},
                             {8, KindKnight, -1, {1, 0}}, {12, KindQueen, -1, {3, 0}},
                             {13, KindKing, -1, {4, 0}},  {15, KindRook, -1, {7, 0}},
                             {16, KindPawn, 1, {0, 6}},   {23, KindPawn, 1, {7, 6}},
                             {28, KindQueen, 1, {3, 7}},  {29, KindKing, 1, {4, 7}}};
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.index);
    TFigur* f = FigureAt(e.index);
    EXPECT_EQ(f->GetKind(), e.kind);
    EXPECT_EQ(f->GetColor(), e.colour);
    EXPECT_EQ(f->HomeSquare, e.square);
    EXPECT_EQ(f->Index, e.index);
    // The body data is the negated index, so figure 12 carries -12 and figure 0 carries 0.
    EXPECT_EQ(f->BodyData, -e.index);
  }
  // A board code is the kind plus one, signed by colour: kind 4 of Black gives -(4 + 1) = -5. Kind
  // 6 means no piece and gives 0, the code of an empty square.
  EXPECT_EQ(KindToPiece(4, -1), -5);
  EXPECT_EQ(KindToPiece(0, 1), 1);
  EXPECT_EQ(KindToPiece(6, 1), 0);
  EXPECT_EQ(chess::PieceToKind(KindToPiece(3, -1)), 3);
}

TEST_F(FigureListTest, CapturedPiecesGoToTheirPlacesBesideTheBoard) {
  TFigur* queen = Made(KindPawn, 1, {3, 6}, 0);
  queen->SetKind(KindQueen, false);  // a promoted pawn
  // Capturing turns the promoted piece back into a pawn before its place is chosen, so it takes a
  // pawn place and not the queen's. All eight pawn places are free here and the last one, 7, is
  // taken.
  EXPECT_EQ(CaptureFigureAt({3, 6}), queen->Index);
  EXPECT_EQ(queen->GetKind(), KindPawn) << "a pawn again";
  EXPECT_EQ(chess::CapturedWhite[7].FigureIndex, queen->Index) << "the last free pawn place";
  EXPECT_FALSE(queen->IsOnBoard());
  EXPECT_EQ(FindFigureAt({-1, -1}).Index, queen->Index);
  D3DXVECTOR3 at;
  CapturePlacePosition(7, 1, KindPawn, at);
  EXPECT_NEAR(queen->Position.x, at.x, 1e-5);
  EXPECT_NEAR(queen->Position.z, at.z, 1e-5);
  EXPECT_EQ(CaptureFigureAt({3, 6}), -1);
  // The captured pawn now has the square {-1, -1} and FindFigureAt finds it there, yet a capture
  // on that square must take nothing, or a piece already beside the board would be captured twice.
  EXPECT_EQ(CaptureFigureAt({-1, -1}), -1);

  // A bishop whose places are both taken stands in a pawn place of the pawn row (not beyond it),
  // and is put there again.
  chess::CapturedBlack[12].FigureIndex = chess::CapturedBlack[13].FigureIndex = 30;
  TFigur* bishop = Made(KindBishop, -1, {2, 0}, 0);
  PutFigureAside(int16_t(bishop->Index));
  EXPECT_EQ(chess::CapturedBlack[7].FigureIndex, bishop->Index);
  // The kind passed in picks the row, so the expected point is asked for as a pawn's. Asking as a
  // bishop's would give the outer row, 0.6 further from the board.
  CapturePlacePosition(7, 0, KindPawn, at);  // any colour but 1 is Black
  EXPECT_NEAR(bishop->Position.x, at.x, 1e-5);
  EXPECT_NEAR(bishop->Position.z, at.z, 1e-5);
  // Moved far off first, so that the last check can pass only if PlaceCapturedFigures brings the
  // bishop back.
  bishop->SetPosition(D3DXVECTOR3(50, 0, 50));
  PlaceCapturedFigures();
  EXPECT_NEAR(bishop->Position.z, at.z, 1e-5);
}

TEST_F(FigureListTest, ThePlacePositionsBesideTheBoardAndItsBase) {
  const TBoundingBox box = engine_->Terrains[0]->WorldBox;  // 0..16 in x and z
  const float w = box.MaxX - box.MinX, d = box.MaxZ - box.MinZ;
  D3DXVECTOR3 p;
  // White's places lie beyond MinX and Black's beyond MaxX, starting at MaxZ and going down by a
  // seventh of the depth. With a depth of 16, place 3 has z = 16 - 48 / 7, about 9.14.
  CapturePlacePosition(3, 1, KindPawn, p);
  EXPECT_NEAR(p.x, box.MinX - 0.3f, 1e-5);
  EXPECT_NEAR(p.z, box.MinZ + d - 3 * d / 7, 1e-4);
  // Place 10 is the third of the second row, so z = 16 - 2 * 16 / 7, about 11.43. That row stands
  // 0.6 further out than the pawns: x = 16 + 0.3 + 0.6 = 16.9.
  CapturePlacePosition(10, -1, KindKnight, p);
  EXPECT_NEAR(p.x, box.MinX + w + 0.3f + 0.6f, 1e-5);
  EXPECT_NEAR(p.z, box.MinZ + d - 2 * d / 7, 1e-4);
  // A wider base under the board, and the environment's offset.
  BoardBase = engine_->CreateObject("piece.x", D3DVECTOR{8, -1, 8}, D3DVECTOR{0, 0, 0},
                                    D3DVECTOR{12, 1, 12}, 2, 0, 0, 1);
  // The offset pushes both sides outward, so it is subtracted on White's side and added on
  // Black's. The distances are now measured from the box of the base, which reaches beyond the
  // terrain's.
  CapturedSlotOffset = 1.0f;
  const TBoundingBox base = engine_->Objects[std::size_t(BoardBase)]->WorldBox;
  CapturePlacePosition(0, 1, KindPawn, p);
  EXPECT_NEAR(p.x, base.MinX - 0.3f - 1.0f, 1e-4);
  CapturePlacePosition(0, -1, KindRook, p);
  EXPECT_NEAR(p.x, base.MaxX + 0.3f + 1.0f + 0.6f, 1e-4);
  PhysicsOn = 1;
  CapturePlacePosition(0, 1, KindPawn, p);
  EXPECT_NEAR(p.y, 0.08f, 1e-5) << "just above the ground with physics on";
}

// The inner half reaches a quarter of a cell from the centre, 0.5 here. The rook moved by 0.2 is
// inside it and the one moved by 0.8 is outside. The third is also 0.8 away but is the picked
// piece, which realigning must leave in the player's hand.
TEST_F(FigureListTest, RealigningStraightensPiecesInTheInnerHalfAndPutsBackTheOthers) {
  TFigur* near = Made(KindRook, 1, {2, 2}, 0);
  TFigur* far = Made(KindRook, 1, {5, 5}, 0);
  TFigur* held = Made(KindRook, 1, {6, 6}, 0);
  PickedFigure = held->Index;
  const D3DXVECTOR3 nearHome = near->Position, farHome = far->Position, heldHome = held->Position;
  const D3DXVECTOR3 tilt(0.8f, 0, 0);
  near->SetPosition(nearHome + D3DXVECTOR3(0.2f, 0, 0));  // within a quarter of the 2-unit cell
  near->SetRotation(tilt);
  far->SetPosition(farHome + D3DXVECTOR3(0.8f, 0, 0));
  held->SetPosition(heldHome + D3DXVECTOR3(0.8f, 0, 0));
  RealignFigures(false);
  EXPECT_NEAR(near->Position.x, nearHome.x + 0.2f, 1e-5) << "left where it stands";
  EXPECT_NEAR(near->Rotation.x, 0.0f, 1e-6) << "but upright";
  EXPECT_NEAR(far->Position.x, farHome.x, 1e-5);
  EXPECT_NEAR(held->Position.x, heldHome.x + 0.8f, 1e-5);
  // With true, a piece in the inner half is centred as well, so the 0.2 left by the first call
  // disappears.
  RealignFigures(true);
  EXPECT_NEAR(near->Position.x, nearHome.x, 1e-5);
}

TEST_F(FigureListTest, TeachingModeMarksExactlyTheAttackedPiecesOfTheHumanSide) {
  chess::Board = chess::EmptyBoard;
  // Turns a 3D square into an index of the chess board, which is ten wide with a border and counts
  // rows the other way. {2, 5} gives 21 + 2 + 20 = 43 and {2, 0} gives 93, so the rook looks down
  // an open column at the knight.
  auto square = [](TPos c) { return 21 + c.X + 10 * (7 - c.Y); };
  TFigur* attacked = Made(KindKnight, 1, {2, 5}, 0);
  TFigur* safe = Made(KindBishop, 1, {6, 7}, 0);
  TFigur* enemy = Made(KindRook, -1, {2, 0}, 0);
  // The figures and the chess board are separate, so each piece is also entered as its kind plus
  // one, negative for Black: knight 4, bishop 3, rook -2.
  chess::SetBoardSquare(square({2, 5}), 4);
  chess::SetBoardSquare(square({6, 7}), 3);
  chess::SetBoardSquare(square({2, 0}), -2);
  // Selected beforehand, so the test also shows that marking clears an old mark from a piece that
  // is not attacked.
  safe->SetSelected(true);
  MarkThreatenedFigures(1);
  EXPECT_TRUE(attacked->Selected);
  EXPECT_FALSE(safe->Selected);
  EXPECT_FALSE(enemy->Selected);
  TeachingMode = 0;
  MarkThreatenedFigures(1);
  EXPECT_FALSE(attacked->Selected);
  // The board is a global shared with other tests, so the initial position is put back.
  chess::Board = chess::InitialBoard;
}

// The per-model settings of the animated sets, row by row.
TEST_F(FigureListTest, AnimatedModelsTakeTheirRowsSoundsScalesSpeedsAndEffects) {
  ASSERT_NE(engine_->DirectSound, nullptr) << "ALSOFT_DRIVERS=null gives a silent device";
  // What one model should get. A null sound name stands for a sound index below zero, meaning the
  // figure has no such sound.
  struct Case {
    uint8_t kind, set;
    const char *move, *attack, *die;
    float scale;
    std::vector<TAnimEntry> rows;  // states 1, 2, 4, 5, 7, 9
    int step1, step2;
    float speed;
    uint8_t walkMode;
    bool attackLoop;
    int effectKind;  // of the "p1" attachment, 0 none
  };
  // Rows that several models share, so a case spells out just those that differ. Some rows run
  // past the 40 frames of the tetrahedron, up to 90; that does no harm here because the table is
  // compared as stored and no frame is drawn.
  const TAnimEntry d1{0, 9, 8}, d2{10, 15, 7}, d4{24, 33, 2}, d5{16, 23, 3}, d7{24, 33, 7}, d9{0, 33, 3};
  const Case cases[] = {
      {KindPawn, 5, "goblinm", "goblina", "goblind", 0.011f, {d1, d2, d4, d5, d7, d9}, 10, 13, 4.0f, 2, false, 0},
      {KindPawn, 6, "goblinm", "hoga", "hogd", 0.0083f,
       {{0, 3, 8}, {4, 7, 7}, {19, 24, 2}, {12, 18, 3}, d7, {0, 24, 3}}, 5, 7, 4.0f, 2, false, 0},
      {KindPawn, 8, "r5d5m", "r5d5a", "r5d5d", 0.01f, {d1, d2, d4, {16, 23, 7}, d7, d9}, 10, 13, 4.0f, 0, true, 0},
      {KindRook, 8, "devestm", nullptr, "turmd", 0.013f, {d1, d2, d4, {16, 23, 7}, d7, d9}, 10, 13, 6.0f, 2, false, 0},
      {KindRook, 9, "zombiem", "zombiea", "zombied", 0.04f,
       {{50, 64, 8}, {0, 17, 7}, {27, 33, 2}, {41, 46, 3}, d7, {0, 81, 3}}, 2, 6, 7.0f, 2, false, 23},
      {KindQueen, 5, "hydram", "hydraa", "hydrad", 0.015f, {d1, d2, d4, d5, d7, d9}, 10, 13, 4.0f, 2, false, 14},
      {KindQueen, 9, "witchm", "witcha", "witchd", 0.014f, {d1, d2, d4, d5, d7, d9}, 10, 13, 20.0f, 1, false, 0},
      {KindKing, 5, "wraithm", "avatara", nullptr, 0.015f,
       {{0, 9, 8}, {10, 15, 7}, {28, 33, 2}, {16, 23, 3}, {24, 27, 3}, d9}, 10, 13, 4.0f, 1, false, 0},
      // The kings of sets 7 and 8 cheer in frames apart from their death.
      {KindKing, 7, "avatarm", "wraitha", nullptr, 0.006f, {d1, d2, d4, d5, {34, 39, 3}, d9}, 10, 13, 4.0f, 2, false, 0},
      {KindKing, 8, "ontram", "ontra", nullptr, 0.015f, {d1, d2, d4, d5, {34, 39, 7}, d9}, 10, 13, 4.0f, 2, false, 0},
      {KindKing, 9, "devilm", "devila", nullptr, 0.016f,
       {{0, 39, 8}, {40, 45, 7}, {83, 90, 2}, {46, 53, 3}, {54, 70, 7}, {0, 90, 3}}, 10, 13, 4.0f, 1, false, 12},
  };
  auto soundName = [&](int32_t i) -> std::string {
    return i < 0 ? "" : engine_->Sounds[std::size_t(i)]->GetName();
  };
  std::filesystem::create_directories(dir_ / "Sound");
  const std::vector<uint8_t> silence(64, 0);
  const auto wave = sound::MakeWaveImage(1, 22050, 16, silence);
  // The wave files are written before the figures are made, so that the sounds can be found by
  // name when Made sets a figure up.
  for (const Case& c : cases)
    for (const char* name : {c.move, c.attack, c.die})
      if (name) Write("Sound/" + std::string(name) + ".wav", std::string(wave.begin(), wave.end()));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.kind) << " of set " << int(c.set));
    WhitePieceSet = c.set;
    TFigur* f = Made(c.kind, 1, {1, 1}, c.set);
    ASSERT_GE(f->MD2Index, 0);
    EXPECT_EQ(soundName(f->MoveSound), std::string(c.move) + ".wav");
    EXPECT_EQ(soundName(f->AttackSound), c.attack ? std::string(c.attack) + ".wav" : "");
    EXPECT_EQ(soundName(f->DieSound), c.die ? std::string(c.die) + ".wav" : "");
    const uint8_t states[] = {1, 2, 4, 5, 7, 9};
    for (std::size_t s = 0; s < 6; ++s) {
      EXPECT_EQ(f->AnimTable[states[s]].First, c.rows[s].First) << "state " << int(states[s]);
      EXPECT_EQ(f->AnimTable[states[s]].Last, c.rows[s].Last) << "state " << int(states[s]);
      EXPECT_EQ(f->AnimTable[states[s]].Mode, c.rows[s].Mode) << "state " << int(states[s]);
    }
    EXPECT_EQ(f->StepFrame1, c.step1);
    EXPECT_EQ(f->StepFrame2, c.step2);
    EXPECT_FLOAT_EQ(f->AnimSpeed, c.speed);
    EXPECT_EQ(f->WalkSoundMode, c.walkMode);
    EXPECT_EQ(f->AttackSoundLoop, c.attackLoop);
    // The animated sets move at a quarter of the slider's value, 6 / 4 = 1.5; the static sets use
    // the full 6.
    EXPECT_FLOAT_EQ(f->MoveSpeed, 6.0f / 4) << "a quarter of the speed slider";
    // The row's scale, times the piece size of the options.
    EXPECT_NEAR(f->ModelObject()->Scale.x, c.scale * PieceSize, 1e-6);
    if (c.effectKind) {
      ASSERT_EQ(f->Attachments.size(), 1u);
      EXPECT_EQ(f->Attachments[0].Name, "p1");
      EXPECT_TRUE(f->Attachments[0].Follows);
    } else {
      EXPECT_TRUE(f->Attachments.empty());
    }
  }
}

// A fight waits for the victim's death to play once (at 5 frames a second); the scene's waits
// are bounded by a time that must outlast the longest death of every animated set.
TEST_F(FigureListTest, EveryDeathPlaysWithinTheLongestFightRow) {
  double longest = 0;
  for (uint8_t set = 5; set <= 10; ++set)
    for (uint8_t kind = 0; kind < 6; ++kind) {
      SCOPED_TRACE(::testing::Message() << int(kind) << " of set " << int(set));
      WhitePieceSet = set;
      TFigur* f = Made(kind, 1, {1, 1}, set);
      const TAnimEntry& death = f->AnimTable[4];
      // State 4 is the death. Frames 24 to 33 are nine steps, which last 9 / 5 = 1.8 seconds.
      const double seconds = (death.Last - death.First) / 5.0;
      EXPECT_LE(seconds, chess::LongestFightRow);
      longest = std::max(longest, seconds);
    }
  // Equality, not just an upper bound: a longer death row added to a set fails here, and so does a
  // constant left larger than the rows need. The constant must be changed together with the rows.
  EXPECT_DOUBLE_EQ(longest, chess::LongestFightRow);
  EXPECT_GT(chess::AnimationWaitBound, 1.0 + chess::LongestFightRow + 1.0);
}

// Here the scale is in the mesh that the set's pieces share, so it is read through GetMeshScale
// and not from the object's own Scale, as it is for the animated models.
TEST_F(FigureListTest, StaticSetsTheirScalesRotationsAndSetEleven) {
  struct Case {
    uint8_t set, kind;
    float scale;
  };
  const Case cases[] = {{0, KindKnight, 0.0018f}, {2, KindPawn, 0.0022f}, {2, KindRook, 0.0021f},
                        {3, KindQueen, 0.002f},   {4, KindKnight, 0.26f},  {4, KindKing, 0.25f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "set " << int(c.set) << " kind " << int(c.kind));
    BlackPieceSet = c.set;
    TFigur* f = Made(c.kind, -1, {3, 3}, c.set);
    auto* obj = engine_->Objects[std::size_t(f->ObjectIndex)];
    D3DXVECTOR3 mesh;
    obj->ModelObject()->GetMeshScale(true, mesh);  // the model's load scale, shared by the set
    EXPECT_NEAR(mesh.x, c.scale, 1e-7);
    EXPECT_FLOAT_EQ(f->MoveSpeed, 6.0f) << "static sets move at the slider's value";
    EXPECT_FLOAT_EQ(f->Rotation.y, 0.0f) << "Black's rotation in the end";
    EXPECT_EQ(f->AnimState, 0);
  }
  TFigur* white = Made(KindPawn, 1, {4, 4}, 1);
  EXPECT_FLOAT_EQ(white->Rotation.y, 3.14159265f);
  // The knight of set 8 wears its side's skin of the set's pawn; set 11 makes no render object.
  EXPECT_EQ(SkinFileName(8, KindKnight, -1), "md2slingsb.jpg");
  EXPECT_EQ(SkinFileName(6, KindBishop, -1), "md2minow.jpg");
  EXPECT_EQ(SkinFileName(7, KindQueen, -1), "md2angleb.jpg");
  EXPECT_EQ(ModelFileName(11, KindPawn), "");
  EXPECT_EQ(ModelFileName(200, KindPawn), "");
  // Set 11 must leave the object count as it was, while the piece itself still exists, remembers
  // its set and reports model kind 22, the value of a piece without a model.
  const int32_t objects = engine_->CountObjects(KindObject);
  TFigur* none = Made(KindQueen, 1, {5, 5}, 11);
  EXPECT_EQ(engine_->CountObjects(KindObject), objects);
  EXPECT_EQ(none->GetModelKind(), 22);
  EXPECT_EQ(none->GetPieceSet(), 11);
  // Nothing is checked after these two calls: they just have to return when there is no render
  // object to scale or animate.
  none->SetSize(2.0f);
  none->SetAnimation(2, 1.0f);
}

TEST_F(FigureListTest, SwitchingASetReplacesTheModelsOfOneColour) {
  AddStartFigures();
  // Gives all 32 pieces a model of set 0, matching the globals from SetUp, so the first switch
  // finds nothing to change and returns false.
  for (auto& f : Figures) CreateFigures(f->Index, 0, f->GetKind(), f->GetColor());
  EXPECT_FALSE(SwitchPieceSet(0, -1, false)) << "Black has set 0 already";
  // Physics is on while both the MD2 animation button and UseODEAnim are off, the state in which a
  // switch to an animated set must turn physics off.
  PhysicsOn = 1;
  DefaultHost().SetButtonPressed(TButton::AnimMD2, false);
  UseODEAnim = 0;
  EXPECT_TRUE(SwitchPieceSet(5, -1, false));
  EXPECT_EQ(BlackPieceSet, 5);
  EXPECT_EQ(PhysicsOn, 0) << "no physics for animated sets without their animations";
  for (auto& f : Figures) {
    if (f->GetColor() == -1) EXPECT_GE(f->MD2Index, 0);
    else EXPECT_GE(f->ObjectIndex, 0);
  }
  // Black's 16 static models must be gone and not merely unused: 32 objects become 16.
  EXPECT_EQ(engine_->CountObjects(KindObject), 16);
  // The last argument forces the switch although Black has set 5 already. The count of 16 then
  // shows that the old models were replaced and not added to.
  EXPECT_TRUE(SwitchPieceSet(5, -1, true));
  EXPECT_EQ(engine_->CountObjects(KindMD2Object), 16);
  // The host is shared by the tests, so its button is set back on.
  DefaultHost().SetButtonPressed(TButton::AnimMD2, true);
}

}  // namespace
}  // namespace korvane::game3d::testing
