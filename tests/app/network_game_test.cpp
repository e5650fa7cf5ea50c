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

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QKeyEvent>

#include "app/net_inbox.h"
#include "app/net_link.h"
#include "app/net_protocol.h"
#include "app/network_game.h"
#include "app/promotion_dialog.h"
#include "app/registry_settings.h"
#include "app/save_folder.h"
#include "app/saved_game.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/turn.h"
#include "platform/net/local_ips.h"
#include "platform/vcl/graphics.h"
#include "effects/sprite.h"
#include "game3d/move_animation.h"
#include "platform/settings/registry.h"
#include "platform/vcl/dialogs.h"
#include "tests/app/fast_frames.h"
#include "tests/app/game_window_fixture.h"
#include "tests/app/modal_watchdog.h"
#include "tests/app/stepped_inbox_clock.h"
#include "tests/support/held_engine_clock.h"
#include "tests/support/sanitized.h"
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
    if (::poll(&p, 1, korvane::test::WaitBoundMs(std::chrono::milliseconds(milliseconds))) <= 0) return -1;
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
  // A drag on the 2D board from one square to another ("e2"), as the mouse makes it.
  void Drag2D(const std::string& from, const std::string& to) {
    chess::TBrett* b = w_->Brett2D;
    auto centre = [b](const std::string& square) {
      const int s = (square[0] - 'a') + 8 * (square[1] - '1');
      const vcl::TRect& r = b->SquareRect(b->Flipped() ? 63 - s : s);
      return vcl::TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    };
    const vcl::TPoint a = centre(from), z = centre(to);
    b->Perform(vcl::WM_LBUTTONDOWN, vcl::MK_LBUTTON, vcl::MAKELPARAM(a.X, a.Y));
    for (int i = 1; i <= 4; ++i)
      b->Perform(vcl::WM_MOUSEMOVE, vcl::MK_LBUTTON,
                 vcl::MAKELPARAM(a.X + (z.X - a.X) * i / 4, a.Y + (z.Y - a.Y) * i / 4));
    b->Perform(vcl::WM_LBUTTONUP, 0, vcl::MAKELPARAM(z.X, z.Y));
  }
  // The window's 2D view (notices and texts as boxes).
  void Use2D() {
    w_->cbBack->SetItemIndex(0);
    w_->Switch2D3D();
    ASSERT_EQ(game3d::Mode3D, 0);
  }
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

// The host (White) promotes b7-b8 in 3D, by two clicks, or on the 2D board, by a drag, inside the
// main loop as the program runs it; a close signal comes while the promotion dialog asks for the
// piece. No answer came: the pawn stays, nothing is listed, sent or saved as played, and the run
// ends as it always does (the peer hears the host's quit, the settings are written).
class PromotionUnderSignal : public NetworkGameTest {
 protected:
  void Run(bool board2D) {
    if (board2D) Use2D();
    Peer peer;
    ASSERT_EQ(Host(peer), "$100");
    chess::TZug zug;
    chess::TSchachbrett board{};
    Position("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", zug, board);
    w_->Notation->SetStartPosition(board, zug, 1);
    chess::SetPositionFromZug(board, zug);
    w_->RebuildPieces(true, true);
    std::filesystem::remove(settings::SettingsFileName());
    FWandleUm = new TFWandleUm(nullptr);
    struct sigaction previous {};
    ::sigaction(SIGTERM, nullptr, &previous);
    InstallCloseSignals();

    bool asked = false;
    QTimer signaller;
    QObject::connect(&signaller, &QTimer::timeout, [&asked] {
      if (asked || !FWandleUm->Visible()) return;
      asked = true;
      ::raise(SIGTERM);
    });
    signaller.start(10);
    QTimer::singleShot(0, [this, board2D] {
      if (board2D) {
        Drag2D("b7", "b8");
      } else {
        Click3D(82);
        Click3D(92);
      }
    });
    // Ends the dialog, and the loop, should the signal not come.
    const ModalWatchdog watchdog([] {
      FWandleUm->SetModalResult(vcl::mrCancel);
      QuitRequested = true;
    });
    w_->MainLoop();
    signaller.stop();
    ::sigaction(SIGTERM, &previous, nullptr);
    delete FWandleUm;
    FWandleUm = nullptr;

    EXPECT_TRUE(asked) << "the dialog was shown";
    EXPECT_TRUE(QuitRequested);
    EXPECT_EQ(chess::Board[82], chess::Pawn);
    EXPECT_EQ(chess::Board[92], 0);
    EXPECT_EQ(Moves(*w_->Notation), 0);
    EXPECT_FALSE(chess::TurnDone);
    EXPECT_FALSE(std::filesystem::exists(SaveFolder() + "/autosave.sav"));
    EXPECT_TRUE(std::filesystem::exists(settings::SettingsFileName()));
    std::vector<std::string> heard;
    for (std::string line = peer.Line(); !line.empty(); line = peer.Line()) heard.push_back(line);
    EXPECT_EQ(heard, std::vector<std::string>{"$13"}) << "the quit line only, no move";
  }
};

TEST_F(PromotionUnderSignal, In3DNothingIsPlayedOrSent) { Run(false); }

TEST_F(PromotionUnderSignal, OnThe2DBoardNothingIsPlayedOrSent) { Run(true); }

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
  EXPECT_EQ(w_->NetworkStatusText, "Waiting for the host's colours");
  EXPECT_TRUE(Seen("Connection established"));
  EXPECT_FALSE(w_->cbGameMode->Enabled());
  Arrive(*peer, {"$100"});
  Drain();
  EXPECT_EQ(w_->NetworkStatusText, "Connected");
  EXPECT_EQ(w_->lbNetworkgame->Caption(), "Connected");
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

// Each side looks from its own colour once the colours are known: the 2D board's own colour at the
// bottom, the 3D camera behind it, and Home goes back there. A colour line that changes nothing
// leaves the camera where the player put it.
TEST_F(NetworkGameTest, EachSideLooksFromItsOwnColour) {
  engine::TEngine& e = *engine::TheEngine;
  const auto viewSide = [&e] { return e.Eye.z > e.CameraTarget.z ? Black : White; };
  struct Row {
    bool host;
    int hostMode;          // cbGameMode at the host: 0 the peer plays White
    const char* colourLine;  // what the joining side receives
    int8_t own;
  };
  for (const Row& row : {Row{true, 0, "", Black}, Row{true, 1, "", White}, Row{false, 0, "$100", Black},
                         Row{false, 0, "$101", White}}) {
    // Under the sanitizers the host once and the joining side once, each colour once: the other
    // two rows take the same paths with the other colour.
    if (korvane::test::UnderSanitizers && row.host != (row.own == Black)) continue;
    SCOPED_TRACE(std::string(row.host ? "host " : "join ") + (row.own == Black ? "Black" : "White"));
    chess::ResetCamera();
    ASSERT_EQ(viewSide(), White) << "outside a network game the view is White's";
    Peer peer;
    Listener listener;
    std::unique_ptr<Peer> joined;
    Peer* other = &peer;
    if (row.host) {
      Host(peer, row.hostMode);
    } else {
      Join(listener, joined);
      other = joined.get();
      Arrive(*other, {row.colourLine});
      Drain();
    }
    EXPECT_EQ(viewSide(), row.own);
    EXPECT_EQ(w_->Brett2D->Flipped(), row.own == Black);
    // The player turns the camera; Home brings it back behind the own side.
    e.SetCameraEye(d3dx9::D3DXVECTOR3(e.CameraTarget.x + 9, 6, e.CameraTarget.z));
    if (!row.host) {
      const d3dx9::D3DXVECTOR3 moved = e.Eye;
      Arrive(*other, {row.colourLine});
      Drain();
      EXPECT_TRUE(e.Eye == moved) << "the same colour again moves nothing";
    }
    chess::ResetCamera();
    EXPECT_EQ(viewSide(), row.own);
    if (row.host) {
      peer.Close();
      ASSERT_TRUE(RunUntil([] { return !NetworkGame; }));
      w_->btNTStart->SetPressed(false);
      w_->btNTStartClick(nullptr);
    } else {
      Arrive(*other, {"$13"});
      ASSERT_TRUE(RunUntil([] { return !NetworkGame; }));
    }
  }
}

// The host who takes the other colour in the options panel during the game looks from it.
TEST_F(NetworkGameTest, TheHostsNewColourTurnsItsView) {
  engine::TEngine& e = *engine::TheEngine;
  Peer peer;
  ASSERT_EQ(Host(peer, 1), "$100");
  ASSERT_LT(e.Eye.z, e.CameraTarget.z);
  w_->bOptionenClick(nullptr);
  w_->cbGameMode->SetItemIndex(0);
  w_->btOptionsCloseClick(nullptr);
  EXPECT_EQ(peer.Line(), "$101");
  EXPECT_GT(e.Eye.z, e.CameraTarget.z);
  EXPECT_TRUE(w_->Brett2D->Flipped());
}

// Until the host's colour line has come the joining side plays no side: a drag on its board and a
// move from the host are both refused, its clocks stay off. Then both sides play one game.
TEST_F(NetworkGameTest, TheJoiningSideMovesOnlyOnceTheHostsColoursHaveCome) {
  Use2D();  // the 2D board follows the peer's moves only while it is shown
  Listener listener;
  std::unique_ptr<Peer> peer;
  w_->cbGameMode->SetItemIndex(1);  // by its own choice this side would play White
  Join(listener, peer);
  EXPECT_EQ(w_->NetworkStatusText, "Waiting for the host's colours");
  EXPECT_FALSE(chess::IsHumanSide(White) || chess::IsHumanSide(Black)) << "no figure may be picked in 3D";
  Drag2D("e2", "e4");
  Arrive(*peer, {"35,55,0"});
  Drain();
  for (int i = 0; i < 3; ++i) w_->MainLoopPass();
  EXPECT_EQ(chess::Board, chess::InitialBoard);
  EXPECT_EQ(Moves(*w_->Notation), 0);
  EXPECT_FALSE(chess::GameStarted) << "the clocks stay off";

  Arrive(*peer, {"$100"});  // the host plays White
  Drain();
  EXPECT_EQ(w_->NetworkStatusText, "Connected");
  Drag2D("e2", "e4");
  EXPECT_EQ(chess::Board, chess::InitialBoard) << "White is the host's";
  Arrive(*peer, {"35,55,0"});
  Drain();
  ASSERT_TRUE(RunUntil([] { return !chess::TurnDone; }));
  Drag2D("e7", "e5");
  ASSERT_TRUE(RunUntil([] { return !chess::TurnDone && chess::SideToMove == White; }));
  EXPECT_EQ(peer->Line(), "85,65,0") << "the first line the host hears";
  EXPECT_EQ(Moves(*w_->Notation), 2);
  EXPECT_EQ(chess::Board[55], chess::Pawn);
  EXPECT_EQ(chess::Board[65], -chess::Pawn);
  EXPECT_TRUE(chess::GameStarted);
  EXPECT_TRUE(boxes_.empty());
}

// A host that ends the connection before it says anything took no game: the joining side says
// why, in the words of the case (a host serving another player closes a further one at once),
// or in the system's.
TEST_F(NetworkGameTest, AJoinTheHostEndsAtOnceSaysWhy) {
  const auto join = [this](int port) {
    boxes_.clear();
    NetPort = port;
    w_->edIPAdresse->SetText("127.0.0.1");
    w_->btNTConnect->SetPressed(true);
    w_->btNTConnectClick(nullptr);
  };
  const auto expectTold = [this](const std::string& why) {
    ASSERT_TRUE(RunUntil([this] { return !boxes_.empty(); })) << "waited 30 s for a box";
    for (int i = 0; i < 5; ++i) w_->MainLoopPass();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].rfind("Connection failed: ", 0), 0u) << boxes_[0];
    EXPECT_NE(boxes_[0].find(why), std::string::npos) << boxes_[0];
    EXPECT_EQ(w_->NetworkStatusText, "Not started");
    EXPECT_FALSE(w_->btNTConnect->Pressed());
    EXPECT_FALSE(NetworkGame);
    EXPECT_FALSE(chess::Players[0].IsComputer || chess::Players[1].IsComputer);
  };
  {
    // Another program's link, hosting, with its one player.
    TNetQueue inbox;
    vcl::TCriticalSection lock;
    vcl::TCriticalSection* lockPointer = &lock;
    TNetLink host(inbox, lockPointer);
    ASSERT_TRUE(host.Host(0, "127.0.0.1"));
    Peer player;
    ASSERT_TRUE(player.Connect(host.Server.BoundPort()));
    ASSERT_TRUE(RunUntil([&] {
      lock.Enter();
      const bool connected = !inbox.empty();
      lock.Leave();
      return connected;
    }));
    join(host.Server.BoundPort());
    expectTold("Connection failed: The host already has a player");
  }
  {
    // A host whose connection fails at once.
    Listener listener;
    join(listener.port);
    const int fd = listener.Accept();
    ASSERT_GE(fd, 0);
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
    expectTold("Connection reset by peer");
  }
}

// Releasing Connect ends the connection before it tells the user, whose box may wait.
TEST_F(NetworkGameTest, ReleasingConnectClosesBeforeItTells) {
  Use2D();
  Listener listener;
  std::unique_ptr<Peer> peer;
  Join(listener, peer);
  Arrive(*peer, {"$100"});
  Drain();
  bool closedFirst = false;
  std::vector<std::string> shown;
  vcl::SetMessageHook([&](const vcl::TMessageRequest& r) {
    shown.push_back(r.Text);
    if (r.Text == "Connection terminated") closedFirst = peer->Closed(30000);
    return int(vcl::mrYes);
  });
  w_->btNTConnect->SetPressed(false);
  w_->btNTConnectClick(nullptr);
  EXPECT_EQ(shown, (std::vector<std::string>{"Quit active networkgame?", "Connection terminated"}));
  EXPECT_TRUE(closedFirst) << "the peer saw the end before the box";
  EXPECT_FALSE(NetworkGame);
  EXPECT_EQ(w_->NetworkStatusText, "Not started");
  vcl::SetMessageHook([this](const vcl::TMessageRequest& r) {
    boxes_.push_back(r.Text);
    return answer_;
  });
}

// The computer opponent chosen outside network games is the one the settings keep, during a
// network game (which shows "<none>") and after it.
TEST_F(NetworkGameTest, TheSettingsKeepTheOpponentChosenOutsideTheNetworkGame) {
  w_->cbOptGegner->SetItemIndex(2);  // "Amateur", as stored at the start
  Peer peer;
  ASSERT_EQ(Host(peer), "$100");
  EXPECT_EQ(w_->cbOptGegner->ItemIndex(), 0);
  w_->WriteSettings();
  EXPECT_EQ(ReadRegistrySettings().OpponentItem, 2);
  peer.Close();
  ASSERT_TRUE(RunUntil([] { return !NetworkGame; }));
  Peer second;  // a second game in a row keeps it too
  ASSERT_EQ(Host(second), "$100");
  second.Close();
  ASSERT_TRUE(RunUntil([] { return !NetworkGame; }));
  w_->WriteSettings();
  EXPECT_EQ(ReadRegistrySettings().OpponentItem, 2);
  // A choice made afterwards is the new one.
  w_->cbOptGegner->SetItemIndex(4);
  w_->cbOptGegner->OnChange(w_->cbOptGegner);
  w_->WriteSettings();
  EXPECT_EQ(ReadRegistrySettings().OpponentItem, 4);
}

// Enter in the chat box sends the line, as the Send button does.
TEST_F(NetworkGameTest, EnterInTheChatBoxSends) {
  Peer peer;
  ASSERT_EQ(Host(peer), "$100");
  w_->ShowChatPanel();
  w_->edNachricht->SetText("Hello");
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(w_->edNachricht->Widget(), &key);
  }
  EXPECT_EQ(peer.Line(), "$12Hello");
  EXPECT_FALSE(w_->pNachricht->Visible());
}

// What the sender types is what the receiver shows: the chat box and the sender cut a long text
// to the length shown, and the line always fits the receiver's bound.
TEST_F(NetworkGameTest, ALongChatArrivesWhole) {
  Peer peer;
  ASSERT_EQ(Host(peer), "$100");
  const std::string euro = "\xe2\x82\xac";
  std::string typed;
  for (int i = 0; i < 3000; ++i) typed += euro;
  w_->edNachricht->SetText(typed);
  w_->bMsgSendClick(nullptr);
  const std::string line = peer.Line();
  ASSERT_LE(line.size(), NetLineLimit);
  const TParsedLine parsed = ParseLine(line, true);
  ASSERT_EQ(parsed.Verdict, TLineVerdict::Item);
  EXPECT_EQ(ShownChatText(parsed.Item.ChatText), typed.substr(0, 3 * ChatShownLimit));
  EXPECT_EQ(parsed.Item.ChatText, ShownChatText(parsed.Item.ChatText)) << "the receiver shows all it gets";
  EXPECT_EQ(w_->edNachricht->MaxLength(), int(ChatShownLimit)) << "the box holds no more";
}

// A long chat in 2D: as many rows as it needs, within the board's width, each row cut between
// words where it can; the text shown as sent ("&" is no accelerator).
TEST_F(NetworkGameTest, ALongChatIn2DWrapsWithinTheBoard) {
  Use2D();
  Peer peer;
  ASSERT_EQ(Host(peer), "$100");
  std::string words;
  while (words.size() < ChatShownLimit - 8) words += "word & ";
  const std::string unbroken(ChatShownLimit, 'm');
  for (const std::string& text : {words, unbroken}) {
    SCOPED_TRACE(text);
    Arrive(peer, {"$12" + text});
    Drain();
    ASSERT_EQ(w_->LastNotice, ShownChatText(text));
    vcl::TLabel* notice = w_->lbNotice;
    EXPECT_GE(notice->Left(), w_->Brett2D->Left());
    EXPECT_LE(notice->Left() + notice->Width(), w_->Brett2D->Left() + w_->Brett2D->Width());
    // The rows, joined again, give the text (blanks between rows aside; "&" shown as one).
    std::string caption = notice->Caption(), joined;
    std::size_t rows = 1;
    for (std::size_t i = 0; i < caption.size(); ++i) {
      if (caption[i] == '\n') {
        ++rows;
        continue;
      }
      joined += caption[i];
      if (caption[i] == '&') ++i;
    }
    EXPECT_GE(rows, 2u) << caption;
    std::string expected = w_->LastNotice;
    std::erase(expected, ' ');
    std::erase(joined, ' ');
    EXPECT_EQ(joined, expected);
    vcl::TBitmap probe(1, 1);
    probe.Canvas()->Font()->Assign(*notice->Font());
    EXPECT_GE(notice->Height(), int(rows) * probe.Canvas()->TextHeight("Ag"));
    std::size_t start = 0;
    for (std::size_t end = 0; end <= caption.size(); ++end) {
      if (end < caption.size() && caption[end] != '\n') continue;
      std::string row = caption.substr(start, end - start);
      for (std::size_t at = row.find("&&"); at != std::string::npos; at = row.find("&&", at + 1)) row.erase(at, 1);
      EXPECT_LE(probe.Canvas()->TextWidth(row), w_->Brett2D->Width()) << row;
      start = end + 1;
    }
  }
  EXPECT_TRUE(boxes_.empty());
}

// The same long chat in 3D: the screen text's rows (one picture, its lines split at CR) each fit
// the 3D view in the screen text's font, and together they give the whole text.
TEST_F(NetworkGameTest, ALongChatIn3DWrapsWithinTheView) {
  ASSERT_TRUE(chess::Is3DMode() && chess::EngineReady());
  const korvane::test::HeldEngineClock held;  // a slow pass cannot fade the text first
  // The first frame on the held clock still counts the time since the frame before it, and a
  // new text takes the frames' average for its first fade step: that frame is drawn here.
  w_->MainLoopPass();
  Peer peer;
  ASSERT_EQ(Host(peer), "$100");
  std::string words;
  while (words.size() < ChatShownLimit - 8) words += "word & ";
  const std::string unbroken(ChatShownLimit, 'm');
  vcl::TBitmap probe(1, 1);
  vcl::TFont& font = *probe.Canvas()->Font();
  font.SetName(chess::GameTextFont);
  font.SetSize(20);
  font.SetStyle(vcl::TFontStyles{vcl::fsBold});
  for (const std::string& text : {words, unbroken}) {
    SCOPED_TRACE(text);
    w_->texts.clear();
    Arrive(peer, {"$12" + text});
    Drain();
    ASSERT_EQ(w_->texts.size(), 1u);
    EXPECT_EQ(w_->LastNotice, ShownChatText(text)) << "the probe reads the text as sent";
    const std::string shown = w_->texts[0];
    // The whole picture of the rows stands within the view, its first row where a one-row text stands.
    const int32_t index = chess::CurrentScreenText();
    ASSERT_GE(index, 0);
    auto* sprite = dynamic_cast<engine::TScreenText*>(engine::TheEngine->Sprites[std::size_t(index)]);
    ASSERT_NE(sprite, nullptr);
    float x = 0, y = 0;
    sprite->GetPosition(x, y);
    EXPECT_GE(y + sprite->AnchorOffset.y, 0) << "rows above the view";
    EXPECT_LE(y + sprite->AnchorOffset.y, 30) << "the first row below where one row stands";
    EXPECT_LE(y + sprite->AnchorOffset.y + sprite->BitmapHeight, w_->pOut->Height());
    std::vector<std::string> rows;
    for (std::size_t start = 0;;) {
      const std::size_t cr = shown.find('\r', start);
      rows.push_back(shown.substr(start, cr == std::string::npos ? cr : cr - start));
      if (cr == std::string::npos) break;
      start = cr + 1;
    }
    EXPECT_GE(rows.size(), 2u) << shown;
    std::string joined;
    for (const std::string& row : rows) {
      EXPECT_LE(probe.Canvas()->TextWidth(row), w_->pOut->Width()) << row;
      joined += row;
    }
    std::string expected = ShownChatText(text);
    std::erase(expected, ' ');
    std::erase(joined, ' ');
    EXPECT_EQ(joined, expected);
  }
  EXPECT_TRUE(boxes_.empty());
}

// Peer text as shown, in 3D screen text and in 2D alike: controls as blanks, no direction controls.
TEST_F(NetworkGameTest, PeerTextReadsAsItWasSent) {
  const std::string sent = "Hello \xe2\x80\xaegninrow\xe2\x80\xac ok\x1b[31m";
  const std::string shown = "Hello gninrow ok [31m";
  for (bool threeD : {true, false}) {
    SCOPED_TRACE(threeD ? "3D" : "2D");
    if (!threeD) Use2D();
    Peer peer;
    ASSERT_EQ(Host(peer), "$100");
    w_->texts.clear();
    Arrive(peer, {"$12" + sent});
    Drain();
    EXPECT_EQ(w_->LastNotice, shown);
    if (threeD) {
      EXPECT_EQ(w_->texts, std::vector<std::string>{shown});
    }
    peer.Close();
    ASSERT_TRUE(RunUntil([] { return !NetworkGame; }));
    w_->btNTStart->SetPressed(false);
    w_->btNTStartClick(nullptr);
  }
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
  const korvane::test::FastFrames frames;  // the moves walk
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
  EXPECT_EQ(peer.Line(), "$12Hi there");
  EXPECT_TRUE(w_->texts.empty());
  EXPECT_EQ(w_->edNachricht->Text(), "") << "ready for the next line";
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
  const korvane::test::FastFrames frames;  // the moves walk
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
  const korvane::test::FastFrames frames;  // the moves before each row
  struct Row {
    const char* what;
    std::vector<std::string> before;
    std::vector<std::string> lines;
    bool sampled = true;  // run under the sanitizers too; the others repeat a row's path
  };
  const std::vector<Row> rows = {
      {"a move on our turn", {}, {"85,65,0"}},
      {"our pawn moved by the peer", {"e2e4"}, {"32,42,0"}},
      {"our pawn on our turn", {}, {"35,55,0"}, false},  // refused as the first row is
      {"a move that leaves its own king in check", {"e2e4", "84,74,0", "f1b5"}, {"81,71,0"}},
      {"a pinned pawn", {"e2e4", "85,65,0", "d1h5"}, {"86,76,0"}, false},  // the check's path
      {"a promotion on a move that does not promote", {"e2e4"}, {"85,65,5", "85,65,-5", "85,65,-1"}},
      {"no piece there", {"e2e4"}, {"55,45,0", "44,34,0"}},
      {"the host's own codes", {"e2e4"}, {"$101", "$13"}},
      {"a move that is no move", {"e2e4"}, {"85,85,0", "91,91,0"}},
  };
  for (const Row& row : rows) {
    if (korvane::test::UnderSanitizers && !row.sampled) continue;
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
  const korvane::test::FastFrames frames;  // the moves walk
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
  const korvane::test::FastFrames frames;  // the peer's moves walk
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
    // Under the sanitizers the rook is left out: a chosen piece's path, which the knight takes.
    if (korvane::test::UnderSanitizers && row.piece == chess::Rook) continue;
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
  const korvane::test::FastFrames frames;  // the peer's moves walk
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

// A colour change and the peer's first move cross: the host's change, chosen with the options
// panel open or already on its way, meets the first move the peer made under the colours it had;
// at the joining side the host's change arrives after its own first move. Either way the move
// counts, the change does not (the host is told), and both sides go on with one game, each
// moving its own colour.
TEST_F(NetworkGameTest, AColourChangeTheFirstMoveOvertakesIsNotApplied) {
  const korvane::test::FastFrames frames;  // the moves walk
  enum class Cross { PanelOpen, OnTheWire, AtTheJoiningSide };
  const struct {
    const char* name;
    Cross cross;
  } rows[] = {
      {"the host's panel open", Cross::PanelOpen},
      {"the host's line on its way", Cross::OnTheWire},
      {"at the joining side", Cross::AtTheJoiningSide},
  };
  // A move by the player here, clicked on the 3D board; false when it was not taken.
  const auto moveHere = [this](int32_t from, int32_t to) {
    Click3D(from);
    Click3D(to);
    if (!chess::TurnDone && !chess::TurnBusy()) return false;
    return RunUntil([] { return !chess::TurnDone && !chess::TurnBusy(); });
  };
  const auto settled = [this](int moves) {
    return RunUntil([this, moves] { return Moves(*w_->Notation) == moves && !chess::TurnDone && !chess::TurnBusy(); });
  };
  // One case; a failure ends it, the next case still runs.
  const auto play = [&](const auto& row) {
    Listener listener;
    std::unique_ptr<Peer> peer = std::make_unique<Peer>();
    int8_t own = White;
    if (row.cross == Cross::AtTheJoiningSide) {
      Join(listener, peer);
      Arrive(*peer, {"$101"});  // the host plays Black
      Drain();
      ASSERT_TRUE(moveHere(35, 55)) << "1.e4 here";
      ASSERT_EQ(peer->Line(), "35,55,0");
      // The host's change to White, sent before 1.e4 reached it.
      Arrive(*peer, {"$100"});
      Drain();
      EXPECT_FALSE(Seen("Opponent chooses White"));
      EXPECT_EQ(w_->cbGameMode->ItemIndex(), 1) << "the list shows the colours of the game";
      Arrive(*peer, {"85,65,0"});
      ASSERT_TRUE(settled(2)) << "the host's 1...e5 was dropped";
    } else {
      own = Black;
      ASSERT_EQ(Host(*peer, 0), "$101");  // the peer plays White
      w_->bOptionenClick(nullptr);
      ASSERT_TRUE(w_->pOptionen->Visible());
      w_->cbGameMode->SetItemIndex(1);  // White for the host
      if (row.cross == Cross::OnTheWire) {
        w_->btOptionsCloseClick(nullptr);
        ASSERT_EQ(peer->Line(), "$100");
      }
      // 1.e4, made under the colours the peer had.
      Arrive(*peer, {"35,55,0"});
      ASSERT_TRUE(settled(1)) << "the peer's 1.e4 was dropped";
      if (row.cross == Cross::PanelOpen) w_->btOptionsCloseClick(nullptr);
      EXPECT_EQ(peer->Line(), "$101") << "the colours of the game, told again";
      EXPECT_EQ(w_->LastNotice, row.cross == Cross::PanelOpen ? ColoursKeptText : ColourChangeOvertakenText);
      EXPECT_EQ(w_->cbGameMode->ItemIndex(), 0) << "the list shows the colours of the game";
      EXPECT_TRUE(w_->Brett2D->Flipped()) << "Black at the bottom";
      ASSERT_FALSE(moveHere(36, 46)) << "White's 2.f3 taken at the host, who plays Black";
      ASSERT_TRUE(moveHere(85, 65)) << "1...e5 here";
      EXPECT_EQ(peer->Line(), "85,65,0");
    }
    EXPECT_TRUE(chess::IsHumanSide(own));
    EXPECT_FALSE(chess::IsHumanSide(int8_t(-own)));
    EXPECT_EQ(Moves(*w_->Notation), 2);
    EXPECT_EQ(chess::Board[55], chess::Pawn);
    EXPECT_EQ(chess::Board[65], -chess::Pawn);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    w_->texts.clear();
    w_->LastNotice.clear();
    play(row);
    // The game ends; the next case starts one of its own.
    if (w_->btNTStart->Pressed()) {
      NetLink->Close();
      w_->SetNetworkMode(false);
      w_->btNTStart->SetPressed(false);
      w_->btNTStartClick(nullptr);
    } else if (NetworkGame) {
      CloseClient();
      w_->btNTConnect->SetPressed(false);
      w_->SetNetworkMode(false);
    }
    ResetNetInbox();
    w_->btOptionsCloseClick(nullptr);
  }
}

// A game kept on the board (a network game that ended, or one played here) stays there and in
// the automatic save when the next connection ends before a move is played: it brought no game.
TEST_F(NetworkGameTest, AConnectionWithoutAMoveLeavesTheKeptGame) {
  const std::string autosave = SaveFolder() + "/autosave.sav";
  const auto savedMoves = [&autosave] {
    std::ifstream in(autosave, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TSavedGame saved;
    std::string problem;
    return DecodeSavedGame(bytes, saved, problem) ? saved.PGNText : "(" + problem + ")";
  };
  const auto settled = [this](int moves) {
    return RunUntil([this, moves] { return Moves(*w_->Notation) == moves && !chess::TurnDone && !chess::TurnBusy(); });
  };
  const auto expectKept = [&] {
    EXPECT_FALSE(NetworkGame);
    EXPECT_EQ(Moves(*w_->Notation), 3);
    EXPECT_EQ(chess::Board[46], chess::Knight);
    EXPECT_EQ(chess::Board[65], -chess::Pawn);
    EXPECT_EQ(chess::SideToMove, Black);
    EXPECT_NE(savedMoves().find("1.e4 e5 2.Nf3"), std::string::npos) << savedMoves();
  };
  const struct {
    const char* name;
    bool host;
  } rows[] = {{"joined, the host quits", false}, {"hosting, the peer leaves", true}};
  const auto play = [&](const auto& row) {
    std::filesystem::remove(autosave);
    Listener listener;
    std::unique_ptr<Peer> peer = std::make_unique<Peer>();
    if (row.host) {
      // The way: a peer plays 1.e4 e5 2.Nf3 against the host and leaves.
      ASSERT_EQ(Host(*peer, 0), "$101");
      Arrive(*peer, {"35,55,0"});
      ASSERT_TRUE(settled(1));
      Play({"e7e5"});
      ASSERT_EQ(peer->Line(), "85,65,0");
      Arrive(*peer, {"27,46,0"});
      ASSERT_TRUE(settled(3));
      peer->Close();
      ASSERT_TRUE(RunUntil([] { return !NetworkGame; }));
      ASSERT_TRUE(NetLink->Server.Active()) << "the host listens again";
    } else {
      chess::NewGame();
      Play({"e2e4", "e7e5", "g1f3"});
    }
    expectKept();
    // The next connection: the board turns to its new game while it lasts, then it ends with no
    // move played.
    Peer next;
    if (row.host) {
      ASSERT_TRUE(next.Connect(NetLink->Server.BoundPort()));
      ASSERT_TRUE(RunUntil([] { return NetworkGame; }));
      EXPECT_EQ(Moves(*w_->Notation), 0);
      next.Close();
    } else {
      Join(listener, peer);
      EXPECT_EQ(Moves(*w_->Notation), 0);
      Arrive(*peer, {"$13"});
    }
    ASSERT_TRUE(RunUntil([] { return !NetworkGame; }));
    for (int i = 0; i < 3; ++i) w_->MainLoopPass();
    expectKept();
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  };
  {
    const korvane::test::FastFrames frames;  // the moves walk
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      play(row);
    }
  }
  // The close saves the game on the board: the kept one.
  w_->btNTStart->SetPressed(false);
  w_->btNTStartClick(nullptr);
  QuitRequested = true;
  w_->Close();
  EXPECT_NE(savedMoves().find("1.e4 e5 2.Nf3"), std::string::npos) << savedMoves();
}

TEST_F(NetworkGameTest, GameChangingItemsWaitForTheAnimationAndTheHint) {
  const korvane::test::FastFrames frames;  // the hint's walk, the new game's figures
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
  // Two batches, each within the inbox's bound. Under the sanitizers a tenth: every line takes
  // the same path, and a batch still comes faster than the passes take it.
  const int batch = korvane::test::UnderSanitizers ? 25 : 250;
  std::vector<std::string> lines;
  for (int i = 0; i < batch; ++i) lines.push_back("$12line " + std::to_string(i));
  Arrive(peer, lines);
  Drain();
  lines.clear();
  for (int i = batch; i < 2 * batch; ++i) lines.push_back("$12line " + std::to_string(i));
  lines.push_back("$12" + std::string("\x1b[2J") + std::string(300, 'x'));
  Arrive(peer, lines);
  Drain();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(w_->LastNotice, " [2J" + std::string(196, 'x'));
  EXPECT_TRUE(w_->lbNotice->Visible());
  EXPECT_EQ(w_->lbNotice->Font()->Color(), vcl::TColor(0x0000FF00));
  if (w_->ImgBorderO->Top() >= w_->lbNotice->Height() + 8) {
    EXPECT_LE(w_->lbNotice->Top() + w_->lbNotice->Height(), w_->ImgBorderO->Top()) << "above the board";
  }
  // Gone after a while: the notice's timer runs for NoticeMs, and its time is stepped here.
  ASSERT_TRUE(w_->NoticeTimer->Enabled());
  EXPECT_EQ(w_->NoticeTimer->Interval(), unsigned(NoticeMs));
  w_->NoticeTimer->OnTimer(w_->NoticeTimer);
  EXPECT_FALSE(w_->lbNotice->Visible());
  EXPECT_FALSE(w_->NoticeTimer->Enabled());
}

// A chat flood while the peer plays on: the passes take it by time, not a line a pass; held here,
// the clock lets one pass take the flood up to the peer's move, showing only the last line.
TEST_F(NetworkGameTest, AChatFloodIsThroughInAPassAndTheMoveBehindItPlayed) {
  const korvane::test::FastFrames frames;  // the move walks
  Peer peer;
  ASSERT_EQ(Host(peer), "$100");
  Play({"e2e4"});
  ASSERT_EQ(peer.Line(), "35,55,0");
  // Under the sanitizers a tenth: every line takes the same path.
  const int flood = korvane::test::UnderSanitizers ? 25 : 250;
  std::vector<std::string> lines;
  for (int i = 0; i < flood; ++i) lines.push_back("$12line " + std::to_string(i));
  lines.push_back("85,65,0");
  w_->texts.clear();
  Arrive(peer, lines);
  const korvane::test::SteppedInboxClock held(0);
  w_->MainLoopPass();
  EXPECT_EQ(chess::Board[65], -chess::Pawn);
  EXPECT_EQ(w_->texts, std::vector<std::string>{"line " + std::to_string(flood - 1)});
  EXPECT_EQ(Queued(), 0u);
}

// A peer floods the host until it is cut off, then is gone. On a host whose passes are slow (the
// time of each is spent at every reading of its clock: one item a pass) the loss still shows
// within a few passes, and a player who joins next gets the colour line as soon.
TEST_F(NetworkGameTest, AFloodersEndShowsAtOnceAndTheNextPlayerGetsTheColours) {
  Peer flooder;
  ASSERT_EQ(Host(flooder), "$100");
  const korvane::test::SteppedInboxClock slow(NetInboxPassMs);
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += "$12line " + std::to_string(i) + "\r\n";
  flooder.Send(bytes);  // fails part-way: the host cuts the flooder off
  auto lastQueued = [](uint8_t state) {
    NetLock->Enter();
    const bool last = !NetInbox.empty() && NetInbox.back().State == state;
    NetLock->Leave();
    return last;
  };
  ASSERT_TRUE(korvane::test::WaitUntil([&] { return lastQueued(NetEnded); }));
  int passes = 0;
  while (NetworkGame && passes < 3) {
    w_->MainLoopPass();
    ++passes;
  }
  EXPECT_FALSE(NetworkGame) << "still playing after " << passes << " passes";
  EXPECT_EQ(w_->NetworkStatusText.rfind("Waiting for connection...\r", 0), 0u) << w_->NetworkStatusText;
  EXPECT_TRUE(Seen("Connection terminated"));

  Peer next;
  ASSERT_TRUE(next.Connect(NetLink->Server.BoundPort()));
  ASSERT_TRUE(korvane::test::WaitUntil([&] { return lastQueued(NetConnected); }))
      << "the host took the next player in";
  for (int i = 0; i < 3 && !NetworkGame; ++i) w_->MainLoopPass();
  EXPECT_TRUE(NetworkGame);
  EXPECT_EQ(next.Line(), "$100");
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

// The peer leaves while it is to move: by closing its end (a signal or the window's close of a
// joined program), by the host's quit line, or with a dropped (reset) connection. The game stays
// on the board for the players here: either colour moves on, on the 2D board by a drag and in 3D
// by the pick, captures too, and the position at the end is kept as the automatic save.
TEST_F(NetworkGameTest, APeerThatLeavesOnItsTurnLeavesTheGamePlayableHere) {
  const korvane::test::FastFrames frames;  // the moves walk
  enum class Leave { Closed, QuitLine, Dropped };
  const struct {
    Leave leave;
    bool weHost;
    bool board2D;
  } rows[] = {
      // 3D first: the 2D rows switch the view once.
      {Leave::Closed, true, false},  {Leave::QuitLine, false, false}, {Leave::Dropped, false, false},
      {Leave::Closed, false, true},  {Leave::QuitLine, false, true},  {Leave::Dropped, true, true},
  };
  const auto mb = [](const char* square) { return 21 + (square[0] - 'a') + 10 * (square[1] - '1'); };
  const std::string autosave = SaveFolder() + "/autosave.sav";
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << (row.leave == Leave::Closed     ? "closed"
                                        : row.leave == Leave::QuitLine ? "quit line"
                                                                       : "dropped")
                                    << (row.weHost ? ", we host" : ", we joined") << (row.board2D ? ", 2D" : ", 3D"));
    if (row.board2D && game3d::Mode3D) Use2D();
    std::filesystem::remove(autosave);
    const auto move = [&](const char* from, const char* to) {
      if (row.board2D) {
        Drag2D(from, to);
      } else {
        Click3D(mb(from));
        Click3D(mb(to));
      }
      ASSERT_TRUE(chess::TurnDone || chess::TurnBusy()) << from << to << " was not taken";
      ASSERT_TRUE(RunUntil([] { return !chess::TurnDone && !chess::TurnBusy(); }));
    };
    // We play White either way.
    Listener listener;
    std::unique_ptr<Peer> peer = std::make_unique<Peer>();
    if (row.weHost) {
      ASSERT_EQ(Host(*peer), "$100");
    } else {
      Join(listener, peer);
      Arrive(*peer, {"$101"});
      Drain();
    }
    move("e2", "e4");
    EXPECT_EQ(peer->Line(), "35,55,0");
    ASSERT_EQ(chess::SideToMove, Black);
    if (row.board2D) {
      EXPECT_FALSE(w_->Brett2D->Ziehenmoeglich()) << "the peer's turn";
    }

    switch (row.leave) {
      case Leave::Closed: peer->Close(); break;
      case Leave::QuitLine: ASSERT_TRUE(peer->Send("$13\r\n")); break;
      case Leave::Dropped: {
        const linger reset{1, 0};
        ::setsockopt(peer->fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        peer->Close();
        break;
      }
    }
    w_->LastNotice.clear();
    ASSERT_TRUE(RunUntil([] { return !NetworkGame; }));
    EXPECT_EQ(w_->LastNotice, "Connection terminated");
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    EXPECT_FALSE(chess::Players[0].IsComputer || chess::Players[1].IsComputer);
    if (row.board2D) {
      EXPECT_TRUE(w_->Brett2D->Ziehenmoeglich()) << "Black, here now, may move";
    }
    // The position at the end is kept.
    {
      std::ifstream in(autosave, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      TSavedGame saved;
      std::string problem;
      EXPECT_TRUE(DecodeSavedGame(bytes, saved, problem)) << autosave << ": " << problem;
      EXPECT_NE(saved.PGNText.find("1.e4 "), std::string::npos) << saved.PGNText;
      EXPECT_EQ(saved.SideToMove, Black);
    }

    // Black, White and Black again: a pawn's move and two captures.
    move("d7", "d5");
    EXPECT_EQ(chess::Board[std::size_t(mb("d5"))], -chess::Pawn);
    move("e4", "d5");
    EXPECT_EQ(chess::Board[std::size_t(mb("d5"))], chess::Pawn);
    move("d8", "d5");
    EXPECT_EQ(chess::Board[std::size_t(mb("d5"))], -chess::Queen);
    EXPECT_EQ(Moves(*w_->Notation), 4);
    EXPECT_EQ(chess::SideToMove, White);
    if (row.board2D) {
      EXPECT_TRUE(w_->Brett2D->Ziehenmoeglich());
    } else {
      ExpectFiguresMatchBoard();
    }
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  }
}

// Chat without a game shows here, centred on the 3D view's middle; a long line goes into rows
// within the view as the peer's lines do.
TEST_F(NetworkGameTest, ChatWithoutAGameShowsHereAtHalfTheViewsHeight) {
  vcl::TBitmap probe(1, 1);
  vcl::TFont& font = *probe.Canvas()->Font();
  font.SetName(chess::GameTextFont);
  font.SetSize(20);
  font.SetStyle(vcl::TFontStyles{vcl::fsBold});
  std::string words;
  while (words.size() < ChatShownLimit - 12) words += "localword ";
  for (const std::string& text : {std::string("Note to self"), words, std::string(ChatShownLimit, 'm')}) {
    SCOPED_TRACE(text);
    w_->texts.clear();
    w_->edNachricht->SetText(text);
    w_->ShowChatPanel();
    w_->bMsgSendClick(nullptr);
    ASSERT_EQ(w_->texts.size(), 1u);
    EXPECT_EQ(w_->LastNotice, ShownChatText(text)) << "the probe reads the text as sent";
    const int32_t shown = chess::CurrentScreenText();
    ASSERT_GE(shown, 0);
    auto* sprite = dynamic_cast<engine::TScreenText*>(engine::TheEngine->Sprites[std::size_t(shown)]);
    ASSERT_NE(sprite, nullptr);
    float x = 0, y = 0;
    sprite->GetPosition(x, y);
    EXPECT_EQ(int(y), w_->pOut->Height() / 2);
    EXPECT_GE(y + sprite->AnchorOffset.y, 0) << "rows above the view";
    EXPECT_LE(y + sprite->AnchorOffset.y + sprite->BitmapHeight, w_->pOut->Height());
    std::string joined;
    std::size_t rows = 0;
    for (std::size_t start = 0; start != std::string::npos;) {
      const std::size_t cr = w_->texts[0].find('\r', start);
      const std::string row = w_->texts[0].substr(start, cr == std::string::npos ? cr : cr - start);
      EXPECT_LE(probe.Canvas()->TextWidth(row), w_->pOut->Width()) << row;
      joined += row;
      ++rows;
      start = cr == std::string::npos ? cr : cr + 1;
    }
    EXPECT_EQ(rows > 1, probe.Canvas()->TextWidth(text) > w_->pOut->Width()) << w_->texts[0];
    std::string expected = text;
    std::erase(expected, ' ');
    std::erase(joined, ' ');
    EXPECT_EQ(joined, expected);
  }
}

// A line sent leaves the chat box empty, so the next line is not added to it, with or without a
// network game; a line not sent (the panel closed) stays for later.
TEST_F(NetworkGameTest, TheChatBoxIsEmptyAfterASend) {
  w_->ShowChatPanel();
  w_->edNachricht->SetText("kept for later");
  w_->bMsgCloseClick(nullptr);
  w_->ShowChatPanel();
  EXPECT_EQ(w_->edNachricht->Text(), "kept for later");
  w_->bMsgSendClick(nullptr);
  EXPECT_EQ(w_->texts, std::vector<std::string>{"kept for later"});
  EXPECT_EQ(w_->edNachricht->Text(), "");

  Peer peer;
  ASSERT_EQ(Host(peer), "$100");
  w_->ShowChatPanel();
  w_->edNachricht->SetText("to the peer");
  w_->bMsgSendClick(nullptr);
  EXPECT_EQ(peer.Line(), "$12to the peer");
  EXPECT_EQ(w_->edNachricht->Text(), "");
}

// The host's status names where a peer reaches it: the bound address when "NetBind" names one
// (also after a game ends and it listens again), every address of this computer otherwise.
TEST_F(NetworkGameTest, TheHostsStatusShowsTheAddressItListensOn) {
  std::string all = "Waiting for connection...\r";
  for (const std::string& a : net::LocalIPv4Addresses()) all += a + "\n";
  if (all.back() == '\n') all.pop_back();
  struct Row {
    const char* bind;
    std::string status;
  };
  for (const Row& row : {Row{"127.0.0.1", "Waiting for connection...\r127.0.0.1"}, Row{"", all}}) {
    SCOPED_TRACE(row.bind);
    NetBind = row.bind;
    NetPort = 0;
    w_->btNTStart->SetPressed(true);
    w_->btNTStartClick(nullptr);
    ASSERT_TRUE(NetLink->Server.Active());
    EXPECT_EQ(w_->NetworkStatusText, row.status);
    Peer peer;
    ASSERT_TRUE(peer.Connect(NetLink->Server.BoundPort()));
    ASSERT_TRUE(RunUntil([] { return NetworkGame; }));
    peer.Close();
    ASSERT_TRUE(RunUntil([] { return !NetworkGame; }));
    EXPECT_EQ(w_->NetworkStatusText, row.status);
    EXPECT_EQ(w_->lbNetworkgame->Caption(), row.status);
    w_->btNTStart->SetPressed(false);
    w_->btNTStartClick(nullptr);
  }
  NetBind.clear();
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
    bool pendingAtClick = false;
    ASSERT_TRUE(RunUntil([&] {
      ++passes;
      if (passes == 3) {
        pendingAtClick = boxes_.empty() && !NetworkGame;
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
    EXPECT_GT(passes, 3) << "the passes went on after the click";
    EXPECT_TRUE(pendingAtClick) << "three passes ran while the connect waited";
    EXPECT_GE(took, std::chrono::milliseconds(ConnectTimeoutMs - 500));
    EXPECT_FALSE(w_->btNTConnect->Pressed());
  }
}

TEST_F(NetworkGameTest, ASecondPeerIsRefusedAndTheGameGoesOn) {
  const korvane::test::FastFrames frames;  // the moves walk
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

// What a peer's text shows: a control a blank, words never run together; no direction control
// that would make it read otherwise than it was sent; at most ChatShownLimit characters, whole.
TEST(NetworkGameText, ShownChatTextKeepsWordsApartAndTheOrderAsSent) {
  struct Row {
    std::string in, out;
  };
  const Row rows[] = {
      {"plain", "plain"},
      {"a\tb\x7f" "c\x1b", "a b c "},
      {"\x1b[31mred", " [31mred"},
      {"caf\xc3\xa9\xc2\x85x", "caf\xc3\xa9 x"},  // NEL (U+0085) is a control
      {"Hello \xe2\x80\xaegninrow\xe2\x80\xac ok", "Hello gninrow ok"},  // U+202E ... U+202C
      {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xad" "a\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8" "b\xe2\x81\xa9", "ab"},
      {"\xe2\x80\x8f" "x\xe2\x80\xa9", "\xe2\x80\x8f" "x\xe2\x80\xa9"},  // RLM and the paragraph separator stay
      {std::string(250, 'y'), std::string(200, 'y')},
      {std::string(199, 'z') + "\xe2\x82\xac\xe2\x82\xac", std::string(199, 'z') + "\xe2\x82\xac"},
      {std::string(199, 'z') + "\xe2\x80\xae\xe2\x82\xac", std::string(199, 'z') + "\xe2\x82\xac"},
      {"a\xff" "b", "a\xef\xbf\xbd" "b"},  // no sound UTF-8: the replacement character
  };
  for (const Row& r : rows) EXPECT_EQ(ShownChatText(r.in), r.out) << r.in;
}

// Rows of at most 40 pixels with every character 10 wide: words kept whole where they fit.
TEST(NetworkGameText, WrapRowsBreaksBetweenWordsAndInsideWordsTooLong) {
  const auto measure = [](const std::string& row) {
    int characters = 0;
    for (char c : row) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return 10 * characters;
  };
  struct Row {
    std::string text;
    std::vector<std::string> rows;
  };
  const std::string euro = "\xe2\x82\xac";
  const Row rows[] = {
      {"", {}},
      {"ab", {"ab"}},
      {"ab cd ef", {"ab", "cd", "ef"}},
      {"a b c d e", {"a b", "c d", "e"}},
      {"abcdefghij", {"abcd", "efgh", "ij"}},
      {"ab cdefghij", {"ab", "cdef", "ghij"}},
      {"  ab    cd  ", {"ab", "cd"}},
      {euro + euro + euro + euro + euro, {euro + euro + euro + euro, euro}},
  };
  for (const Row& r : rows) EXPECT_EQ(WrapRows(r.text, 40, measure), r.rows) << r.text;
}

// The peer's move that leaves our side no move and no check ends the game here at its hand-over,
// as the computer's end would: the draw told, the result listed, the clocks standing.
TEST_F(NetworkGameTest, ThePeersStalematingMoveEndsTheGame) {
  const korvane::test::FastFrames frames;  // the peer's move walks
  Listener listener;
  std::unique_ptr<Peer> peer;
  Join(listener, peer);
  Arrive(*peer, {"$100"});  // the host plays White: we are Black
  Drain();
  chess::TZug zug;
  chess::TSchachbrett board{};
  Position("7k/8/6Q1/8/8/8/8/6K1 w - - 0 1", zug, board);
  w_->Notation->SetStartPosition(board, zug, 1);
  chess::SetPositionFromZug(board, zug);
  w_->RebuildPieces(true, true);
  chess::SetCurrentScreenText(-1);
  Arrive(*peer, {"77,86,0"});  // Qg6-f7
  Drain();
  ASSERT_TRUE(RunUntil([] { return !chess::TurnBusy(); }));
  ASSERT_EQ(chess::Board[86], chess::Queen);
  EXPECT_TRUE(chess::GameEnded) << "the turn read idle with the game going on";
  EXPECT_EQ(w_->Notation->Partie.Header.Result, "1/2-1/2");
  EXPECT_GE(chess::CurrentScreenText(), 0) << "no text told the draw";
  // Moved ten seconds back, as if that time had passed, neither clock takes it on.
  const chess::TDateTime white = chess::WhiteTime, black = chess::BlackTime;
  chess::WhiteClockStart -= 10.0 / 86400;
  chess::BlackClockStart -= 10.0 / 86400;
  for (int i = 0; i < 3; ++i) w_->MainLoopPass();
  EXPECT_EQ(chess::WhiteTime, white) << "White's clock runs on";
  EXPECT_EQ(chess::BlackTime, black) << "Black's clock runs on";
}

}  // namespace
}  // namespace korvane::app
