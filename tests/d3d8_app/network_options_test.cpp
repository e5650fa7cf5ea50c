// The older program's main window in process on the null device, in a network game with a peer on
// a plain loopback socket: the options panel opened and closed there changes no colour. Hosting
// or joined, with either colour, after 1.e4 e5 the panel shows the opponent's colour of the game,
// and after its close White's next move is taken from the side that plays White and from no other.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/main_window_base.h"
#include "app/net_link.h"
#include "app/net_protocol.h"
#include "app/network_game.h"
#include "app/save_folder.h"
#include "app/saved_game.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "d3d8/computer_move.h"
#include "d3d8/engine.h"
#include "d3d8/game_state.h"
#include "d3d8/picking.h"
#include "d3d8/scene_services.h"
#include "d3d8_app/main_window.h"
#include "tests/d3d8_app/loopback_peer.h"
#include "tests/d3d8_app/older_window_fixture.h"
#include "tests/support/wait.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::d3d8 {
namespace {

using test::LoopbackPeer;

class OlderNetworkOptions : public fixtures::OlderWindowFixture {
 protected:
  OlderNetworkOptions() : OlderWindowFixture("d3d8_net_options") {}
  void TearDown() override {
    CloseWindow();
    OlderWindowFixture::TearDown();
    app::NetPort = 20000;
  }
  // Closed as the program closes: the next case's window starts on its own.
  void CloseWindow() {
    if (!w_) return;
    app::QuitRequested = true;
    w_->Close();
    w_.reset();
    // The game ended with the window, as a new run starts without one.
    app::NetworkGame = false;
  }
  void Open() {
    Settings("");
    w_ = std::make_unique<TFMain>(nullptr);
    ASSERT_TRUE(w_->Start3D());
    ASSERT_EQ(Mode3D, 1);
    app::QuitRequested = false;
    w_->pControl->SetEnabled(true);
  }
  // The window hosts with `opponent` chosen for the peer; `peer` connects.
  void Host(LoopbackPeer& peer, int opponent) {
    w_->cbGameMode->SetItemIndex(opponent);
    app::NetPort = 0;
    w_->btNTStart->SetPressed(true);
    w_->btNTStartClick(nullptr);
    ASSERT_TRUE(app::NetLink && app::NetLink->Server.Active());
    ASSERT_TRUE(peer.Connect(app::NetLink->Server.BoundPort()));
    ASSERT_TRUE(RunUntil([] { return app::NetworkGame; }));
  }
  // A move by the player here: the figure on `from` clicked, then the square `to`.
  static void Pick(int32_t from, int32_t to) {
    for (const int32_t square : {from, to}) {
      TCollisionInfo hit;
      hit.Kind = KindTerrain;
      hit.Cell = SquareToCell(square);
      TArrCollisionInfo hits{hit};
      PickFigure(hits);
    }
  }
  // Passes until the game holds `moves` moves and no turn is under way.
  bool Settled(int moves) {
    return RunUntil([moves] { return MoveCount() == moves && !TurnUnderWay() && !chess::TurnDone; });
  }
};

// Mailbox squares of the moves played.
constexpr int32_t E2 = 35, E4 = 55, E7 = 85, E5 = 65, G1 = 27, F3 = 46;

TEST_F(OlderNetworkOptions, OpeningAndClosingTheOptionsKeepsTheColours) {
  const struct {
    const char* name;
    bool hosts;
    bool playsWhite;  // this window's colour
  } rows[] = {
      {"host_white", true, true},
      {"host_black", true, false},
      {"joined_white", false, true},
      {"joined_black", false, false},
  };
  // One case; a failure ends it, the next case still runs.
  const auto play = [this](const auto& row) {
    ASSERT_NO_FATAL_FAILURE(Open());
    LoopbackPeer peer;
    // The list names the opponent's colour: "White" (0) when this side plays Black.
    const int opponent = row.playsWhite ? 1 : 0;
    // The colour line names the joining side's: "1" when it plays White.
    const std::string colourLine = std::string("$10") + (row.hosts == row.playsWhite ? "0" : "1");
    if (row.hosts) {
      ASSERT_NO_FATAL_FAILURE(Host(peer, opponent));
      ASSERT_EQ(peer.Line(), colourLine);
    } else {
      app::NetPort = peer.Listen();
      w_->edIPAdresse->SetText("127.0.0.1");
      w_->btNTConnect->SetPressed(true);
      w_->btNTConnectClick(nullptr);
      ASSERT_TRUE(peer.Accept());
      ASSERT_TRUE(RunUntil([] { return app::NetworkGame; }));
      ASSERT_TRUE(peer.Send(colourLine));
      // The list may show that colour already: the status says the line was taken.
      ASSERT_TRUE(RunUntil([&] { return w_->NetworkStatusText == "Connected"; }));
      ASSERT_EQ(w_->cbGameMode->ItemIndex(), opponent);
    }
    const bool flipped = w_->Brett2D->Flipped();

    // 1.e4 e5, each from the side that plays it.
    const struct {
      int32_t from, to;
      bool white;
    } moves[] = {{E2, E4, true}, {E7, E5, false}};
    int played = 0;
    for (const auto& m : moves) {
      if (m.white == row.playsWhite) {
        Pick(m.from, m.to);
        ASSERT_TRUE(Settled(++played)) << "this side's move " << m.from << "-" << m.to;
        ASSERT_EQ(peer.Line(), app::FormatMove(int16_t(m.from), int16_t(m.to), 0));
      } else {
        ASSERT_TRUE(peer.Send(app::FormatMove(int16_t(m.from), int16_t(m.to), 0)));
        ASSERT_TRUE(Settled(++played)) << "the peer's move " << m.from << "-" << m.to;
      }
    }

    // F3, then Close, changing nothing.
    w_->bOptionenClick(nullptr);
    ASSERT_TRUE(w_->pOptionen->Visible());
    EXPECT_EQ(w_->cbGameMode->ItemIndex(), opponent) << "the list shows the game's colours";
    w_->btOptionsCloseClick(nullptr);
    ASSERT_FALSE(w_->pOptionen->Visible());
    EXPECT_EQ(w_->cbGameMode->ItemIndex(), opponent);
    EXPECT_FALSE(chess::Players[0].IsComputer || chess::Players[1].IsComputer);
    EXPECT_EQ(chess::IsHumanSide(chess::White), row.playsWhite);
    EXPECT_EQ(chess::IsHumanSide(chess::Black), !row.playsWhite);
    EXPECT_EQ(w_->Brett2D->Flipped(), flipped) << "the board turned";
    // The host tells its colour again, the same one.
    if (row.hosts) {
      EXPECT_EQ(peer.Line(), colourLine);
    }

    // White's next move, Nf3: taken from White's side only.
    // A taken pick is in the list at once, a refused one plays nothing.
    Pick(G1, F3);
    if (row.playsWhite) {
      ASSERT_EQ(MoveCount(), 3) << "White's move here was refused";
      ASSERT_TRUE(Settled(3));
      EXPECT_EQ(peer.Line(), app::FormatMove(G1, F3, 0));
    } else {
      EXPECT_EQ(MoveCount(), 2) << "White's move taken here, where Black is played";
      EXPECT_EQ(chess::Board[G1], chess::Knight);
      EXPECT_FALSE(chess::TurnDone || TurnUnderWay());
      ASSERT_TRUE(peer.Send(app::FormatMove(G1, F3, 0)));
      ASSERT_TRUE(Settled(3)) << "the peer's White move was refused";
      EXPECT_EQ(chess::Board[F3], chess::Knight);
    }
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    play(row);
    CloseWindow();
  }
}

// The host's own choice still changes the colours before the first move: "White" chosen for the
// peer in the panel, the close tells the peer it plays White, and the host plays Black from
// Black's side of the 2D board.
TEST_F(OlderNetworkOptions, TheHostsOwnChoiceChangesTheColours) {
  ASSERT_NO_FATAL_FAILURE(Open());
  LoopbackPeer peer;
  ASSERT_NO_FATAL_FAILURE(Host(peer, 1));
  ASSERT_EQ(peer.Line(), "$100");
  w_->bOptionenClick(nullptr);
  ASSERT_TRUE(w_->cbGameMode->Enabled());
  w_->cbGameMode->SetItemIndex(0);
  w_->btOptionsCloseClick(nullptr);
  EXPECT_EQ(peer.Line(), "$101");
  EXPECT_FALSE(chess::IsHumanSide(chess::White));
  EXPECT_TRUE(chess::IsHumanSide(chess::Black));
  EXPECT_TRUE(w_->Brett2D->Flipped());
  ASSERT_TRUE(peer.Send(app::FormatMove(E2, E4, 0)));
  EXPECT_TRUE(Settled(1)) << "the peer's White move was refused";
}

// The host's change of colour meets the peer's first move, made under the colours it had: chosen
// while the panel is open, or already sent at the close. The move counts, the change does not
// (the host is told), and the game goes on as one, each side moving its own colour.
TEST_F(OlderNetworkOptions, AColourChangeTheFirstMoveOvertakesIsNotApplied) {
  const struct {
    const char* name;
    bool closedFirst;  // the change sent before the peer's move arrived
  } rows[] = {{"panel open", false}, {"line on its way", true}};
  const auto play = [this](const auto& row) {
    ASSERT_NO_FATAL_FAILURE(Open());
    LoopbackPeer peer;
    ASSERT_NO_FATAL_FAILURE(Host(peer, 0));  // the peer plays White
    ASSERT_EQ(peer.Line(), "$101");
    w_->bOptionenClick(nullptr);
    ASSERT_TRUE(w_->pOptionen->Visible());
    w_->cbGameMode->SetItemIndex(1);  // White for the host
    if (row.closedFirst) {
      w_->btOptionsCloseClick(nullptr);
      ASSERT_EQ(peer.Line(), "$100");
    }
    ASSERT_TRUE(peer.Send(app::FormatMove(E2, E4, 0)));
    ASSERT_TRUE(Settled(1)) << "the peer's 1.e4 was dropped";
    if (!row.closedFirst) w_->btOptionsCloseClick(nullptr);
    EXPECT_EQ(peer.Line(), "$101") << "the colours of the game, told again";
    EXPECT_EQ(w_->LastNotice, row.closedFirst ? app::ColourChangeOvertakenText : app::ColoursKeptText);
    EXPECT_EQ(w_->cbGameMode->ItemIndex(), 0) << "the list shows the colours of the game";
    EXPECT_TRUE(chess::IsHumanSide(chess::Black));
    EXPECT_FALSE(chess::IsHumanSide(chess::White));
    EXPECT_TRUE(w_->Brett2D->Flipped()) << "Black at the bottom";
    Pick(E7, E5);
    ASSERT_TRUE(Settled(2)) << "1...e5 here was refused";
    EXPECT_EQ(peer.Line(), app::FormatMove(E7, E5, 0));
    EXPECT_EQ(chess::Board[E4], chess::Pawn);
    EXPECT_EQ(chess::Board[E5], -chess::Pawn);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    play(row);
    CloseWindow();
  }
}

// The game of a network game the peer left stays on the board, and in the automatic save at the
// close, when the next connection ends before a move is played: it brought no game.
TEST_F(OlderNetworkOptions, AConnectionWithoutAMoveLeavesTheKeptGame) {
  const std::string autosave = app::SaveFolder() + "/autosave.sav";
  const auto savedMoves = [&autosave] {
    std::ifstream in(autosave, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    app::TSavedGame saved;
    std::string problem;
    return app::DecodeSavedGame(bytes, saved, problem) ? saved.PGNText : "(" + problem + ")";
  };
  const auto expectKept = [&] {
    EXPECT_FALSE(app::NetworkGame);
    EXPECT_EQ(MoveCount(), 3);
    EXPECT_EQ(chess::Board[F3], chess::Knight);
    EXPECT_EQ(chess::Board[E5], -chess::Pawn);
    EXPECT_EQ(chess::SideToMove, chess::Black);
    EXPECT_NE(savedMoves().find("1.e4 e5 2.Nf3"), std::string::npos) << savedMoves();
  };
  // What the next connection sends before it closes: nothing, or a chat line.
  const struct {
    const char* name;
    const char* line;
  } rows[] = {{"closed at once", nullptr}, {"a chat line, then closed", "$12hello"}};
  const auto play = [&](const auto& row) {
    ASSERT_NO_FATAL_FAILURE(Open());
    // The kept game: a peer plays 1.e4 e5 2.Nf3 against the host and leaves.
    LoopbackPeer first, next;
    ASSERT_NO_FATAL_FAILURE(Host(first, 0));  // the peer plays White
    ASSERT_EQ(first.Line(), "$101");
    ASSERT_TRUE(first.Send(app::FormatMove(E2, E4, 0)));
    ASSERT_TRUE(Settled(1));
    Pick(E7, E5);
    ASSERT_TRUE(Settled(2));
    ASSERT_TRUE(first.Send(app::FormatMove(G1, F3, 0)));
    ASSERT_TRUE(Settled(3));
    ::close(first.fd);
    first.fd = -1;
    ASSERT_TRUE(RunUntil([] { return !app::NetworkGame; }));
    ASSERT_TRUE(app::NetLink->Server.Active()) << "the host listens";
    expectKept();
    // The next connection opens and closes.
    ASSERT_TRUE(next.Connect(app::NetLink->Server.BoundPort()));
    ASSERT_TRUE(RunUntil([] { return app::NetworkGame; }));
    EXPECT_EQ(MoveCount(), 0) << "the connection's game on the board";
    if (row.line) {
      ASSERT_TRUE(next.Send(row.line));
    }
    ::close(next.fd);
    next.fd = -1;
    ASSERT_TRUE(RunUntil([] { return !app::NetworkGame; }));
    for (int i = 0; i < 3; ++i) w_->MainLoopPass();
    expectKept();
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    play(row);
    CloseWindow();
    EXPECT_NE(savedMoves().find("1.e4 e5 2.Nf3"), std::string::npos) << "at the close: " << savedMoves();
  }
}

}  // namespace
}  // namespace korvane::d3d8
