// Moves and captures shown on the 3D board: walks, hops, fights of animated pieces, the knocked
// static victim, instant moves outside the 3D view, take-backs, the move sounds and the bounded
// waits.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chess/brett.h"
#include "game3d/picking.h"
#include "platform/vcl/forms.h"
#include "tests/game3d/move_fixture.h"

namespace korvane::game3d::testing {
namespace {

// What the pieces were doing when each fight effect was made.
struct Moment {
  int kind;
  // These three flags and the values below are copied when the effect is made, because by the time
  // AnimateMove returns the pieces have moved on and the cursor and move list are restored.
  bool moverPaused, moverOnBoard, victimOnBoard;
  double time;
  int32_t cursor;
  bool notation;
};

// A test places mover and victim, calls Watch and then plays the move. Both pointers must be set
// before the first effect appears, since the observer dereferences them without a check.
class Fights : public MoveTest {
 protected:
  TFigur* mover = nullptr;
  TFigur* victim = nullptr;
  std::vector<Moment> moments;

  void Watch() {
    // The observer is a lambda without captures, so it finds the fixture through this static
    // pointer. It is set again on each call because every test has a fixture object of its own.
    static Fights* self;
    self = this;
    SceneEffectObserver = [](const TSceneEffect& e) {
      self->moments.push_back(Moment{e.Kind, self->mover->MoveBlock.Paused != 0, self->mover->IsOnBoard(),
                                     self->victim->IsOnBoard(), TheEngine->GetTime(),
                                     vcl::Screen->Cursor(), chess::IsNotationEnabled()});
    };
  }
};

TEST_F(Fights, APlainAttackPausesAttacksKillsShowsTheBeamAndWalksOnAfterTheVictimWentAside) {
  mover = Piece({4, 6}, KindPawn, 1, true, 8);
  victim = Piece({3, 5}, KindRook, -1, true, 8);
  // Stands in for the move list's enabled state. It is static so that the two hooks below, lambdas
  // without captures, can read and write it.
  static bool notation;
  notation = true;
  chess::Shell.IsNotationEnabled = [] { return notation; };
  chess::Shell.SetNotationEnabled = [](bool on) { notation = on; };
  Watch();
  DefaultHost().outputCursor = PickCursorNormal;
  const double start = Now();
  // Returns only when the whole fight is over, so what happened on the way can be checked only
  // through the recorded moments.
  AnimateMove(Move({4, 6}, {3, 5}), true);
  // The screen's wait cursor and the move list disabled during the wait, both back afterwards;
  // the 3D board keeps its own cursor throughout.
  ASSERT_FALSE(moments.empty());
  EXPECT_EQ(moments[0].cursor, 3);
  EXPECT_FALSE(moments[0].notation);
  EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
  EXPECT_EQ(DefaultHost().outputCursor, PickCursorNormal);
  EXPECT_TRUE(notation);

  // The attack (kind 29) while paused; the victim's death (22) a second later; then its beam (22).
  ASSERT_EQ(moments.size(), 3u);
  EXPECT_EQ(moments[0].kind, 29);
  EXPECT_TRUE(moments[0].moverPaused);
  EXPECT_TRUE(moments[0].victimOnBoard);
  EXPECT_GE(moments[1].time - moments[0].time, 1.0);
  EXPECT_EQ(moments[1].kind, 22);
  EXPECT_TRUE(moments[2].moverPaused);
  EXPECT_TRUE(moments[2].victimOnBoard);
  // The death played, the mover idled a second, then the victim went aside and the mover on.
  EXPECT_GE(Now() - start, 2.0);
  EXPECT_FALSE(victim->IsOnBoard());
  EXPECT_EQ(victim->GetSquare(), (TPos{-1, -1}));
  EXPECT_EQ(mover->GetSquare(), (TPos{3, 5}));
  EXPECT_FALSE(mover->IsMoving());
  EXPECT_TRUE(mover->Attachments.empty());  // "p0" removed
  EXPECT_EQ(chess::CapturedBlack[9].FigureIndex, victim->Index);  // the last free rook place
  // The wait state must be back at rest, with 255 for no awaited figure. No timeouts means that
  // each wait ended by its own event and not by the bound.
  EXPECT_EQ(WaitFlag, 0);
  EXPECT_EQ(AwaitedIndex, 255);
  EXPECT_EQ(WaitTimeouts, 0);
}

TEST_F(Fights, AProjectileLandsKillsAndOnlyThenTheBishopWalksOn) {
  // The projectile needs this picture to fly. Without it the projectile lands at once, as the next
  // test shows.
  WriteTexture("smoke.jpg");
  mover = Piece({2, 7}, KindBishop, 1, true, 5);
  victim = Piece({5, 4}, KindRook, -1, true, 5);
  Watch();
  AnimateMove(Move({2, 7}, {5, 4}), true);

  // The projectile (cloud 16 for White) took the bishop off the board; the rook's death smoke (2)
  // came when it landed, the bishop still paused and off the board, far from the square.
  ASSERT_GE(moments.size(), 2u);
  EXPECT_EQ(moments[0].kind, 16);
  EXPECT_EQ(moments[1].kind, 2);
  EXPECT_TRUE(moments[1].moverPaused);
  EXPECT_FALSE(moments[1].moverOnBoard);
  EXPECT_GT(moments[1].time, moments[0].time + 0.5);  // it flew
  EXPECT_FALSE(victim->IsOnBoard());
  EXPECT_TRUE(mover->IsOnBoard());
  EXPECT_EQ(mover->GetSquare(), (TPos{5, 4}));
  EXPECT_EQ(WaitTimeouts, 0);
}

TEST_F(Fights, AProjectileWithoutItsPictureLandsAtOnce) {
  mover = Piece({2, 7}, KindBishop, 1, true, 5);
  victim = Piece({5, 4}, KindRook, -1, true, 5);
  Watch();
  AnimateMove(Move({2, 7}, {5, 4}), true);
  ASSERT_GE(moments.size(), 2u);
  // The same capture as above, but with no picture written. The flight that took over 0.5 seconds
  // there shrinks to under 0.1, and the victim still has to die and go aside.
  EXPECT_LT(moments[1].time - moments[0].time, 0.1);
  EXPECT_FALSE(victim->IsOnBoard());
  EXPECT_EQ(mover->GetSquare(), (TPos{5, 4}));
  EXPECT_EQ(WaitTimeouts, 0);
}


TEST_F(Fights, AVictimWithoutAModelIsTakenWithoutAFight) {
  mover = Piece({4, 6}, KindPawn, 1, true, 8);
  victim = Piece({3, 5}, KindRook, -1, true, 8);
  // With no model there is nothing to play a death on, so the fight is skipped and the capture
  // takes less than the two seconds that a plain attack needs at the least.
  victim->DetachModel();
  Watch();
  const double start = Now();
  AnimateMove(Move({4, 6}, {3, 5}), true);
  EXPECT_TRUE(moments.empty());  // no attack, no death
  EXPECT_LT(Now() - start, 2.0);
  EXPECT_FALSE(victim->IsOnBoard());
  EXPECT_EQ(mover->GetSquare(), (TPos{3, 5}));
  EXPECT_EQ(WaitTimeouts, 0);
}

// ---- The mends: every wait ends within its bound and the game goes on.

TEST_F(Fights, AVictimWhoseDeathNeverReportsEndsTheFightByItsBound) {
  mover = Piece({4, 6}, KindPawn, 1, true, 8);
  victim = Piece({3, 5}, KindRook, -1, true, 8);
  victim->SetVisible(false);  // an undrawn model never plays its rows
  const double start = Now();
  AnimateMove(Move({4, 6}, {3, 5}), true);
  // Exactly one wait runs into its bound, the one for the death; the mover's walk afterwards ends
  // normally.
  EXPECT_EQ(WaitTimeouts, 1);
  // The second before the death, the full bound for the death that never ends, and two seconds for
  // the rest of the move.
  EXPECT_LT(Now() - start, 1.0 + chess::AnimationWaitBound + 2.0);
  EXPECT_FALSE(victim->IsOnBoard());
  EXPECT_EQ(mover->GetSquare(), (TPos{3, 5}));
  EXPECT_FALSE(mover->IsMoving());
  // The mover was paused for the fight, so the timeout has to lift the pause as well, or the piece
  // would never walk on.
  EXPECT_EQ(mover->MoveBlock.Paused, 0);
  EXPECT_EQ(WaitFlag, 0);
}

// The frame hooks in these tests move the clock once per rendered frame. In a view that renders
// nothing such a clock would stand still and no bound would ever be reached, so this one advances
// each time it is read.
int64_t RunningClock() { return FakeNow += 1'000'000; }  // 1 ms a reading, rendered or not

TEST_F(Fights, TheSwitchToThe2DViewInTheMiddleOfAFightEndsIt) {
  mover = Piece({4, 6}, KindPawn, 1, true, 8);
  victim = Piece({3, 5}, KindRook, -1, true, 8);
  // Uses the first effect of the fight as the signal to switch views, which places the switch
  // inside a running wait. Both statements are harmless to repeat if another effect follows.
  SceneEffectObserver = [](const TSceneEffect&) {
    // The user switched views during the attack: nothing is rendered from here on.
    Mode3D = 0;
    SetClockSource(RunningClock);
  };
  AnimateMove(Move({4, 6}, {3, 5}), true);
  EXPECT_EQ(WaitTimeouts, 1);
  EXPECT_FALSE(victim->IsOnBoard());
  EXPECT_EQ(mover->GetSquare(), (TPos{3, 5}));
  EXPECT_EQ(WaitFlag, 0);
}

TEST_F(MoveTest, AMoverThatCannotMoveStandsOnItsSquareAfterTheBoundAndItsVictimGoesAside) {
  TFigur* mover = Piece({0, 7}, KindRook, 1);
  TFigur* victim = Piece({0, 4}, KindKnight, -1);
  // A speed of zero keeps the rook from ever arriving, so only the bound can end the wait for its
  // arrival.
  mover->SetMoveSpeed(0);
  const double start = Now();
  AnimateMove(Move({0, 7}, {0, 4}), true);
  EXPECT_EQ(WaitTimeouts, 1);
  EXPECT_NEAR(Now() - start, chess::AnimationWaitBound, 0.1);
  std::ifstream log(TEngine::LogFileName());
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  char line[64];
  // Builds the expected log line from the same constant as the code, so a changed bound doesn't
  // break the test. Figure 0 is the mover, the first piece made here.
  std::snprintf(line, sizeof line, "wait bound: arrival figure 0 after %.1f s", chess::AnimationWaitBound);
  EXPECT_NE(text.find(line), std::string::npos) << text;
  // After the bound the mover is put on its target directly, so the 3D board agrees with the game
  // although the walk failed.
  EXPECT_EQ(mover->GetSquare(), (TPos{0, 4}));
  EXPECT_FALSE(mover->IsMoving());
  EXPECT_FALSE(victim->IsOnBoard());
  EXPECT_EQ(WaitFlag, 0);
}

// ---- Static victims, instant moves, take-backs

struct Watched {
  // What WatchFrame records during one capture. The -1 in the distance and the two times means
  // that the event has not been seen yet.
  TFigur* mover = nullptr;
  TFigur* victim = nullptr;
  TPos target;
  float moverDistanceWhenAside = -1;
  double arrived = -1, aside = -1;
};
// Global because the frame hook is a plain function with no way to carry data of its own.
Watched watched;

// Takes the place of the usual frame hook, so it must also do that work: advance the clock and
// update the figures. Without it no time would pass and no piece would move. The figures are
// updated first, so the checks below see the positions of the current frame.
void WatchFrame(TEngine*) {
  FakeNow += FrameTicks;
  for (auto& f : Figures)
    if (f) f->Update();
  Watched& w = watched;
  // Only x and z enter the distance later, so the height of a lifted mover doesn't count.
  const D3DXVECTOR3 d = w.mover->Position - TheEngine->Terrains[0]->GetCellPoint(w.target, 1);
  // The test for a negative time keeps the first frame in which the event is seen; later frames
  // leave the record alone.
  if (w.arrived < 0 && !w.mover->IsMoving() && w.mover->GetSquare() == w.target) w.arrived = TheEngine->GetTime();
  if (w.aside < 0 && !w.victim->IsOnBoard()) {
    w.aside = TheEngine->GetTime();
    w.moverDistanceWhenAside = std::sqrt(d.x * d.x + d.z * d.z);
  }
}

TEST_F(MoveTest, AStaticVictimGoesAsideWithinHalfAUnitWithoutPhysicsAndHalfASecondAfterTheArrivalWithIt) {
  for (const bool physics : {false, true}) {
    SCOPED_TRACE(physics ? "physics" : "no physics");
    Figures.clear();
    // The captured places hold figure indices, and those of the previous pass mean nothing once
    // Figures is cleared.
    for (auto& place : chess::CapturedBlack) place.FigureIndex = -1;
    PhysicsOn = physics;
    watched = Watched{};
    watched.mover = Piece({0, 7}, KindRook, 1);
    watched.victim = Piece({0, 4}, KindKnight, -1);
    watched.target = TPos{0, 4};
    if (physics) CreatePhysics();
    engine_->OnFrame = WatchFrame;
    AnimateMove(Move({0, 7}, {0, 4}), true);
    ASSERT_GE(watched.aside, 0);
    if (physics) {
      // With physics the victim stays until half a second after the arrival. Had no arrival been
      // seen, arrived would still be -1 and the difference at least 1, so the upper limit of 0.6
      // would fail.
      EXPECT_GE(watched.aside - watched.arrived, 0.5);
      EXPECT_LT(watched.aside - watched.arrived, 0.6);
    } else {
      // Without physics the victim makes way while the mover is still approaching. The lower limit
      // of 0.1 shows that it doesn't wait for the arrival.
      EXPECT_LE(watched.moverDistanceWhenAside, 0.5f);
      EXPECT_GT(watched.moverDistanceWhenAside, 0.1f);
    }
    EXPECT_EQ(watched.mover->GetSquare(), (TPos{0, 4}));
    EXPECT_EQ(WaitTimeouts, 0);
    DestroyPhysics();
    PhysicsOn = 0;
  }
}

TEST_F(MoveTest, OutsideThe3DViewOrAboveTheSlidersMaximumMoveAndCaptureAreInstant) {
  for (const bool view2D : {true, false}) {
    Figures.clear();
    for (auto& place : chess::CapturedBlack) place.FigureIndex = -1;
    Mode3D = view2D ? 0 : 1;
    // Each pass has one reason to be instant: the 2D view with an ordinary slider value of 6, then
    // the 3D view with 12, above the slider's maximum.
    DefaultHost().SetSliderValue(TSlider::AnimSpeed, view2D ? 6 : 12);
    TFigur* mover = Piece({0, 7}, KindRook, 1);
    TFigur* victim = Piece({0, 4}, KindKnight, -1);
    const double start = Now();
    AnimateMove(Move({0, 7}, {0, 4}), true);
    // The clock advances only with rendered frames, so an exact match proves that none was drawn.
    EXPECT_EQ(Now(), start);  // not one frame
    EXPECT_EQ(mover->GetSquare(), (TPos{0, 4}));
    EXPECT_FALSE(victim->IsOnBoard());
  }
}

TEST_F(MoveTest, AMoveFromASquareWithoutAPieceOfTheSideToMoveShowsNothing) {
  TFigur* black = Piece({0, 4}, KindKnight, -1);
  AnimateMove(Move({0, 4}, {1, 2}), true);  // White to move
  EXPECT_EQ(black->GetSquare(), (TPos{0, 4}));
  // The clock still reads zero: the move was dropped before a single frame, and no wait was
  // started.
  EXPECT_EQ(Now(), 0.0);
  EXPECT_EQ(WaitFlag, 0);
}

TEST_F(MoveTest, TakingBackACastlingMovesKingAndRookBack) {
  struct Case {
    uint8_t castling;
    int16_t from, to;
    TPos king, rook, kingHome, rookHome;
  };
  // Squares are numbered rank * 10 + file, with White's first rank at 2. So 25 is e1, or column 4
  // and row 7 on the 3D board, 27 is g1 and 23 is c1. The pieces start where the castling left
  // them, and the entry holds only the king's move; the rook's squares follow from the castling
  // field, 1 or 2.
  for (const Case& c : {Case{1, 25, 27, {6, 7}, {5, 7}, {4, 7}, {7, 7}}, Case{2, 25, 23, {2, 7}, {3, 7}, {4, 7}, {0, 7}}}) {
    Figures.clear();
    TFigur* king = Piece(c.king, KindKing, 1);
    TFigur* rook = Piece(c.rook, KindRook, 1);
    chess::MoveStack[5] = chess::TMoveStackEntry{c.from, c.to, 0, 0, c.castling, 0, 0, -1};
    AnimateMoveBack(5);
    EXPECT_EQ(king->GetSquare(), c.kingHome);
    EXPECT_EQ(rook->GetSquare(), c.rookHome);
  }
}

TEST_F(MoveTest, TakingBackAnEnPassantCaptureAndAPromotionRestoresTheirPieces) {
  // e5xd6 en passant: the pawn taken on d5 had gone aside.
  TFigur* pawn = Piece({3, 2}, KindPawn, 1);
  TFigur* taken = Piece({3, 3}, KindPawn, -1);
  // The pawn has to be off the board first, or the checks that it came back would prove nothing.
  PutFigureAside(int16_t(taken->Index));
  // The pawn moved from 65 (e5) to 74 (d6), but the taken one stood on 64 (d5). The entry
  // therefore carries that square separately, and the figure's index last, so that the same figure
  // returns.
  chess::MoveStack[3] = chess::TMoveStackEntry{65, 74, 1, 0, 0, 64, 0, int16_t(taken->Index)};
  AnimateMoveBack(3);
  EXPECT_EQ(pawn->GetSquare(), (TPos{4, 3}));
  EXPECT_TRUE(taken->IsOnBoard());
  EXPECT_EQ(taken->GetSquare(), (TPos{3, 3}));
  // Taking the pawn back must also free its place beside the board.
  for (const auto& place : chess::CapturedBlack) EXPECT_NE(place.FigureIndex, taken->Index);

  // b7-b8=Q taken back: the queen is a pawn again.
  TFigur* promoted = Piece({1, 0}, KindPawn, 1);
  // Promotion changes the kind of the same figure, so taking it back changes the kind again and no
  // figure is exchanged.
  promoted->SetKind(KindQueen, true);
  chess::MoveStack[4] = chess::TMoveStackEntry{82, 92, 0, 5, 0, 0, 0, -1};
  AnimateMoveBack(4);
  EXPECT_EQ(promoted->GetSquare(), (TPos{1, 1}));
  EXPECT_EQ(promoted->GetKind(), KindPawn);
}

// ---- Hops, sounds and the set that decides

TEST_F(MoveTest, HopsReachTheirHeightsAndTheMovingSidesSetDecides) {
  // The style is the last value passed to Move: 0 walks, 1 to 3 are fixed kinds of hop, and 4
  // leaves the choice to the settings, the kind of piece and its set. With 4 and the slider at 3 a
  // rook rises 0.3, and at 0 it stays down.
  struct Case {
    const char* name;
    uint8_t kind, style;
    int32_t lift;
    bool animatedSet;
    float height;
  };
  const float size = PieceSize;
  const Case cases[] = {
      {"mode 1", KindRook, 1, 5, false, 0.5f},
      {"mode 2", KindRook, 2, 5, false, 1.5f * size},
      {"mode 3", KindRook, 3, 5, false, 2.5f * size},
      {"walk", KindRook, 0, 5, false, 0},
      {"settings: lifted", KindRook, 4, 3, false, 0.3f},
      {"settings: slider 0", KindRook, 4, 0, false, 0},
      {"settings: knight", KindKnight, 4, 3, false, 1.3f * size},
      {"settings: animated set walks", KindKnight, 4, 3, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Figures.clear();
    DefaultHost().SetSliderValue(TSlider::LiftHeight, c.lift);
    // Black moves; White's set is the other kind, so only Black's own can decide.
    chess::SideToMove = chess::Black;
    WhitePieceSet = c.animatedSet ? 2 : 8;
    BlackPieceSet = c.animatedSet ? 8 : 2;
    TFigur* f = Piece({1, 0}, c.kind, -1, c.animatedSet, BlackPieceSet);
    // Static for the lambda below, which has no captures, and set back to zero for each case so
    // that a higher hop before it can't carry over.
    static float top;
    top = 0;
    // Replaces the frame hook, so it also advances the clock and updates the pieces. Figures[0] is
    // the moving piece, the only one made since the list was cleared.
    engine_->OnFrame = [](TEngine*) {
      FakeNow += FrameTicks;
      for (auto& g : Figures) g->Update();
      top = std::max(top, Figures[0]->Position.y);
    };
    AnimateMove(Move({1, 0}, {2, 2}, c.style), true);
    EXPECT_NEAR(top, c.height, 1e-3);
    EXPECT_EQ(f->GetSquare(), (TPos{2, 2}));
    EXPECT_NEAR(f->Position.y, 0, 1e-4);
  }
}

TEST_F(MoveTest, TheMoveSoundsFollowTheDesignTheRandomNumberAndTheMoversSet) {
  // Made-up handles, different from each other, so each result shows which sound was picked
  // without loading any.
  MoveSound1 = 101;
  MoveSound2 = 102;
  MoveSound3 = 103;
  // The values on either side of each limit: 0 to 33 gives the first sound, 34 to 66 the second
  // and 67 to 100 the third.
  const std::pair<int32_t, int32_t> random[] = {{0, 101}, {33, 101}, {34, 102}, {66, 102}, {67, 103}, {100, 103}};
  for (const auto& [r, sound] : random) EXPECT_EQ(MoveSoundFor(r), sound) << r;
  // Design 1 picks the first sound and 5 the second; 0 and 3 stand for the designs that fall
  // through to the third.
  const std::pair<int8_t, int32_t> designs[] = {{1, 101}, {5, 102}, {0, 103}, {3, 103}};
  for (const auto& [design, sound] : designs) {
    DesignIndex = design;
    EXPECT_EQ(MoveSoundOf(1), sound) << int(design);
  }
  WhitePieceSet = 8;
  BlackPieceSet = 0;
  EXPECT_EQ(MoveSoundOf(1), -1);  // animated pieces make their own sounds
  // The loop above left the design at 3, so Black's static set gets the third sound. White's
  // animated set in the same position gets none.
  EXPECT_EQ(MoveSoundOf(-1), 103);
  DesignIndex = 0;
  // The handles are global, so they go back to -1 for the tests that follow.
  MoveSound1 = MoveSound2 = MoveSound3 = -1;
}

TEST_F(MoveTest, TheCastlingSidesSetDecidesWhetherItsRookIsLifted) {
  chess::Shell.IsAnimatedModelsOn = [] { return true; };
  PhysicsOn = 1;
  WhitePieceSet = 2;
  BlackPieceSet = 8;
  // Physics is on and one set is static, the other animated; swapping them below swaps the
  // answers, so only the castling side's own set counts.
  EXPECT_TRUE(chess::LiftCastlingMoves(chess::White));
  EXPECT_FALSE(chess::LiftCastlingMoves(chess::Black));
  WhitePieceSet = 8;
  BlackPieceSet = 2;
  EXPECT_FALSE(chess::LiftCastlingMoves(chess::White));
  EXPECT_TRUE(chess::LiftCastlingMoves(chess::Black));
  PhysicsOn = 0;
  // Black still has the static set here, so the false comes from physics being off.
  EXPECT_FALSE(chess::LiftCastlingMoves(chess::Black));
}

TEST_F(MoveTest, TheGamesHooksShowTheMoveOnBothBoardsAndTakeAnEnPassantCaptureBackOnBoth) {
  // The scene's hooks, with a 2D board behind the host, as at start-up.
  chess::ClearHooks();
  chess::TBrett board2D(nullptr);
  chess::TSchachbrett position{};
  // Everything starts as border, and the loops then open the 64 squares from 21 to 98. The cells
  // around them keep the border value.
  for (int32_t& square : position) square = chess::Border;
  for (int rank = 2; rank <= 9; ++rank)
    for (int file = 1; file <= 8; ++file) position[std::size_t(rank * 10 + file)] = 0;
  position[65] = chess::Pawn;
  position[64] = -chess::Pawn;
  board2D.SetStellung(position);
  // The host keeps a plain pointer to this local board, which is why it is cleared again at the
  // end of the test.
  DefaultHost().board2D = &board2D;
  InstallSceneHooks();

  TFigur* pawn = Piece({4, 3}, KindPawn, 1);
  TFigur* taken = Piece({3, 3}, KindPawn, -1);
  PutFigureAside(int16_t(taken->Index));  // the game's move took it
  // The move names only 65 and 74. The pawn on 64 must vanish from the 2D board all the same, so
  // the 2D side has to recognise the en passant capture by itself.
  chess::AnimateMove(chess::TAnimMove{65, 74, 0, 0}, true, true);
  chess::TSchachbrett shown{};
  board2D.GetStellung(shown);
  EXPECT_EQ(pawn->GetSquare(), (TPos{3, 2}));
  EXPECT_EQ(shown[74], chess::Pawn);
  EXPECT_EQ(shown[64], 0);

  chess::MoveStack[2] = chess::TMoveStackEntry{65, 74, 1, 0, 0, 64, 0, int16_t(taken->Index)};
  chess::AnimateMoveBack(2, true);
  board2D.GetStellung(shown);
  EXPECT_EQ(pawn->GetSquare(), (TPos{4, 3}));
  EXPECT_EQ(taken->GetSquare(), (TPos{3, 3}));
  EXPECT_EQ(shown[65], chess::Pawn);
  EXPECT_EQ(shown[64], -chess::Pawn);
  EXPECT_EQ(shown[74], 0);

  // A move shown on the figures alone leaves the 2D board; a promotion shows its new piece there.
  position = shown;
  position[81] = chess::Pawn;
  board2D.SetStellung(position);
  TFigur* runner = Piece({0, 1}, KindPawn, 1);
  chess::AnimateMove(chess::TAnimMove{81, 91, 0, 0}, false, true);
  EXPECT_EQ(runner->GetSquare(), (TPos{0, 0}));
  board2D.GetStellung(shown);
  EXPECT_EQ(shown, position);
  // The runner already left for the last row in the call before, so this one is judged by the 2D
  // board: the queen on 91 and 81 empty.
  chess::AnimateMove(chess::TAnimMove{81, 91, chess::Queen, 0}, true, true);
  board2D.GetStellung(shown);
  EXPECT_EQ(shown[91], chess::Queen);
  EXPECT_EQ(shown[81], 0);
  // The board is destroyed when the test returns and the hooks are global, so both are released
  // here.
  DefaultHost().board2D = nullptr;
  chess::ClearHooks();
}

}  // namespace
}  // namespace korvane::game3d::testing
