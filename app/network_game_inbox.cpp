// The main loop's part of the network game: the inbox's items of a pass, acted on by the rules
// of network_game.h, and the connection's start and end.
#include <cstdio>

#include "app/main_window_base.h"
#include "app/net_inbox.h"
#include "app/net_link.h"
#include "app/net_protocol.h"
#include "app/network_game.h"
#include "chess/board.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/move_entry.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "chess/turn.h"
#include "widgets/speed_button.h"

namespace korvane::app {

namespace {

constexpr vcl::TColor White = 0x00FFFFFF;
constexpr vcl::TColor Green = 0x0000FF00;

// Dropped peer moves are logged one by one at first, then only counted.
constexpr unsigned LoggedMoves = 20;
unsigned droppedMoves = 0;

void LogDroppedMove(const TNetInbox& item, const char* reason) {
  if (++droppedMoves <= LoggedMoves)
    std::fprintf(stderr, "korvane: the peer's move %d,%d,%d dropped: %s\n", item.FromSquare, item.ToSquare,
                 item.Promotion, reason);
  if (droppedMoves == LoggedMoves) std::fprintf(stderr, "korvane: further dropped peer moves are not logged\n");
}

// The move list starts from a position set up or loaded, not from the game's start.
bool SetUpStart() {
  const chess::TNotation* n = chess::Notation;
  return n && (n->Partie.Stellung != chess::InitialBoard || n->Partie.Zug.SideToMove != chess::White);
}

// Items that change the game (or start one).
bool ChangesGame(uint8_t state) {
  return state == NetMove || state == NetNewGame || state == NetColour || state == NetConnected;
}

}  // namespace

bool TMainWindow::GameBusy() { return chess::TurnBusy(); }

bool TMainWindow::RefuseWhileBusy() {
  if (!GameBusy()) return false;
  ShowBusyNote();
  return true;
}

void TMainWindow::HandleNetInbox() {
  // Items are taken in order until the pass's time for them is spent. Each is taken under the
  // lock and acted on outside it: a network thread never waits behind an animation. One that
  // would change the game while the computer searches or an animation is awaited stays at the
  // head, and everything behind it waits too. A played move, a new game, a colour or a
  // connection change ends the pass: the game's tick and a frame come before the next item.
  // Chat lines and dropped moves cost little: a flood of them is through in a pass or a few.
  // Of the chat lines taken in a row only the last is shown, the one a frame would show (each
  // replaces the one before).
  const int64_t start = NetInboxClockMs();
  std::string chat;
  bool chatTaken = false;
  auto showChat = [&] {
    if (chatTaken && NetworkGame) ShowPeerText(ShownChatText(chat), 20, 30, Green, ChatHoldSeconds);
    chatTaken = false;
  };
  // The time is tested after each item: a pass takes one at least.
  auto timeLeft = [start] { return NetInboxClockMs() - start < NetInboxPassMs; };
  for (bool passGoesOn = true; passGoesOn; passGoesOn = passGoesOn && timeLeft()) {
    const bool busy = GameBusy();
    TNetInbox item;
    if (NetLock) NetLock->Enter();
    if (!(busy && !NetInbox.empty() && ChangesGame(NetInbox.front().State))) item = TakeNetItem();
    if (NetLock) NetLock->Leave();
    if (item.State == NetIdle) break;
    if (item.State == NetChat) {
      chat = std::move(item.ChatText);
      chatTaken = true;
      continue;  // to the loop's test of the time left
    }
    showChat();
    passGoesOn = false;
    switch (item.State) {
      case NetMove: passGoesOn = !PlayPeerMove(item); break;
      case NetNewGame:
        if (!NetworkGame) {
          passGoesOn = true;
          break;
        }
        ShowPeerText(PeerNewGameText, 24, 30, White);
        NewGame();
        RefreshBoard2D();
        chess::ResetDragAndWait();
        break;
      case NetColour: {
        if (!NetworkGame) {
          passGoesOn = true;
          break;
        }
        // The joining side's first colour line: from now on it has a side.
        const bool first = AwaitingHostColours;
        const int colours = item.PeerColour == 1 ? 1 : 0;
        // A change that comes after this side's own move was sent: the host sent it before the
        // move reached it, and takes the move under the colours the game had.
        if (!first && OwnMoveSent && colours != NetColours) {
          std::fprintf(stderr, "korvane: the host's colour line dropped: it crossed this side's move\n");
          break;
        }
        NetColours = colours;
        if (AwaitingHostColours) {
          AwaitingHostColours = false;
          SetNetworkStatus("Connected");
        }
        if (item.PeerColour == 1) {
          if (cbGameMode->ItemIndex() != 1) ShowPeerText("Opponent chooses Black", 24, 30, White);
          cbGameMode->SetItemIndex(1);
        } else {
          if (cbGameMode->ItemIndex() != 0) ShowPeerText("Opponent chooses White", 24, 30, White);
          cbGameMode->SetItemIndex(0);
        }
        FaceOwnSide(first);
        chess::SetBoard2DInput(chess::IsHumanSide(int8_t(chess::SideToMove)));
        break;
      }
      case NetConnected:
      case NetEnded:
      case NetConnectFailed: NetConnectionChanged(item); break;
      default: passGoesOn = true; break;
    }
  }
  showChat();
}

bool TMainWindow::PlayPeerMove(const TNetInbox& item) {
  // The peer's first move may have been made before the host's colour change reached it: a legal
  // one is taken under the colours it was made under.
  const bool crossed = NetworkGame && !PeerMayMove() &&
                       PeerMovePromotion(item.FromSquare, item.ToSquare, item.Promotion).has_value() &&
                       TakeColoursTheFirstMoveWasMadeUnder();
  if (!crossed && !PeerMayMove()) {
    LogDroppedMove(item, "not the peer's turn");
    return false;
  }
  const std::optional<int16_t> promotion = PeerMovePromotion(item.FromSquare, item.ToSquare, item.Promotion);
  if (!promotion) {
    LogDroppedMove(item, "not a legal move");
    return false;
  }
  // The game has begun: it replaces the one kept from before the connection, and no colour
  // change waits for its first move any more.
  GameBeforeConnection.reset();
  ColoursBeforeChange = -1;
  // The peer's move's first frame: its walk and arrival up to the hand-over's end are the turn's.
  chess::BeginMove();
  if (!chess::TryMove(item.FromSquare, item.ToSquare, false, *promotion)) {
    chess::EndMove();
    LogDroppedMove(item, "refused by the game");
    return false;
  }
  chess::AnimateMove(chess::TAnimMove{item.FromSquare, item.ToSquare, chess::LastMove.Promotion, 4},
                     !chess::Is3DMode(), true);
  chess::TurnDone = true;
  return true;
}

void TMainWindow::NetConnectionChanged(const TNetInbox& item) {
  const bool hosting = NetLink && NetLink->Server.Active();
  const bool joined = NetLink && NetLink->Client.Connected();
  switch (item.State) {
    case NetConnected:
      if (Connecting) {
        Connecting = false;
        chess::ResetDragAndWait();
        vcl::Screen->SetCursor(vcl::crDefault);
      }
      // A connection that the user ended before this pass is not started.
      if (!hosting && !joined) {
        if (btNTConnect->Pressed() && !NetworkGame) {
          btNTConnect->SetPressed(false);
          SetNetworkStatus("Not started");
        }
        break;
      }
      // The game on the board (moves played, or a position set up) is kept until the
      // connection's game begins: a connection that ends before a move is played brings it back.
      GameBeforeConnection.reset();
      if (MovePlayedInGame() || SetUpStart()) GameBeforeConnection = CurrentGameRecord("");
      NewGame();
      RefreshBoard2D();
      ShowPeerText("Connection established", 20, 30, White);
      SetNetworkMode(true);
      if (hosting) {
        SetNetworkStatus("Connected");
        SendColourLine();
        FaceOwnSide(true);
      } else {
        // Until the host's colours arrive this side plays no side: a move made now would be
        // judged by colours the host may not share.
        SetNetworkStatus("Waiting for the host's colours");
        AwaitingHostColours = true;
        chess::SetBoard2DInput(false);
      }
      chess::ResetDragAndWait();
      break;
    case NetEnded: {
      // A host that ended the connection before it said anything took no game: the joining side
      // is told why (the link's reason) rather than that a game ended.
      // (A refusal that arrives while a later connect is under way belongs to an earlier one.)
      const bool refused = !hosting && !Connecting && !item.ChatText.empty();
      // The end of a game that the user has already ended here shows nothing again.
      if (!NetworkGame && !refused) break;
      if (hosting) {
        SetNetworkStatus(ListeningStatus());
      } else {
        if (joined) CloseClient();
        SetNetworkStatus("Not started");
        btNTConnect->SetPressed(false);
      }
      SetNetworkMode(false);
      if (refused)
        vcl::MessageDlg("Connection failed: " + item.ChatText, vcl::mtError, vcl::mbOK);
      else
        ShowPeerText("Connection terminated", 20, 30, White);
      break;
    }
    case NetConnectFailed:
      if (!Connecting) break;
      Connecting = false;
      SetNetworkStatus("Not started");
      btNTConnect->SetPressed(false);
      vcl::Screen->SetCursor(vcl::crDefault);
      vcl::MessageDlg("Connection failed: " + item.ChatText, vcl::mtError, vcl::mbOK);
      break;
    default: break;
  }
}

}  // namespace korvane::app
