// The older game's figure services on the null device: the cell numbering, finding figures,
// the captured places, putting aside and rebuilding, realigning, the teaching marks and the
// control panel.
#include "d3d8/scene_services.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "chess/brett.h"
#include "chess/game.h"
#include "d3d8/game_callbacks.h"
#include "d3d8/sound.h"
#include "d3d8/table_scene.h"
#include "d3d8/xobject.h"
#include "tests/d3d8/game_fixture.h"

namespace korvane::d3d8 {
namespace {

using SceneServicesTest = OlderGameTest;

TEST(OlderCells, SquaresAndCellsOfThisBuild) {
  struct Case {
    int32_t square;
    TPos cell;
  };
  for (const Case& c : {Case{21, {0, 8}}, Case{98, {7, 1}}, Case{55, {4, 5}}, Case{28, {7, 8}}}) {
    SCOPED_TRACE(c.square);
    EXPECT_EQ(SquareToCell(c.square), c.cell);
    EXPECT_EQ(CellToSquare(c.cell), c.square);
  }
  // Border squares and cells off the board have no counterpart.
  for (int32_t square : {0, 20, 29, 30, 99, 120}) EXPECT_EQ(SquareToCell(square), (TPos{-1, -1}));
  for (TPos cell : {TPos{-1, -1}, TPos{0, 0}, TPos{8, 1}, TPos{0, 9}}) EXPECT_EQ(CellToSquare(cell), 0);
}

TEST(OlderCells, PieceCodesAndKinds) {
  struct Case {
    int32_t code;
    uint8_t kind;
  };
  for (const Case& c : {Case{1, 1}, Case{-1, 1}, Case{4, 4}, Case{-6, 6}, Case{0, 0}, Case{7, 0},
                        Case{-7, 0}, Case{100, 0}})
    EXPECT_EQ(PieceToKind(c.code), c.kind) << c.code;
  EXPECT_EQ(PieceCode(FigQueen, 1), 5);
  EXPECT_EQ(PieceCode(FigQueen, -1), -5);
  EXPECT_EQ(PieceCode(0, 1), 0);
  EXPECT_EQ(PieceCode(7, -1), 0);
}

TEST_F(SceneServicesTest, FindFigureAtGivesTheLastFigureOnTheCell) {
  MakeScene();
  const TFigureAt none = FindFigureAt(TPos{3, 4});
  EXPECT_EQ(none.Kind, 0);
  EXPECT_EQ(none.Index, -1);
  EXPECT_EQ(none.Colour, 0);
  StandFigure(FigRook, 1, TPos{3, 4});
  StandFigure(FigKnight, -1, TPos{3, 4});
  const TFigureAt found = FindFigureAt(TPos{3, 4});
  EXPECT_EQ(found.Kind, FigKnight);
  EXPECT_EQ(found.Index, 1);
  EXPECT_EQ(found.Colour, -1);
}

TEST_F(SceneServicesTest, CapturedPlacesByKindFromTheLastFreeOne) {
  MakeScene();
  AddStartFigures();
  const auto aside = [&](TPos cell) { return AssignCaptureSlot(int16_t(FindFigureAt(cell).Index)); };
  // The position of a place, for a piece of that code; where the places lie is the start-view
  // test's (table_scene_test).
  const auto expectAt = [](const D3DXVECTOR3& p, int32_t place, int8_t colour, int32_t code) {
    const D3DXVECTOR3 at = CapturePlacePosition(place, colour, code);
    EXPECT_FLOAT_EQ(p.x, at.x);
    EXPECT_FLOAT_EQ(p.y, -0.3f);
    EXPECT_FLOAT_EQ(p.z, at.z);
  };
  // White's first pawn takes place 7, the next place 6; the first rook place 9.
  expectAt(aside(TPos{0, 7}), 7, 1, 1);
  EXPECT_EQ(chess::CapturedWhite[7].FigureIndex, FindFigureAt(TPos{0, 7}).Index);
  expectAt(aside(TPos{1, 7}), 6, 1, 1);
  expectAt(aside(TPos{0, 8}), 9, 1, 2);
  EXPECT_EQ(chess::CapturedWhite[9].FigureIndex, FindFigureAt(TPos{0, 8}).Index);
  // The figures recorded in places move there.
  PlaceCapturedFigures();
  expectAt(FigureOn(TPos{0, 7}).GetPosition(), 7, 1, 1);
  expectAt(FigureOn(TPos{0, 8}).GetPosition(), 9, 1, 2);
  expectAt(aside(TPos{3, 1}), 15, -1, -5);
  EXPECT_EQ(chess::CapturedBlack[15].FigureIndex, FindFigureAt(TPos{3, 1}).Index);

  // Without a free place of its kind a figure takes the last free pawn place.
  chess::CapturedWhite[15].FigureIndex = 30;
  // The queen in pawn place 5, where that place stands.
  expectAt(aside(TPos{3, 8}), 5, 1, 5);
  EXPECT_EQ(chess::CapturedWhite[5].FigureIndex, FindFigureAt(TPos{3, 8}).Index);

  // No free place of its kind and none of a pawn: no place is taken.
  for (chess::TCapturedSlot& place : chess::CapturedWhite) place.FigureIndex = 31;
  const auto before = chess::CapturedWhite;
  expectAt(aside(TPos{4, 8}), -1, 1, 6);
  for (std::size_t p = 0; p < 16; ++p) EXPECT_EQ(chess::CapturedWhite[p].FigureIndex, before[p].FigureIndex);

  // No two places closer than a figure's width; White's on its own side of the board (before it
  // and beside it), Black's behind it.
  std::vector<D3DXVECTOR3> all;
  for (const int8_t colour : {int8_t(1), int8_t(-1)})
    for (int32_t place = 0; place < 16; ++place)
      all.push_back(CapturePlacePosition(place, colour, place < 8 ? colour : 2 * colour));
  for (std::size_t i = 0; i < all.size(); ++i)
    for (std::size_t j = i + 1; j < all.size(); ++j) {
      const D3DXVECTOR3 d = all[i] - all[j];
      EXPECT_GE(std::hypot(d.x, d.z), 0.45f) << i << " and " << j;
    }
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_LT(all[i].z, 4.752f) << "White's place " << i << " nearer than the board's far edge";
    EXPECT_GT(all[16 + i].z, 4.752f) << "Black's place " << i << " behind the board";
  }
}

// In Black's start view each place stands where White's view has it turned half round the
// camera's orbit centre, and its figure faces turned round with it: one put aside before the view
// turned moves there, a realignment keeps it so, and White's view gives both back.
TEST_F(SceneServicesTest, BlacksStartViewTurnsThePlacesAndTheirFiguresRoundTheCentre) {
  MakeScene();
  AddStartFigures();
  TFigur& pawn = FigureOn(TPos{4, 7});    // White's, put aside in White's view
  TFigur& knight = FigureOn(TPos{1, 1});  // Black's, put aside in Black's view
  d3d8::PutFigureAside(int16_t(pawn.Index));
  const D3DXVECTOR3 pawnPlace = pawn.GetPosition();
  const float pawnYaw = pawn.Rotation.y;
  PlaceStartView(-1);
  d3d8::PutFigureAside(int16_t(knight.Index));
  const D3DXVECTOR3 knightTurned = knight.GetPosition();
  RealignFigures(true);
  const auto expectTurned = [](const TFigur& f, const D3DXVECTOR3& place, float yaw) {
    EXPECT_NEAR(f.GetPosition().x, 2 * OrbitCentreX - place.x, 1e-5);
    EXPECT_FLOAT_EQ(f.GetPosition().y, place.y);
    EXPECT_NEAR(f.GetPosition().z, 2 * OrbitCentreZ - place.z, 1e-5);
    EXPECT_NEAR(f.Rotation.y, yaw + std::numbers::pi_v<float>, 1e-5);
  };
  expectTurned(pawn, pawnPlace, pawnYaw);
  EXPECT_EQ(chess::CapturedWhite[7].FigureIndex, pawn.Index) << "the same place";
  PlaceStartView(1);
  EXPECT_EQ(pawn.GetPosition(), pawnPlace);
  EXPECT_FLOAT_EQ(pawn.Rotation.y, pawnYaw);
  EXPECT_FLOAT_EQ(knight.Rotation.y, knight.RestRotation.y);
  const D3DXVECTOR3 knightPlace = knight.GetPosition();
  EXPECT_NEAR(knightTurned.x, 2 * OrbitCentreX - knightPlace.x, 1e-5);
  EXPECT_NEAR(knightTurned.z, 2 * OrbitCentreZ - knightPlace.z, 1e-5);
}

TEST_F(SceneServicesTest, CapturingPutsTheFigureAsideOffTheBoard) {
  MakeScene();
  AddStartFigures();
  const int32_t pawn = FindFigureAt(TPos{4, 7}).Index;
  EXPECT_EQ(CaptureFigureAt(TPos{4, 7}), pawn);
  const TFigur& f = *Figures[std::size_t(pawn)];
  EXPECT_EQ(f.GetSquare(), (TPos{-1, -1}));
  EXPECT_FALSE(f.IsOnBoard());
  EXPECT_EQ(chess::CapturedWhite[7].FigureIndex, pawn);
  // Put aside again, it keeps the one place it has.
  d3d8::PutFigureAside(int16_t(pawn));
  EXPECT_EQ(chess::CapturedWhite[7].FigureIndex, pawn);
  for (std::size_t p = 0; p < 7; ++p) EXPECT_EQ(chess::CapturedWhite[p].FigureIndex, -1) << "place " << p;
  EXPECT_EQ(CaptureFigureAt(TPos{4, 7}), -1) << "an empty cell";
  EXPECT_EQ(CaptureFigureAt(TPos{-1, -1}), -1) << "no cell";
}

TEST_F(SceneServicesTest, PlacedFiguresComeFromAsideAndSparePawnsBecomeTheKind) {
  MakeScene();
  StandFigure(FigPawn, 1, TPos{0, 7});
  StandFigure(FigPawn, 1, TPos{1, 7});
  StandFigure(FigKing, 1, TPos{4, 8});
  for (const auto& f : Figures) d3d8::PutFigureAside(int16_t(f->Index));
  EXPECT_TRUE(PlaceFigure(55, 6, false));
  EXPECT_EQ(FindFigureAt(TPos{4, 5}).Kind, FigKing);
  EXPECT_EQ(chess::CapturedWhite[14].FigureIndex, -1) << "its place is free again";
  // No queen aside: a spare pawn becomes one.
  EXPECT_TRUE(PlaceFigure(56, 5, false));
  EXPECT_EQ(FindFigureAt(TPos{5, 5}).Kind, FigQueen);
  EXPECT_TRUE(FindFigureAt(TPos{5, 5}).Colour == 1);
  // A second king has no figure, and Black has none at all.
  EXPECT_FALSE(PlaceFigure(57, 6, false));
  EXPECT_FALSE(PlaceFigure(58, -1, false));
  EXPECT_FALSE(PlaceFigure(0, 1, false)) << "no square";
}

TEST_F(SceneServicesTest, NewGameThenRebuildStandsEveryFigureHome) {
  MakeScene();
  AddStartFigures();
  // Figures scattered by a game: some aside, one on another cell.
  CaptureFigureAt(TPos{4, 7});
  CaptureFigureAt(TPos{3, 1});
  FigureOn(TPos{6, 8}).SetSquare(TPos{5, 6});
  chess::NewGame();
  for (const auto& f : Figures) EXPECT_FALSE(f->IsOnBoard()) << "the new game puts every figure aside";
  RebuildFigures();
  int32_t home = 0;
  for (int32_t square = 21; square <= 98; ++square) {
    const int32_t piece = chess::Board[std::size_t(square)];
    if (piece == 0 || piece == chess::Border) continue;
    const TFigureAt f = FindFigureAt(SquareToCell(square));
    EXPECT_EQ(PieceCode(f.Kind, f.Colour), piece) << square;
    ++home;
  }
  EXPECT_EQ(home, 32);
  for (const auto& f : Figures) EXPECT_TRUE(f->IsOnBoard());
  for (const auto& place : chess::CapturedWhite) EXPECT_EQ(place.FigureIndex, -1);
  EXPECT_EQ(chess::KingSquare[0], 25);
  EXPECT_EQ(chess::KingSquare[1], 95);
}

TEST_F(SceneServicesTest, ThreatenedFiguresOfTheHumanSideAreMarked) {
  MakeScene();
  TFigur& king = AddModelFigure(FigKing, 1, TPos{4, 8});
  TFigur& rook = AddModelFigure(FigRook, 1, TPos{0, 5});  // a4, attacked by the black rook
  TFigur& enemy = AddModelFigure(FigRook, -1, TPos{0, 1});
  chess::Board = chess::EmptyBoard;
  chess::Board[25] = 6;
  chess::Board[51] = 2;
  chess::Board[91] = -2;
  chess::Board[95] = -6;
  MarkThreatenedFigures(1);
  EXPECT_TRUE(Highlighted(rook));
  EXPECT_FALSE(Highlighted(king));
  EXPECT_FALSE(Highlighted(enemy)) << "only the side asked for";
  // Each condition off takes the mark away again.
  TeachingMode = 0;
  MarkThreatenedFigures(1);
  EXPECT_FALSE(Highlighted(rook));
  TeachingMode = 1;
  chess::Shell.OpponentIndex = [] { return 1; };  // a computer opponent ...
  chess::Shell.GameModeIndex = [] { return 0; };  // ... for a human playing Black
  MarkThreatenedFigures(1);
  EXPECT_FALSE(Highlighted(rook)) << "not a human side";
  chess::Shell.GameModeIndex = [] { return 1; };
  MarkThreatenedFigures(1);
  EXPECT_TRUE(Highlighted(rook));
  d3d8::PutFigureAside(int16_t(rook.Index));
  MarkThreatenedFigures(1);
  EXPECT_FALSE(Highlighted(rook)) << "off the board";
}

TEST_F(SceneServicesTest, AsideFiguresAreSeenOnlyWithATable) {
  MakeScene();
  TFigur& pawn = AddModelFigure(FigPawn, 1, TPos{4, 7});
  host_.combos[std::size_t(TCombo::cbDarstellungTisch)] = 0;  // "<none>"
  d3d8::PutFigureAside(int16_t(pawn.Index));
  EXPECT_FALSE(Visible(pawn));
  EXPECT_FALSE(pawn.IsOnBoard());
  EXPECT_EQ(pawn.GetSquare(), (TPos{-1, -1}));
  // Placed again, it is seen.
  EXPECT_TRUE(PlaceFigure(35, 1, false));
  EXPECT_TRUE(Visible(pawn));
  host_.combos[std::size_t(TCombo::cbDarstellungTisch)] = 3;
  d3d8::PutFigureAside(int16_t(pawn.Index));
  EXPECT_TRUE(Visible(pawn));
  const D3DXVECTOR3 p = pawn.GetPosition(), place = CapturePlacePosition(7, 1, 1);
  EXPECT_FLOAT_EQ(p.x, place.x);
  EXPECT_FLOAT_EQ(p.z, place.z);
}

TEST_F(SceneServicesTest, RealignStraightensInsideTheMiddleHalfAndRecentresNearTheEdge) {
  MakeScene();
  TFigur& inner = AddModelFigure(FigPawn, 1, TPos{2, 6});
  TFigur& outer = AddModelFigure(FigPawn, 1, TPos{5, 6});
  TFigur& held = AddModelFigure(FigPawn, 1, TPos{6, 6});
  const TD3DTerrain& board = *BoardTerrain();
  const auto shifted = [&](TFigur& f, float share) {
    const engine::TFloatRect r = board.GetCellRect(f.GetSquare());
    D3DXVECTOR3 p = board.GetCellPoint(f.GetSquare(), 1);
    p.x += (r.Right - r.Left) * share;
    f.SetPosition(p);
    return p;
  };
  const D3DXVECTOR3 innerAt = shifted(inner, 0.2f);  // inside the middle half
  shifted(outer, 0.4f);                              // near the edge
  const D3DXVECTOR3 heldAt = shifted(held, 0.4f);
  PickedFigure = held.Index;
  RealignFigures(false);
  EXPECT_FLOAT_EQ(inner.GetPosition().x, innerAt.x) << "only stood upright";
  EXPECT_FLOAT_EQ(outer.GetPosition().x, board.GetCellPoint(TPos{5, 6}, 1).x);
  EXPECT_FLOAT_EQ(held.GetPosition().x, heldAt.x) << "the held figure stays";
  RealignFigures(true);
  EXPECT_FLOAT_EQ(inner.GetPosition().x, board.GetCellPoint(TPos{2, 6}, 1).x);
}

TEST_F(SceneServicesTest, SoundsFollowTheVolumeAndTheTableDesign) {
  TEngine& e = MakeScene();
  const int32_t first = e.CreateSound("move1.wav", 0), second = e.CreateSound("move2.wav", 0),
                third = e.CreateSound("move3.wav", 0);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  ASSERT_GE(third, 0);
  struct Case {
    int8_t volume;
    int32_t attenuation;
  };
  for (const Case& c : {Case{50, 0}, Case{0, -5000}, Case{30, -2000}}) {
    VSound = c.volume;
    ApplySoundVolume();
    for (const TD3DSound* s : e.Sounds) EXPECT_EQ(s->Volume, c.attenuation) << int(c.volume);
  }
  VSound = 50;
  EXPECT_EQ(MoveSoundOf(1), first);
  EXPECT_EQ(MoveSoundOf(5), second);
  for (int32_t design : {0, 2, 3, 9}) EXPECT_EQ(MoveSoundOf(design), third);
}

TEST_F(SceneServicesTest, ControlPanelToggles) {
  TEngine& e = MakeScene();
  chess::TBrett board(nullptr);
  board.SetBounds(200, 10, 400, 400);
  host_.board2D = &board;
  ToggleControlPanel();
  EXPECT_EQ(host_.controlPanelWidth, 0);
  EXPECT_EQ(ResizePending, 0) << "the 3D view follows at once";
  ToggleControlPanel();
  EXPECT_EQ(host_.controlPanelWidth, 166);
  (void)e;

  // In 2D the reset waits for the main loop, and the 2D board stays where it was.
  Mode3D = 0;
  ToggleControlPanel();
  EXPECT_EQ(host_.controlPanelWidth, 0);
  EXPECT_EQ(ResizePending, 1);
  EXPECT_EQ(board.Left(), 200);
  EXPECT_EQ(board.Top(), 10);
}

}  // namespace
}  // namespace korvane::d3d8
