// The older game's new-game state and its game text on the null device.
#include "d3d8/new_game.h"

#include "chess/move_entry.h"
#include "d3d8/game_text.h"
#include "d3d8/sprite.h"
#include "tests/d3d8/game_fixture.h"

namespace korvane::d3d8 {
namespace {

using NewGameTest = OlderGameTest;

// These three do nothing: the tests only compare their addresses with what the engine holds, so
// just the signatures matter.
void FrameRoutine(TEngine*) {}
bool CameraRoutine(uint8_t) { return true; }
void LowRateRoutine(float) {}

// What a new game decides, figure cells included.
struct TSnapshot {
  // Everything is held by value, so a snapshot keeps its state when the globals change afterwards.
  chess::TSchachbrett Board;
  std::array<int32_t, 2> Kings;
  int16_t Side, Player;
  std::vector<int16_t> Places;
  uint8_t Pick, Awaiting, AwaitedIndex, AwaitedKind;
  int32_t Picked, Text;
  std::vector<TPos> Cells;
  // The defaulted comparison covers each member, so a field added here is compared without further
  // work; Snapshot must fill it, though.
  bool operator==(const TSnapshot&) const = default;
};
TSnapshot Snapshot() {
  // Initialised by position, so the order must match the declarations above. The two empty braces
  // are Places and Cells, filled below.
  TSnapshot s{chess::Board, chess::KingSquare, chess::SideToMove, chess::PlayerToMove, {},
              PickState, AwaitingAnimation, AwaitedIndex, AwaitedKind, PickedFigure, LastGameText,
              {}};
  // White's places come first, then Black's, always in that order, so that equal states give equal
  // lists.
  for (const auto* places : {&chess::CapturedWhite, &chess::CapturedBlack})
    for (const chess::TCapturedSlot& p : *places) s.Places.push_back(p.FigureIndex);
  for (const auto& f : Figures) s.Cells.push_back(f->GetSquare());
  return s;
}

TEST_F(NewGameTest, TwiceIsOnce) {
  MakeScene();
  AddStartFigures();
  // A game under way: a figure held, a wait, a text, a place taken.
  ASSERT_TRUE(chess::TryMove(35, 55, false, -1));
  // Each value is set away from its new-game state; otherwise a reset that skipped one would go
  // unnoticed.
  PickState = 1;
  PickedFigure = 3;
  AwaitFigure(3);
  LastGameText = 2;
  chess::CapturedWhite[7].FigureIndex = 20;
  host_.buttons[std::size_t(TButton::bSetPos)] = true;
  InitGameState();
  EXPECT_FALSE(host_.buttons[std::size_t(TButton::bSetPos)]) << "the set-up button is released";
  // The values are checked one by one before the second call, because two equal snapshots alone
  // would also come from a reset that did nothing.
  const TSnapshot once = Snapshot();
  EXPECT_EQ(once.Board, chess::InitialBoard);
  EXPECT_EQ(once.Pick, 0);
  EXPECT_EQ(once.Picked, -1);
  EXPECT_EQ(once.Awaiting, 0);
  // The idle value here is 255, whereas the picked figure and the game text use -1.
  EXPECT_EQ(once.AwaitedIndex, 255);
  EXPECT_EQ(once.AwaitedKind, 0);
  EXPECT_EQ(once.Text, -1);
  EXPECT_EQ(once.Side, 1);
  for (int16_t p : once.Places) EXPECT_EQ(p, -1);
  InitGameState();
  EXPECT_TRUE(Snapshot() == once);
}

TEST_F(NewGameTest, CallbacksOnlyOnceTheEngineIsReady) {
  GameCallbacks.Frame = &FrameRoutine;
  GameCallbacks.CameraCommand = &CameraRoutine;
  GameCallbacks.LowFrameRate = &LowRateRoutine;
  // Constructed but not initialised: the engine exists, so only its readiness can hold the
  // callbacks back.
  TEngine& e = *Construct();
  // Zeroed so that a mask written too early would show.
  e.PickMask = 0;
  InitGameState();
  EXPECT_EQ(e.OnFrame, nullptr);
  EXPECT_EQ(e.OnCameraCommand, nullptr);
  EXPECT_EQ(e.PickMask, 0u);
  EXPECT_EQ(chess::Board, chess::InitialBoard) << "the game state is reset all the same";

  panel_ = MakePanel(64, 48);
  ASSERT_TRUE(e.Init(panel_));
  // The same call as before; only the engine's Init lies between them, so the callbacks now
  // appearing are due to it.
  InitGameState();
  EXPECT_EQ(e.OnFrame, &FrameRoutine);
  EXPECT_EQ(e.OnCameraCommand, &CameraRoutine);
  EXPECT_EQ(e.OnLowFPS, &LowRateRoutine);
  // Unlike the three above, this one was not put into GameCallbacks by the test.
  EXPECT_EQ(e.OnPickList, &PickFigure) << "the game's own pick routine";
  EXPECT_EQ(e.PickMask, 161u);
}

TEST_F(NewGameTest, GameTextFadesThePreviousOneAtItsHeight) {
  TEngine& e = MakeScene();
  // Looks the sprite up anew at each use. The cast to a reference throws if the index belongs to
  // another kind of sprite, and a negative index must be ruled out first, hence the assertions
  // after each call.
  const auto text = [&](int32_t i) -> TScreenText& {
    return dynamic_cast<TScreenText&>(*e.Sprites[std::size_t(i)]);
  };
  const int32_t first = d3d8::ShowGameText("Check", 28, 30, 0xFFFFFF, 0x303030);
  ASSERT_GE(first, 0);
  EXPECT_EQ(LastGameText, first);
  D3DVIEWPORT8 viewport{};
  e.GetViewport(viewport);
  // The text is placed from the middle of the viewport, while the height is the third argument,
  // 30, unchanged.
  EXPECT_FLOAT_EQ(text(first).Position.x, float(viewport.Width) / 2);
  EXPECT_FLOAT_EQ(text(first).Position.y, 30);
  EXPECT_EQ(text(first).TextInfo.FontName, "Comic Sans MS");
  EXPECT_EQ(text(first).TextInfo.ShadowColor, vcl::TColor(0x303030));
  EXPECT_NE(text(first).TextInfo.Shadow, 0);
  EXPECT_EQ(text(first).Placement, 1);
  EXPECT_EQ(text(first).Alpha, 255);

  // The next one at the same height takes its place while the first fades out.
  const int32_t second = d3d8::ShowGameText("Invalid move", 28, 30, 0xFFC0C0, 0);
  ASSERT_GE(second, 0);
  EXPECT_FLOAT_EQ(text(second).Position.y, 30) << "not pushed below the fading one";
  // No frame has been rendered since the second call, so the drop from 255 to 150 or less is made
  // by the call itself.
  EXPECT_LE(text(first).Alpha, 150);
  // Game texts have no time of their own (0 s): every one fades slowly from its start.
  for (int frame = 0; frame < 25; ++frame) e.Render();
  EXPECT_LT(text(first).Alpha, 150) << "fading";
  // Read after the last render and before the third call, so the exact comparison below shows that
  // a text at height 200 leaves the one at 30 alone.
  const int32_t secondAlpha = text(second).Alpha;
  EXPECT_GT(secondAlpha, 200);

  // At another height both stay.
  const int32_t third = d3d8::ShowGameText("Black is checkmate!", 24, 200, 0x00FFFF, 0x303030);
  ASSERT_GE(third, 0);
  EXPECT_EQ(text(second).Alpha, secondAlpha);
  EXPECT_FLOAT_EQ(text(third).Position.y, 200);
  EXPECT_EQ(text(third).Alpha, 255);
  EXPECT_EQ(host_.messages, 0);

  // Outside 3D an information box.
  Mode3D = 0;
  // No sprite is made, so the result is -1, and the message count rises from 0 to 1.
  EXPECT_EQ(d3d8::ShowGameText("Check", 28, 30, 0xFFFFFF, 0x303030), -1);
  EXPECT_EQ(host_.messages, 1);
  EXPECT_EQ(host_.lastMessage, "Check");
  EXPECT_EQ(host_.lastMessageType, vcl::mtInformation);
  EXPECT_EQ(host_.lastMessageButtons, vcl::TMsgDlgButtons(vcl::mbOK));
}

}  // namespace
}  // namespace korvane::d3d8
