// The network game in the main window on the null device, the other side a scripted peer on a
// plain loopback socket: the handshake both ways, moves and chat, ending a game, and what a
// hostile peer can (not) do. Every wait ends on what it waits for, within a deadline.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/net_inbox.h"
#include "app/net_link.h"
#include "app/network_game.h"
#include "effects/sprite.h"
#include "game3d/move_animation.h"
#include "platform/vcl/dialogs.h"
#include "tests/app/game_window_fixture.h"
#include "tests/support/wait.h"
#include "widgets/labels.h"

namespace korvane::app {
namespace {

using namespace fixtures;
using chess::Black;
using chess::White;

// A peer: a plain TCP socket, connected to the program or accepted from it.
struct Peer {
  int fd = -1;
  std::string pending;
  Peer() = default;
  explicit Peer(int acceptedFd) : fd(acceptedFd) {}
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  ~Peer() { Close(); }
  static sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }
  bool Connect(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a = Loopback(port);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  bool Send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += std::size_t(n);
    }
    return true;
  }
  // The next line the program wrote (without CR LF), "" after the deadline or the end.
  std::string Line(int milliseconds = 10000) {
    const auto end = std::chrono::steady_clock::now() + korvane::test::WaitBound(std::chrono::milliseconds(milliseconds));
    for (;;) {
      const std::size_t lf = pending.find('\n');
      if (lf != std::string::npos) {
        std::string line = pending.substr(0, lf);
        pending.erase(0, lf + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return "";
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, int(left.count())) <= 0) return "";
      char buffer[4096];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return "";
      pending.append(buffer, std::size_t(n));
    }
  }
  // Whether the program closed the connection (end of stream within the deadline).
  bool Closed(int milliseconds = 10000) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, korvane::test::WaitBoundMs(std::chrono::milliseconds(milliseconds))) <= 0) return false;
    char c;
    return ::recv(fd, &c, 1, MSG_PEEK) == 0;
  }
};

// A listening socket on a free loopback port, for the program to join.
struct Listener {
  int fd = -1;
  int port = 0;
  explicit Listener(int backlog = 4) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Peer::Loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, backlog);
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd); }
  int Accept(int milliseconds = 10000) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, milliseconds) <= 0) return -1;
    return ::accept(fd, nullptr, nullptr);
  }
};

class NetworkGameTest : public GameWindowTest {
 protected:
  void SetUp() override {
    GameWindowTest::SetUp();
    if (!w_) return;
    SetPlayers(false, false);
    chess::NewGame();
  }
  void TearDown() override {
    game3d::WaitFlag = 0;
    if (w_ && NetLink) {
      NetLink->Close();
      w_->SetNetworkMode(false);
    }
    NetworkGame = false;
    NetPort = 20000;
    GameWindowTest::TearDown();
  }
  std::size_t Queued() {
    NetLock->Enter();
    const std::size_t n = NetInbox.size();
    NetLock->Leave();
    return n;
  }
  bool Seen(const std::string& text) {
    for (const std::string& t : w_->texts)
      if (t == text) return true;
    return false;
  }
  // The window hosts with cbGameMode at `mode` and `peer` connects; returns the colour line.
  std::string Host(Peer& peer, int mode = 1) {
    w_->cbGameMode->SetItemIndex(mode);
    NetPort = 0;
    w_->btNTStart->SetPressed(true);
    w_->btNTStartClick(nullptr);
    EXPECT_TRUE(NetLink->Server.Active());
    EXPECT_EQ(w_->NetworkStatusText.rfind("Waiting for connection...\r", 0), 0u) << w_->NetworkStatusText;
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
    EXPECT_TRUE(peer.Connect(NetLink->Server.BoundPort()));
    EXPECT_TRUE(RunUntil([] { return NetworkGame; }));
    return peer.Line();
  }
  // The window joins `listener`; the accepted connection becomes `peer`.
  void Join(Listener& listener, std::unique_ptr<Peer>& peer) {
    NetPort = listener.port;
    w_->edIPAdresse->SetText("127.0.0.1");
    w_->btNTConnect->SetPressed(true);
    w_->btNTConnectClick(nullptr);
    peer = std::make_unique<Peer>(listener.Accept());
    ASSERT_GE(peer->fd, 0);
    ASSERT_TRUE(RunUntil([] { return NetworkGame; }));
  }
  // Runs passes until the inbox is empty.
  void Drain() { ASSERT_TRUE(RunUntil([this] { return Queued() == 0; })); }
  // Sends lines and waits until the link has read them all: queued, or dropped as malformed.
  void Arrive(Peer& peer, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& l : lines) bytes += l + "\r\n";
    const std::size_t before = Queued() + NetLink->DroppedLines();
    ASSERT_TRUE(peer.Send(bytes));
    korvane::test::WaitUntil([&] { return Queued() + NetLink->DroppedLines() >= before + lines.size(); },
                             korvane::test::HangBound, std::chrono::milliseconds(2));
  }
};

TEST_F(NetworkGameTest, TheHostChoosesTheColoursAndBothShowTheGame) {
  struct Row {
    int mode;
    const char* line;
    int modeAfter;
  };
  for (const Row& row : {Row{1, "$100", 1}, Row{0, "$101", 0}, Row{2, "$100", 1}}) {
    SCOPED_TRACE(row.line);
    Peer peer;
    chess::Players[1].IsComputer = true;
    EXPECT_EQ(Host(peer, row.mode), row.line);
    EXPECT_EQ(w_->cbGameMode->ItemIndex(), row.modeAfter);
    EXPECT_TRUE(Seen("Connection established"));
    EXPECT_EQ(w_->NetworkStatusText, "Connected");
    EXPECT_EQ(w_->lbNetworkgame->Caption(), "Connected");
    EXPECT_FALSE(chess::Players[0].IsComputer || chess::Players[1].IsComputer);
    EXPECT_EQ(w_->cbOptGegner->ItemIndex(), 0);
    EXPECT_FALSE(w_->cbOptGegner->Enabled());
    EXPECT_FALSE(w_->cbSchwierigkeit->Enabled());
    EXPECT_FALSE(w_->Notation->Enabled());
    EXPECT_TRUE(w_->cbGameMode->Enabled());  // the host may choose again
    // Switched off without a question (no game is asked about once the peer has gone).
    peer.Close();
    ASSERT_TRUE(RunUntil([] { return !NetworkGame; }));
    EXPECT_TRUE(Seen("Connection terminated"));
    EXPECT_TRUE(NetLink->Server.Active()) << "the host keeps listening";
    EXPECT_EQ(w_->NetworkStatusText.rfind("Waiting for connection...\r", 0), 0u);
    EXPECT_TRUE(w_->cbOptGegner->Enabled());
    w_->btNTStart->SetPressed(false);
    w_->btNTStartClick(nullptr);
    EXPECT_FALSE(NetLink->Server.Active());
    EXPECT_EQ(w_->NetworkStatusText, "Not started");
    w_->texts.clear();
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(NetworkGameTest, TheJoiningSideTakesTheHostsColours) {
  Listener listener;
  std::unique_ptr<Peer> peer;
  w_->cbGameMode->SetItemIndex(1);
  Join(listener, peer);
  EXPECT_TRUE(w_->btNTConnect->Pressed());
  EXPECT_EQ(w_->NetworkStatusText, "Connected");
  EXPECT_TRUE(Seen("Connection established"));
  EXPECT_FALSE(w_->cbGameMode->Enabled());
  Arrive(*peer, {"$100"});
  Drain();
  EXPECT_TRUE(Seen("Opponent chooses White"));
  EXPECT_EQ(w_->cbGameMode->ItemIndex(), 0);
  EXPECT_TRUE(w_->Brett2D->Flipped()) << "Black at the bottom";
  EXPECT_TRUE(chess::IsHumanSide(Black));
  EXPECT_FALSE(chess::IsHumanSide(White));
  // The same colour again shows nothing.
  w_->texts.clear();
  Arrive(*peer, {"$100"});
  Drain();
  EXPECT_TRUE(w_->texts.empty());

  // The host's quit: the joining side ends as if the connection had gone.
  Arrive(*peer, {"$13"});
  ASSERT_TRUE(RunUntil([] { return !NetworkGame; }));
  EXPECT_TRUE(Seen("Connection terminated"));
  EXPECT_EQ(w_->NetworkStatusText, "Not started");
  EXPECT_FALSE(w_->btNTConnect->Pressed());
  EXPECT_TRUE(w_->cbGameMode->Enabled());
  EXPECT_FALSE(chess::Players[0].IsComputer || chess::Players[1].IsComputer);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(NetworkGameTest, AJoiningSideAlreadyAtTheColourShowsNoColourText) {
  Listener listener;
  std::unique_ptr<Peer> peer;
  w_->cbGameMode->SetItemIndex(1);
  Join(listener, peer);
  w_->texts.clear();
  Arrive(*peer, {"$101"});
  Drain();
  EXPECT_TRUE(w_->texts.empty());
  EXPECT_EQ(w_->cbGameMode->ItemIndex(), 1);
  EXPECT_FALSE(w_->Brett2D->Flipped());
}

TEST_F(NetworkGameTest, MovesGoBothWaysAndEachItemTakesAPass) {
  Peer peer;
  ASSERT_EQ(Host(peer), "$100");  // the host plays White
  Play({"e2e4"});
  EXPECT_EQ(peer.Line(), "35,55,0");
  Arrive(peer, {"85,65,0", "$12Hello"});
  ASSERT_EQ(Queued(), 2u);
  w_->MainLoopPass();
  EXPECT_EQ(chess::Board[65], -chess::Pawn);
  EXPECT_FALSE(Seen("Hello"));
  w_->MainLoopPass();
  EXPECT_TRUE(Seen("Hello"));
  ASSERT_TRUE(RunUntil([] { return !chess::TurnDone; }));
  EXPECT_EQ(chess::SideToMove, White);
  ExpectFiguresMatchBoard();

  // Our own chat goes to the peer and is not shown here.
  w_->texts.clear();
  w_->edNachricht->SetText("Hi\tthere");
  w_->bMsgSendClick(nullptr);
  EXPECT_EQ(peer.Line(), "$12Hithere");
  EXPECT_TRUE(w_->texts.empty());
  EXPECT_EQ(w_->edNachricht->Text(), "Hi\tthere") << "the edit keeps its text";
  EXPECT_FALSE(w_->pNachricht->Visible());

  // A new game here tells the peer; the host's options panel sends the colours again.
  w_->btNeuClick(nullptr);
  EXPECT_EQ(peer.Line(), "$11");
  w_->cbGameMode->SetItemIndex(0);
  w_->btOptionsCloseClick(nullptr);
  EXPECT_EQ(peer.Line(), "$101");
  EXPECT_EQ(boxes_, std::vector<std::string>{"Start a new game?"});
}

TEST_F(NetworkGameTest, ThePeersNewGameAndAPromotionToAQueen) {
  Listener listener;
  std::unique_ptr<Peer> peer;
  Join(listener, peer);
  Arrive(*peer, {"$101"});  // the host plays Black: we are White
  Drain();
  chess::TZug zug;
  chess::TSchachbrett board{};
  Position("4k3/1P6/8/8/8/8/6p1/4K3 w - - 0 1", zug, board);
  w_->Notation->SetStartPosition(board, zug, 1);
  chess::SetPositionFromZug(board, zug);
  w_->RebuildPieces(true, true);
  Play({"e1e2"});
  EXPECT_EQ(peer->Line(), "25,35,0");
  Arrive(*peer, {"37,28,0"});  // g2-g1 (h1 is 28; g1 is 27): not the pawn's square
  Drain();
  EXPECT_EQ(chess::Board[37], -chess::Pawn);
  Arrive(*peer, {"37,27,0"});  // promotion 0: a queen
  Drain();
  EXPECT_EQ(chess::Board[27], -chess::Queen);
  EXPECT_EQ(chess::LastMove.Promotion, -chess::Queen);
  ASSERT_TRUE(RunUntil([] { return !chess::TurnDone; }));
  ExpectFiguresMatchBoard();

  Arrive(*peer, {"$11"});
  Drain();
  EXPECT_TRUE(Seen("New game was started!"));
  EXPECT_EQ(chess::Board, chess::InitialBoard);
  EXPECT_TRUE(boxes_.empty());
}

// What a hostile peer sends: each row starts from a fresh network game at the host (White) after
// `before` (our moves and the peer's, alternately, starting with ours), then the peer's lines;
// the position must stay as it was, and no text or box may appear.
TEST_F(NetworkGameTest, AHostilePeerCannotMoveOurPiecesOrOpenABox) {
  struct Row {
    const char* what;
    std::vector<std::string> before;
    std::vector<std::string> lines;
  };
  const std::vector<Row> rows = {
      {"a move on our turn", {}, {"85,65,0"}},
      {"our pawn moved by the peer", {"e2e4"}, {"32,42,0"}},
      {"our pawn on our turn", {}, {"35,55,0"}},
      {"a move that leaves its own king in check", {"e2e4", "84,74,0", "f1b5"}, {"81,71,0"}},
      {"a pinned pawn", {"e2e4", "85,65,0", "d1h5"}, {"86,76,0"}},
      {"a promotion on a move that does not promote", {"e2e4"}, {"85,65,5", "85,65,-5", "85,65,-1"}},
      {"no piece there", {"e2e4"}, {"55,45,0", "44,34,0"}},
      {"the host's own codes", {"e2e4"}, {"$101", "$13"}},
      {"a move that is no move", {"e2e4"}, {"85,85,0", "91,91,0"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Peer peer;
    ASSERT_EQ(Host(peer), "$100");
    bool ours = true;
    for (const std::string& m : row.before) {
      if (ours) {
        Play({m.c_str()});
        EXPECT_EQ(peer.Line().empty(), false);
      } else {
        Arrive(peer, {m});
        Drain();
        ASSERT_TRUE(RunUntil([] { return !chess::TurnDone; }));
      }
      ours = !ours;
    }
    const chess::TSchachbrett board = chess::Board;
    const int16_t side = chess::SideToMove;
    w_->texts.clear();
    Arrive(peer, row.lines);
    Drain();
    for (int i = 0; i < 3; ++i) w_->MainLoopPass();
    EXPECT_EQ(chess::Board, board);
    EXPECT_EQ(chess::SideToMove, side);
    EXPECT_TRUE(w_->texts.empty()) << w_->texts.front();
    EXPECT_TRUE(NetworkGame);
    EXPECT_EQ(w_->cbGameMode->ItemIndex(), 1);
    EXPECT_TRUE(boxes_.empty());
    peer.Close();
    ASSERT_TRUE(RunUntil([] { return !NetworkGame; }));
    w_->btNTStart->SetPressed(false);
    w_->btNTStartClick(nullptr);
  }
}

TEST_F(NetworkGameTest, PromotionCodesTheMoverDidNotChooseAreDropped) {
  Listener listener;
  std::unique_ptr<Peer> peer;
  Join(listener, peer);
  Arrive(*peer, {"$101"});
  Drain();
  chess::TZug zug;
  chess::TSchachbrett board{};
  Position("4k3/8/8/8/8/8/6p1/K7 w - - 0 1", zug, board);
  w_->Notation->SetStartPosition(board, zug, 1);
  chess::SetPositionFromZug(board, zug);
  w_->RebuildPieces(true, true);
  Play({"a1a2"});
  EXPECT_EQ(peer->Line(), "21,31,0");
  w_->texts.clear();
  std::vector<std::string> bad = {"37,27,-1", "37,27,7", "37,27,-7", "37,27,5", "37,27,2", "37,27,1", "37,27,-6"};
  Arrive(*peer, bad);
  Drain();
  EXPECT_EQ(chess::Board[37], -chess::Pawn);
  EXPECT_TRUE(w_->texts.empty());
  EXPECT_TRUE(boxes_.empty()) << "no promotion dialog, no message";
  Arrive(*peer, {"37,27,-4"});
  Drain();
  EXPECT_EQ(chess::Board[27], -chess::Knight);
}

// The peer plays White: its promotions (with or without a capture, a piece chosen or none) are
// played, and a move that leaves its own king in check is dropped.
TEST_F(NetworkGameTest, AWhitePeersMovesAreJudgedForWhite) {
  Listener listener;
  std::unique_ptr<Peer> peer;
  Join(listener, peer);
  Arrive(*peer, {"$100"});  // we are Black
  Drain();
  struct Row {
    const char* fen;
    const char* line;
    int32_t square;  // where the piece stands afterwards
    int32_t piece;
  };
  const Row rows[] = {
      {"r3k2r/6P1/8/8/8/8/8/4K3 w - - 0 1", "87,98,4", 98, chess::Knight},
      {"r3k2r/6P1/8/8/8/8/8/4K3 w - - 0 1", "87,98,0", 98, chess::Queen},
      {"r3k3/6P1/8/8/8/8/8/4K3 w - - 0 1", "87,97,2", 97, chess::Rook},
      {"4k3/8/8/8/8/8/6P1/r3K3 w - - 0 1", "37,47,0", 37, chess::Pawn},  // the king stays in check
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    chess::TZug zug;
    chess::TSchachbrett board{};
    Position(row.fen, zug, board);
    w_->Notation->SetStartPosition(board, zug, 1);
    chess::SetPositionFromZug(board, zug);
    w_->RebuildPieces(true, true);
    ASSERT_EQ(chess::SideToMove, White);
    Arrive(*peer, {row.line});
    Drain();
    EXPECT_EQ(chess::Board[std::size_t(row.square)], row.piece);
    ASSERT_TRUE(RunUntil([] { return !chess::TurnDone; }));
    ExpectFiguresMatchBoard();
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(NetworkGameTest, TheColourFlipsMidGameAndTheTurnCheckFollows) {
  Listener listener;
  std::unique_ptr<Peer> peer;
  Join(listener, peer);
  Arrive(*peer, {"$100"});  // we are Black
  Drain();
  Arrive(*peer, {"35,55,0"});
  Drain();
  ASSERT_TRUE(RunUntil([] { return !chess::TurnDone; }));
  ASSERT_EQ(chess::Board[55], chess::Pawn);
  // Now the host plays Black: our side is White, and Black's move from the peer counts.
  Arrive(*peer, {"$101"});
  Drain();
  EXPECT_TRUE(Seen("Opponent chooses Black"));
  EXPECT_FALSE(w_->Brett2D->Flipped());
  Arrive(*peer, {"85,65,0"});
  Drain();
  EXPECT_EQ(chess::Board[65], -chess::Pawn);
}

TEST_F(NetworkGameTest, GameChangingItemsWaitForTheAnimationAndTheHint) {
  Peer peer;
  ASSERT_EQ(Host(peer), "$100");
  Play({"e2e4"});
  ASSERT_EQ(peer.Line(), "35,55,0");
  // An awaited animation holds the new game and the chat behind it; the order is kept.
  w_->texts.clear();
  game3d::WaitFlag = 1;
  Arrive(peer, {"$11", "$12after", "$11", "$11"});
  for (int i = 0; i < 5; ++i) w_->MainLoopPass();
  EXPECT_EQ(Queued(), 4u);
  EXPECT_EQ(chess::Board[55], chess::Pawn);
  game3d::WaitFlag = 0;
  Drain();
  ASSERT_GE(w_->texts.size(), 2u);
  EXPECT_EQ(w_->texts[0], "New game was started!");
  EXPECT_EQ(w_->texts[1], "after");
  EXPECT_EQ(chess::Board, chess::InitialBoard);

  // A new game from the peer while our hint is searched waits until the hint has been shown.
  w_->btSuggest->SetPressed(true);
  w_->btSuggestClick(nullptr);
  ASSERT_TRUE(chess::IsThinking());
  Arrive(peer, {"$11"});
  w_->MainLoopPass();
  EXPECT_EQ(Queued(), 1u);
  ASSERT_TRUE(RunUntil([this] { return Queued() == 0; }));
  EXPECT_FALSE(chess::IsThinking());
  EXPECT_FALSE(w_->btSuggest->Pressed()) << "the hint was shown first";
  EXPECT_EQ(chess::Board, chess::InitialBoard);
}

TEST_F(NetworkGameTest, ChatFloodsIn2DAreNoticesNotBoxes) {
  w_->cbBack->SetItemIndex(0);
  w_->Switch2D3D();
  ASSERT_EQ(game3d::Mode3D, 0);
  Peer peer;
  ASSERT_EQ(Host(peer), "$100");
  EXPECT_FALSE(Seen("Connection established")) << "a notice, not ShowGameText";
  EXPECT_EQ(w_->LastNotice, "Connection established");
  std::vector<std::string> lines;
  for (int i = 0; i < 250; ++i) lines.push_back("$12line " + std::to_string(i));
  Arrive(peer, lines);
  Drain();
  lines.clear();
  for (int i = 250; i < 500; ++i) lines.push_back("$12line " + std::to_string(i));
  lines.push_back("$12" + std::string("\x1b[2J") + std::string(300, 'x'));
  Arrive(peer, lines);
  Drain();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(w_->LastNotice, "[2J" + std::string(197, 'x'));
  EXPECT_TRUE(w_->lbNotice->Visible());
  EXPECT_EQ(w_->lbNotice->Font()->Color(), vcl::TColor(0x0000FF00));
  if (w_->ImgBorderO->Top() >= 2 * w_->lbNotice->Height()) {
    EXPECT_LE(w_->lbNotice->Top() + w_->lbNotice->Height(), w_->ImgBorderO->Top()) << "above the board";
  }
  // Gone after a while.
  ASSERT_TRUE(RunUntil([this] { return !w_->lbNotice->Visible(); }, 15000));
}

TEST_F(NetworkGameTest, EndingAGameAsksFirst) {
  Peer peer;
  ASSERT_EQ(Host(peer), "$100");
  answer_ = vcl::mrNo;
  w_->btNTStart->SetPressed(false);
  w_->btNTStartClick(nullptr);
  EXPECT_EQ(boxes_, std::vector<std::string>{"Quit active networkgame?"});
  EXPECT_TRUE(w_->btNTStart->Pressed());
  EXPECT_TRUE(NetworkGame);
  answer_ = vcl::mrYes;
  w_->btNTStart->SetPressed(false);
  w_->btNTStartClick(nullptr);
  EXPECT_EQ(peer.Line(), "$13");
  EXPECT_TRUE(peer.Closed());
  EXPECT_FALSE(NetworkGame);
  EXPECT_EQ(w_->NetworkStatusText, "Not started");
  Drain();
  EXPECT_FALSE(chess::Players[0].IsComputer || chess::Players[1].IsComputer);
  EXPECT_FALSE(Seen("Connection terminated")) << "the end the user chose is not announced again";

  // Loading a saved game in a game asks the same; "Yes" ends the network game.
  Peer second;
  boxes_.clear();
  ASSERT_EQ(Host(second), "$100");
  ASSERT_TRUE(chess::SaveGame("kept", ""));
  w_->btFile->SetPressed(true);
  w_->btFileClick(nullptr);
  ASSERT_GT(w_->lbFiles->Count(), 0);
  w_->lbFiles->SetItemIndex(0);
  answer_ = vcl::mrNo;
  w_->btLoadClick(nullptr);
  EXPECT_TRUE(NetworkGame);
  answer_ = vcl::mrYes;
  w_->btLoadClick(nullptr);
  EXPECT_EQ(boxes_.front(), "Quit active networkgame?");
  EXPECT_FALSE(NetworkGame);
  EXPECT_FALSE(w_->btNTStart->Pressed());
  EXPECT_EQ(second.Line(), "$13");
}

TEST_F(NetworkGameTest, ChatWithoutAGameShowsHereAtHalfTheViewsHeight) {
  w_->edNachricht->SetText("Note to self");
  w_->ShowChatPanel();
  w_->bMsgSendClick(nullptr);
  ASSERT_EQ(w_->texts, std::vector<std::string>{"Note to self"});
  const int32_t shown = chess::CurrentScreenText();
  ASSERT_GE(shown, 0);
  float x = 0, y = 0;
  engine::TheEngine->Sprites[std::size_t(shown)]->GetPosition(x, y);
  EXPECT_EQ(int(y), w_->pOut->Height() / 2);
}

TEST_F(NetworkGameTest, FailedConnectsEndOnceAndTheLoopKeepsRunning) {
  {
    // Nothing listens: the refusal is reported once.
    Listener gone;
    const int port = gone.port;
    ::close(gone.fd);
    gone.fd = ::socket(AF_INET, SOCK_STREAM, 0);
    NetPort = port;
    w_->edIPAdresse->SetText("127.0.0.1");
    w_->btNTConnect->SetPressed(true);
    w_->btNTConnectClick(nullptr);
    ASSERT_TRUE(RunUntil([this] { return !boxes_.empty(); }));
    for (int i = 0; i < 5; ++i) w_->MainLoopPass();
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(w_->NetworkStatusText, "Not started");
    EXPECT_FALSE(w_->btNTConnect->Pressed());
  }
  {
    // A listener that never accepts, its backlog full: the connect gives up after its time-out,
    // and the window's passes go on meanwhile; a click on the button waits for the result.
    Listener deaf(0);
    std::vector<int> fillers;
    for (int i = 0; i < 8; ++i) {
      const int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      sockaddr_in a = Peer::Loopback(deaf.port);
      ::connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
      fillers.push_back(f);
    }
    boxes_.clear();
    NetPort = deaf.port;
    w_->btNTConnect->SetPressed(true);
    w_->btNTConnectClick(nullptr);
    const auto start = std::chrono::steady_clock::now();
    int passes = 0;
    ASSERT_TRUE(RunUntil([&] {
      ++passes;
      if (passes == 3) {
        w_->btNTConnect->SetPressed(false);
        w_->btNTConnectClick(nullptr);
        EXPECT_TRUE(w_->btNTConnect->Pressed());
      }
      return !boxes_.empty() || NetworkGame;
    }, 30000));
    const auto took = std::chrono::steady_clock::now() - start;
    for (int f : fillers) ::close(f);
    EXPECT_FALSE(NetworkGame);
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_GT(passes, 20);
    EXPECT_GE(took, std::chrono::milliseconds(ConnectTimeoutMs - 500));
    EXPECT_FALSE(w_->btNTConnect->Pressed());
  }
}

TEST_F(NetworkGameTest, ASecondPeerIsRefusedAndTheGameGoesOn) {
  Peer peer;
  ASSERT_EQ(Host(peer), "$100");
  Peer intruder;
  ASSERT_TRUE(intruder.Connect(NetLink->Server.BoundPort()));
  EXPECT_TRUE(intruder.Closed());
  intruder.Send("35,55,0\r\n");
  Play({"e2e4"});
  EXPECT_EQ(peer.Line(), "35,55,0");
  Arrive(peer, {"85,65,0"});
  Drain();
  EXPECT_EQ(chess::Board[65], -chess::Pawn);
  EXPECT_TRUE(NetworkGame);
}

TEST(NetworkGameText, ShownChatTextDropsControlsAndKeepsCharactersWhole) {
  struct Row {
    std::string in, out;
  };
  const Row rows[] = {
      {"plain", "plain"},
      {"a\tb\x7f" "c\x1b", "abc"},
      {"caf\xc3\xa9 \xc2\x85x", "caf\xc3\xa9 x"},  // NEL (U+0085) is a control
      {std::string(250, 'y'), std::string(200, 'y')},
      {std::string(199, 'z') + "\xe2\x82\xac\xe2\x82\xac", std::string(199, 'z') + "\xe2\x82\xac"},
  };
  for (const Row& r : rows) EXPECT_EQ(ShownChatText(r.in), r.out) << r.in;
}

}  // namespace
}  // namespace korvane::app
