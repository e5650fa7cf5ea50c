// The command column's game commands on this build's main window, started on the null device:
// new game, hint, stop, following the move list, the rebuild of the figures, the 2D/3D switch,
// help, copying the game and the draw by repetition.
#include "app/game_commands.h"

#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game_files.h"
#include "app/main_window.h"
#include "app/shell_forms.h"
#include "tests/app/fast_frames.h"
#include "tests/app/game_window_fixture.h"
#include "tests/chess/game_fixture.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/fen.h"
#include "chess/game.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "engine/engine.h"
#include "game3d/design_tables.h"
#include "game3d/figure.h"
#include "game3d/figure_list.h"
#include "game3d/game_scene.h"
#include "game3d/move_animation.h"
#include "game3d/picking.h"
#include "game3d/scene_state.h"
#include "platform/d3d9/null_backend.h"
#include "platform/settings/paths.h"
#include "platform/sound/output.h"
#include "platform/vcl/clipbrd.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "widgets/combo_boxes.h"
#include "widgets/effect_button.h"
#include "widgets/library.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::app {
namespace {

using chess::Black;
using chess::White;

class GameCommands : public fixtures::GameWindowTest {};

// ---- New game

TEST_F(GameCommands, NewGameAsksOnlyAfterATurnChange) {
  // Right after a new game: no question.
  w_->btNeuClick(w_.get());
  EXPECT_TRUE(boxes_.empty());
  SetPlayers(false, false);
  const korvane::test::FastFrames frames;  // the two walks show nothing checked
  Play({"e2e4", "e7e5"});
  ASSERT_TRUE(chess::GameStarted);
  const chess::TSchachbrett played = chess::Board;

  // "No", and the box closed by Esc, keep the game.
  for (int answer : {int(vcl::mrNo), int(vcl::mrCancel)}) {
    answer_ = answer;
    boxes_.clear();
    w_->btNeuClick(w_.get());
    ASSERT_EQ(boxes_, std::vector<std::string>{"Start a new game?"}) << answer;
    EXPECT_EQ(chess::Board, played) << answer;
    EXPECT_EQ(Moves(*w_->Notation), 2) << answer;
  }

  answer_ = vcl::mrYes;
  w_->btNeuClick(w_.get());
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(chess::Board, chess::InitialBoard);
  EXPECT_EQ(Moves(*w_->Notation), 0);
  EXPECT_FALSE(chess::GameStarted);
  EXPECT_GE(w_->syncs, 1);
  ExpectFiguresMatchBoard();
}

TEST_F(GameCommands, NewGameWaitsForTheComputerAndAnAnimationAndLetsAComputerWhiteStart) {
  SetPlayers(false, false);
  Play({"d2d4"});
  const chess::TSchachbrett played = chess::Board;
  game3d::WaitFlag = 1;
  w_->btNeuClick(w_.get());
  game3d::WaitFlag = 0;
  EXPECT_EQ(chess::Board, played) << "an animation is awaited";

  // White is the computer: the new game starts its search, whose move arrives by WM_THINKDONE.
  SetPlayers(true, false);
  w_->btNeuClick(w_.get());
  EXPECT_TRUE(chess::IsThinking());
  w_->btNeuClick(w_.get());  // refused while the computer thinks
  EXPECT_EQ(boxes_, std::vector<std::string>{"Start a new game?"});
  ASSERT_TRUE(RunUntil([&] { return Moves(*w_->Notation) == 1 && !chess::IsThinking() && !chess::TurnDone; }));
  EXPECT_EQ(chess::SideToMove, Black);
}

// ---- Hint and stop

TEST_F(GameCommands, HintIsRefusedWhenNoHumanIsToMove) {
  struct Case {
    const char* name;
    int32_t gameMode;  // the computer's colour: 0 White, 2 both
  };
  w_->cbOptGegner->SetItemIndex(1);
  for (const Case& c : {Case{"the computer's turn", 0}, Case{"autoplay", 2}}) {
    SCOPED_TRACE(c.name);
    w_->cbGameMode->SetItemIndex(c.gameMode);
    SetPlayers(true, c.gameMode == 2);
    w_->btSuggest->SetPressed(true);
    w_->btSuggestClick(w_.get());
    EXPECT_FALSE(w_->btSuggest->Pressed());
    EXPECT_TRUE(w_->btSuggest->Enabled());
    EXPECT_FALSE(chess::IsThinking());
  }
  // After the game has ended no search starts: the button goes up again.
  w_->cbGameMode->SetItemIndex(1);
  SetPlayers(false, true);
  chess::GameEnded = true;
  w_->btSuggest->SetPressed(true);
  w_->btSuggestClick(w_.get());
  chess::GameEnded = false;
  EXPECT_FALSE(w_->btSuggest->Pressed());
  EXPECT_TRUE(w_->btSuggest->Enabled());
}

TEST_F(GameCommands, HintKeepsTheBoardClosedUntilShownAndChangesNothing) {
  SetPlayers(false, true);
  const korvane::test::FastFrames frames;  // the walks of e4 and the reply show nothing checked
  Play({"e2e4"});
  ASSERT_TRUE(RunUntil([&] { return Moves(*w_->Notation) == 2 && !chess::IsThinking() && !chess::TurnDone; }));
  const chess::TSchachbrett board = chess::Board;
  const bool inCheck = chess::InCheck;
  chess::Level = 9;  // long enough to look at the running search

  w_->btSuggest->SetPressed(true);
  w_->btSuggestClick(w_.get());
  ASSERT_TRUE(chess::IsThinking());
  EXPECT_TRUE(w_->btSuggest->Pressed());
  EXPECT_FALSE(w_->btSuggest->Enabled());
  EXPECT_EQ(w_->Brett2D->CurrentZug().SideToMove, White);
  // A move dragged on the 2D board meanwhile is refused.
  EXPECT_FALSE(w_->Brett2D->Ziehenmoeglich());
  EXPECT_FALSE(w_->Brett2D->MoveTry(32, 52));
  // The search walks its tree on the game position, so the board is compared only once it
  // has ended: a refused move would still show there.

  w_->Stop1->Click();
  ASSERT_TRUE(RunUntil([] { return !chess::IsThinking(); }));
  EXPECT_EQ(chess::Board, board);
  EXPECT_EQ(chess::InCheck, inCheck);
  EXPECT_EQ(Moves(*w_->Notation), 2);
  EXPECT_FALSE(w_->btSuggest->Pressed());
  EXPECT_TRUE(w_->btSuggest->Enabled());
  EXPECT_TRUE(w_->Brett2D->Ziehenmoeglich());
  EXPECT_EQ(chess::PlayerToMove, 0);
}

TEST_F(GameCommands, StopEndsALevelNineSearchWithALegalReply) {
  const korvane::test::FastFrames frames;  // the walks show nothing checked
  chess::Level = 9;
  Play({"g1f3"});
  ASSERT_TRUE(RunUntil([] { return chess::IsThinking(); }));
  EXPECT_TRUE(w_->Stop1->Visible());
  w_->Stop1->Click();
  ASSERT_TRUE(RunUntil([&] { return Moves(*w_->Notation) == 2 && !chess::IsThinking() && !chess::TurnDone; }, 20000));
  EXPECT_FALSE(w_->Stop1->Visible());
  EXPECT_EQ(chess::SideToMove, White);
  // The reply is one of Black's moves from the position after Nf3.
  chess::TSchachbrett before = chess::InitialBoard;
  before[27] = 0;
  before[46] = chess::Knight;
  int changed = 0;
  for (int32_t s = 21; s <= 98; ++s) changed += chess::Board[std::size_t(s)] != before[std::size_t(s)] ? 1 : 0;
  EXPECT_GE(changed, 2);
  for (int32_t s = 21; s <= 58; ++s) EXPECT_EQ(chess::Board[std::size_t(s)], before[std::size_t(s)]) << s;
}

// ---- Following the move list

TEST_F(GameCommands, MoveListPositionSetsSideCastlingAndInput) {
  chess::TZug zug;
  chess::TSchachbrett board{};
  Position("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b Kq - 0 1", zug, board);
  struct Case {
    const char* name;
    bool blackComputer;
  };
  for (const Case& c : {Case{"Black a human", false}, Case{"Black the computer", true}}) {
    SCOPED_TRACE(c.name);
    SetPlayers(false, c.blackComputer);
    chess::SquareMoves.fill(7);
    w_->NotationMoveChange(w_->Notation, zug, board, false);
    EXPECT_EQ(chess::Board, board);
    EXPECT_EQ(chess::SideToMove, Black);
    EXPECT_EQ(chess::EngineSide, Black);
    EXPECT_EQ(chess::PlayerToMove, 1);
    EXPECT_EQ(chess::Ply, 0);
    // White short (e1, h1 free), Black long (e8, a8 free); the others stay blocked.
    for (auto [square, entry] : {std::pair{25, 0}, {28, 0}, {21, 1}, {95, 0}, {91, 0}, {98, 1}, {35, 7}})
      EXPECT_EQ(chess::SquareMoves[std::size_t(square)], entry) << square;
    EXPECT_EQ(w_->Brett2D->Ziehenmoeglich(), !c.blackComputer);
    chess::TSchachbrett shown;
    w_->Brett2D->GetStellung(shown);
    EXPECT_EQ(shown, board);
    ExpectFiguresMatchBoard();
  }
}

// A game loaded with the computer to move is played on at once, as after a new game; an earlier
// position brought up from the move list with the computer to move is only looked at.
TEST_F(GameCommands, LoadedGameWithTheComputerToMoveGoesOn) {
  TSavedGame g;
  g.PGNText = "1. e4 e5 2. Nf3 *";
  g.Players = {chess::TPlayer{"White", false, White}, chess::TPlayer{"Black", true, Black}};
  g.PlayerToMove = 1;
  g.SideToMove = Black;
  g.EngineSide = Black;
  std::string error;
  ASSERT_TRUE(WriteFileAtomic(SaveFolder() + "/stranded.sav", EncodeSavedGame(g), error)) << error;
  w_->btFile->SetPressed(true);
  w_->btFileClick(nullptr);
  ASSERT_TRUE(w_->pFile->Visible());
  ASSERT_FALSE(FileList.empty());
  w_->lbFiles->SetItemIndex(0);
  w_->btLoadClick(nullptr);
  ASSERT_FALSE(w_->pFile->Visible());
  ASSERT_EQ(Moves(*w_->Notation), 3);
  ASSERT_TRUE(RunUntil([&] { return Moves(*w_->Notation) == 4 && !chess::IsThinking() && !chess::TurnDone; }))
      << "the computer did not reply to the loaded game";
  EXPECT_EQ(chess::SideToMove, White);
  EXPECT_TRUE(w_->Brett2D->Ziehenmoeglich() || game3d::Mode3D);

  // One move back: Black, the computer, is to move there, but nothing is played on.
  const chess::TSchachbrett end = chess::Board;
  w_->Notation->MoveBack();
  ASSERT_EQ(chess::SideToMove, Black);
  const chess::TSchachbrett shown = chess::Board;
  for (int i = 0; i < 20; ++i) {
    vcl::Application->ProcessMessages();
    w_->MainLoopPass();
  }
  EXPECT_FALSE(chess::IsThinking());
  EXPECT_EQ(chess::Board, shown);
  EXPECT_EQ(Moves(*w_->Notation), 4);
  w_->Notation->GoToEnd();
  EXPECT_EQ(chess::Board, end);
}

// A save whose moves stop early: while the error box is up (the main loop draws under it) the 3D
// figures stand on the loaded moves' position and the clocks show the stored times, as after OK.
TEST_F(GameCommands, AHalfReadSaveShowsItsPositionWhileTheErrorIsUp) {
  SetPlayers(false, false);
  Play({"e2e4", "e7e5"});  // a game under way, its clocks running
  ASSERT_TRUE(chess::GameStarted);
  TSavedGame g;
  g.PGNText = "1. d4 d5 2. Nf3 Zz9 *";
  g.Players = {chess::TPlayer{"White", false, White}, chess::TPlayer{"Black", false, Black}};
  g.PlayerToMove = 1;
  g.SideToMove = Black;
  g.WhiteTime = 0.01;  // 00:14:24
  g.BlackTime = 0.02;  // 00:28:48
  std::string error;
  ASSERT_TRUE(WriteFileAtomic(SaveFolder() + "/halfread.sav", EncodeSavedGame(g), error)) << error;
  const std::string loaded = "rnbqkbnr/ppp1pppp/8/3p4/3P4/5N2/PPP1PPPP/RNBQKB1R";
  const auto expectLoaded = [&](const char* when) {
    SCOPED_TRACE(when);
    std::string fen;
    chess::PositionToFEN(chess::Board, chess::TZug{}, 1, fen, false);
    EXPECT_EQ(fen.substr(0, fen.find(' ')), loaded);
    ExpectFiguresMatchBoard();
    EXPECT_EQ(w_->lbTWeiss->Caption(), "00:14:24");
    EXPECT_EQ(w_->lbTSchwarz->Caption(), "00:28:48");
  };
  bool shown = false;
  vcl::SetMessageHook([&](const vcl::TMessageRequest& r) {
    boxes_.push_back(r.Text);
    if (r.Text.find("Error reading moves") != std::string::npos) {
      shown = true;
      for (int i = 0; i < 3; ++i) w_->MainLoopPass();
      expectLoaded("while the box is up");
    }
    return int(vcl::mrOk);
  });
  ASSERT_TRUE(LoadGame("halfread.sav"));
  ASSERT_TRUE(shown) << ::testing::PrintToString(boxes_);
  for (int i = 0; i < 3; ++i) w_->MainLoopPass();
  expectLoaded("after OK");
}

TEST_F(GameCommands, SteppingBackToASetUpStartGivesBlackTheMove) {
  SetPlayers(false, false);
  const korvane::test::FastFrames frames;  // the two walks show nothing checked
  chess::TZug zug;
  chess::TSchachbrett board{};
  Position("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", zug, board);
  // As the set-up's OK does: the move list starts from the position, the game takes it.
  w_->Notation->SetStartPosition(board, zug, 1);
  chess::SetPositionFromZug(board, zug);
  Play({"e8d8", "e2e4"});
  ASSERT_EQ(chess::SideToMove, Black);
  w_->Notation->GoToStart();
  EXPECT_EQ(chess::Board, board);
  EXPECT_EQ(chess::SideToMove, Black);
  EXPECT_EQ(chess::EngineSide, Black);
  EXPECT_EQ(chess::PlayerToMove, 1);
  ExpectFiguresMatchBoard();
}

TEST_F(GameCommands, TeachingMarksOfTheShownPositionStay) {
  game3d::TeachingMode = 1;
  chess::TZug zug;
  chess::TSchachbrett board{};
  // White to move; the knight on e5 stands attacked by the pawn on d6, the king on e1 does not.
  Position("4k3/8/3p4/4N3/8/8/8/4K3 w - - 0 1", zug, board);
  w_->NotationMoveChange(w_->Notation, zug, board, false);
  game3d::TFigur* knight = FigureOn(65);
  ASSERT_NE(knight, nullptr);
  EXPECT_NE(knight->Selected, 0);
  EXPECT_EQ(FigureOn(25)->Selected, 0);
}

// ---- Rebuilding

TEST_F(GameCommands, RebuildOfTheTwoDBoardLeavesFiguresAndSumsAlone) {
  chess::TZug zug;
  chess::TSchachbrett board{};
  Position("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", zug, board);
  chess::Board = board;
  chess::PlyMaterial[0] = 12345;
  chess::PlyPieceMaterial[0] = 678;
  chess::KingSquare = {11, 12};
  w_->RebuildPieces(true, false);
  EXPECT_EQ(chess::PlyMaterial[0], 12345);
  EXPECT_EQ(chess::PlyPieceMaterial[0], 678);
  EXPECT_EQ(chess::KingSquare[0], 11);
  EXPECT_NE(FigureOn(35), nullptr) << "the start position's figures stay";
  chess::TSchachbrett shown;
  w_->Brett2D->GetStellung(shown);
  EXPECT_EQ(shown, board);
}

TEST_F(GameCommands, RebuildOfTheFiguresTakesKingsSumsAndAPromotedQueen) {
  // White has promoted a pawn: two queens and seven pawns.
  const std::string fen = "r3k3/pppppppp/8/8/8/8/1PPPPPPP/Q2QK3";
  const int32_t q = chess::PieceValue[chess::Queen], r = chess::PieceValue[chess::Rook];
  const int32_t whiteMinusBlack = 2 * q + 7 * chess::PieceValue[chess::Pawn] - r - 8 * chess::PieceValue[chess::Pawn];
  for (const char* side : {" w - - 0 1", " b - - 0 1"}) {
    SCOPED_TRACE(side);
    chess::TZug zug;
    chess::TSchachbrett board{};
    Position(fen + side, zug, board);
    chess::SetPositionFromZug(board, zug);
    // Stale places: every one claimed by some figure.
    for (auto* places : {&chess::CapturedWhite, &chess::CapturedBlack})
      for (chess::TCapturedSlot& place : *places) place.FigureIndex = 3;
    chess::KingSquare = {0, 0};
    w_->RebuildPieces(false, true);
    EXPECT_EQ(chess::Board, board);
    EXPECT_EQ(chess::KingSquare[0], 25);
    EXPECT_EQ(chess::KingSquare[1], 95);
    EXPECT_EQ(chess::PlyMaterial[0], zug.SideToMove == White ? whiteMinusBlack : -whiteMinusBlack);
    EXPECT_EQ(chess::PlyPieceMaterial[0], 2 * q + r);
    ExpectFiguresMatchBoard();
    // The places beside the board hold exactly the figures standing aside.
    int claimed = 0;
    for (auto* places : {&chess::CapturedWhite, &chess::CapturedBlack})
      for (const chess::TCapturedSlot& place : *places) {
        if (place.FigureIndex < 0) continue;
        ++claimed;
        ASSERT_LT(std::size_t(place.FigureIndex), game3d::Figures.size());
        EXPECT_FALSE(game3d::Figures[std::size_t(place.FigureIndex)]->IsOnBoard());
      }
    EXPECT_EQ(claimed, 32 - 20);  // the figures not on the board
  }
}

TEST_F(GameCommands, RebuildCopesWithMorePiecesThanFiguresAndNoKing) {
  chess::TZug zug;
  chess::TSchachbrett board{};
  // Twelve white queens and no white king (the position no FEN reader takes).
  Position("4k3/8/8/8/8/8/8/4K3 b - - 0 1", zug, board);
  board[25] = 0;
  for (int32_t s : {81, 82, 83, 84, 71, 72, 73, 74, 61, 62, 63, 64}) board[std::size_t(s)] = chess::Queen;
  chess::SetPositionFromZug(board, zug);
  w_->RebuildPieces(true, true);
  EXPECT_EQ(chess::Board, board);
  EXPECT_EQ(chess::KingSquare[0], -1);
  EXPECT_EQ(chess::KingSquare[1], 95);
  int whiteOnBoard = 0;
  for (auto& f : game3d::Figures) whiteOnBoard += f->IsOnBoard() && f->GetColor() == 1 ? 1 : 0;
  // White's queen and its eight pawns stand in as queens; nothing else can.
  EXPECT_EQ(whiteOnBoard, 9);
}

// ---- The 2D board and the 3D view

TEST_F(GameCommands, SwitchShowsTheChosenViewAndCarriesTheSetUpOver) {
  w_->cbBack->SetItemIndex(0);
  const int syncs = w_->syncs;
  w_->Switch2D3D();
  EXPECT_EQ(game3d::Mode3D, 0);
  EXPECT_TRUE(w_->Brett2D->Visible());
  EXPECT_TRUE(w_->p2D->Visible());
  EXPECT_FALSE(w_->pOut->Visible());
  EXPECT_EQ(w_->syncs, syncs + 1);

  // Set-up on the 2D board: a rook added on d4 comes along to the 3D view.
  chess::SetupMode = true;
  chess::TSchachbrett setUp = chess::InitialBoard;
  setUp[64] = chess::Rook;
  setUp[21] = 0;
  w_->Brett2D->SetStellung(setUp);
  game3d::ResizePending = 1;
  w_->cbBack->SetItemIndex(2);
  w_->Switch2D3D();
  EXPECT_EQ(game3d::Mode3D, 1);
  EXPECT_FALSE(w_->Brett2D->Visible());
  EXPECT_FALSE(w_->p2D->Visible());
  EXPECT_TRUE(w_->pOut->Visible());
  EXPECT_EQ(game3d::ResizePending, 0);
  EXPECT_TRUE(engine::TheEngine->Initialized);
  EXPECT_EQ(chess::Board, setUp);
  ExpectFiguresMatchBoard();
}

// ---- Help, copy, repetition

TEST_F(GameCommands, HelpPageFollowsWhatIsOpen) {
  struct Case {
    bool file, options, setup;
    int32_t page;
  };
  for (const Case& c : {Case{true, true, true, 3}, Case{false, true, false, 2}, Case{false, false, true, 4},
                        Case{false, true, true, 2}, Case{false, false, false, 0}})
    EXPECT_EQ(HelpPageFor(c.file, c.options, c.setup), c.page) << c.file << c.options << c.setup;
  w_->pOptionen->SetVisible(true);
  w_->bSetPos->SetPressed(true);
  w_->btHelp->Click();
  w_->pOptionen->SetVisible(false);
  w_->bSetPos->SetPressed(false);
  EXPECT_EQ(w_->helpPages, std::vector<int32_t>{2});
}

// The options and file panels hold the column; its help button alone answers a click, with the
// open panel's page, and closing the panel gives every control of the column back its state.
TEST_F(GameCommands, HelpAnswersWhileAPanelHoldsTheColumn) {
  SetPlayers(false, false);
  vcl::TWinControl* column = w_->pControl;
  auto inputStates = [&] {
    std::vector<bool> states;
    for (int i = 0; i < column->ControlCount(); ++i) {
      vcl::TControl* c = column->Controls(i);
      const auto* windowed = dynamic_cast<vcl::TWinControl*>(c);
      states.push_back(windowed ? windowed->Widget()->isEnabled() : c->Enabled());
    }
    return states;
  };
  // A click on the middle of a control of the column as the window system delivers it: to the
  // widget under the point.
  auto click = [&](vcl::TControl* c) {
    const QPoint centre(c->Left() + c->Width() / 2, c->Top() + c->Height() / 2);
    QWidget* target = column->Widget()->childAt(centre);
    if (!target) target = column->Widget();
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(column->Widget(), centre));
  };
  struct Case {
    const char* name;
    bool files, setup;
    int32_t page;
  };
  for (const Case& c : {Case{"options", false, false, 2}, Case{"files", true, false, 3},
                        Case{"options during set-up", false, true, 2}}) {
    SCOPED_TRACE(c.name);
    if (c.setup) {
      w_->bSetPos->SetPressed(true);
      w_->bSetPosClick(w_.get());
      ASSERT_TRUE(chess::SetupMode);
    }
    const std::vector<bool> before = inputStates();
    if (c.files) {
      w_->btFile->SetPressed(true);
      w_->btFileClick(w_.get());
      ASSERT_TRUE(w_->pFile->Visible());
    } else {
      w_->bOptionenClick(w_.get());
      ASSERT_TRUE(w_->pOptionen->Visible());
    }
    EXPECT_FALSE(column->Enabled());
    EXPECT_TRUE(w_->btHelp->Enabled());
    EXPECT_FALSE(w_->Notation->Widget()->isEnabled());

    // The copy button and "Exit" take no click; help opens the panel's page.
    w_->texts.clear();
    w_->helpPages.clear();
    click(w_->btNotation);
    click(w_->bExit);
    EXPECT_TRUE(w_->texts.empty());
    EXPECT_TRUE(boxes_.empty());
    // During set-up its panel covers the top of the column, the help button too.
    if (c.setup) w_->btHelp->Click();
    else click(w_->btHelp);
    EXPECT_EQ(w_->helpPages, std::vector<int32_t>{c.page});

    if (c.files) w_->btFileCloseClick(w_.get());
    else w_->btOptionsCloseClick(w_.get());
    EXPECT_TRUE(column->Enabled());
    EXPECT_EQ(inputStates(), before);
    if (c.setup) w_->LeaveSetupMode();
  }
  click(w_->btNotation);
  EXPECT_EQ(w_->texts, std::vector<std::string>{"Game has been copied to the clipboard"});
}

TEST_F(GameCommands, CopyPutsThePGNOnTheClipboard) {
  SetPlayers(false, false);
  const korvane::test::FastFrames frames;  // the two walks show nothing checked
  Play({"e2e4", "c7c5"});
  vcl::Clipboard()->Clear();
  w_->btNotation->Click();
  std::string pgn;
  w_->Notation->GetPGNText(pgn);
  EXPECT_EQ(vcl::Clipboard()->AsText(), pgn);
  EXPECT_NE(pgn.find("1.e4 c5"), std::string::npos);
  EXPECT_EQ(w_->texts, std::vector<std::string>{"Game has been copied to the clipboard"});
}

TEST_F(GameCommands, ThirdRepetitionIsAnnouncedOnceAndTheGameGoesOn) {
  SetPlayers(false, false);
  const korvane::test::FastFrames frames;  // the plies are the knights' walks
  Play({"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"});
  EXPECT_TRUE(w_->texts.empty());
  Play({"f6g8"});
  EXPECT_EQ(w_->texts, std::vector<std::string>{"Third move repetiton - game is a draw!"});
  EXPECT_FALSE(chess::GameEnded);
  Play({"e2e4"});
  EXPECT_EQ(w_->texts.size(), 1u);
}

// ---- Handlers no control is bound to

TEST_F(GameCommands, UnboundHandlersSetPlayerAndSide) {
  chess::PlayerToMove = 0;
  w_->bWeiterClick(nullptr);
  EXPECT_EQ(chess::PlayerToMove, 1);
  w_->bWeiterClick(nullptr);
  EXPECT_EQ(chess::PlayerToMove, 0);
  w_->rbSchwarzClick(nullptr);
  EXPECT_EQ(chess::SideToMove, Black);
  w_->rbWeissClick(nullptr);
  EXPECT_EQ(chess::SideToMove, White);
}

}  // namespace
}  // namespace korvane::app
