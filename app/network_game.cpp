#include "app/network_game.h"

#include <cstdio>

#include "app/main_window_base.h"
#include "app/net_link.h"
#include "app/net_protocol.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "platform/net/local_ips.h"
#include "widgets/effect_button.h"
#include "widgets/labels.h"
#include "widgets/message_box.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::app {

using namespace korvane::widgets;

bool NetworkGame = false;

namespace {

// Named apart from the chess colours White and Black, which the move rules below use.
constexpr vcl::TColor WhiteColour = 0x00FFFFFF;
constexpr vcl::TColor SilverColour = 0x00C0C0C0;

void BusyCursor() { vcl::Screen->SetCursor(chess::ThinkingCursor); }
void DefaultCursor() { vcl::Screen->SetCursor(vcl::crDefault); }

}  // namespace

// ---- Rules for what the peer sends

bool PeerMayMove() {
  return NetworkGame && !chess::IsHumanSide(int8_t(chess::SideToMove)) && !chess::TurnDone && !chess::SetupMode &&
         !chess::GameEnded;
}

std::optional<int16_t> PeerMovePromotion(int32_t from, int32_t to, int16_t promotion) {
  using namespace chess;
  if (from < 21 || from > 98 || to < 21 || to > 98) return std::nullopt;
  const int32_t side = SideToMove < 0 ? chess::Black : chess::White;
  const int32_t piece = Board[std::size_t(from)];
  if (piece == 0 || piece == Border || (piece > 0 ? chess::White : chess::Black) != side) return std::nullopt;
  const bool promoting = (piece == Pawn && to >= 91) || (piece == -Pawn && to < 31);
  int16_t promo = 0;
  if (promoting) {
    // 0 is what a sender whose dialog closed without a choice sends: a queen.
    if (promotion == 0)
      promo = int16_t(side * Queen);
    else if (promotion * side >= Rook && promotion * side <= Queen)
      promo = promotion;
    else
      return std::nullopt;
  } else if (promotion != 0) {
    return std::nullopt;
  }
  // Among the generated moves of the side to move, and not leaving its king attacked.
  GenerateMoves(1);
  for (int32_t i = PlyMoveStart[std::size_t(Ply)]; i < PlyMoveStart[std::size_t(Ply) + 1]; ++i) {
    const TMoveStackEntry& e = MoveStack[std::size_t(i)];
    if (e.From != from || e.To != to) continue;
    TZug z;
    z.SideToMove = int8_t(side);
    z.From = uint8_t(from);
    z.To = uint8_t(to);
    z.CastlingKind = e.Castling;
    // The generator already asked the game's own castling rule; the test adds the safe path.
    z.CastlingRights = WhiteKingSide | WhiteQueenSide | BlackKingSide | BlackQueenSide;
    z.EnPassantTaken = e.Captured != 0 && e.EnPassant != 0 ? uint8_t(e.EnPassant) : 0;
    return IsLegalMoveOn(Board, z) ? std::optional<int16_t>(promo) : std::nullopt;
  }
  return std::nullopt;
}

std::string ShownChatText(std::string_view text) {
  std::string out;
  std::size_t shown = 0;
  for (std::size_t i = 0; i < text.size() && shown < ChatShownLimit;) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
    if (i + length > text.size()) length = text.size() - i;
    const std::string_view character = text.substr(i, length);
    i += length;
    // C0 controls, DEL and the C1 controls (U+0080 to U+009F).
    const bool control = lead < 0x20 || lead == 0x7F ||
                         (length == 2 && lead == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0);
    if (control) continue;
    out += character;
    ++shown;
  }
  return out;
}

void InstallNetworkHooks() {
  chess::ShellHooks& h = chess::Shell;
  h.IsNetworkGame = [] { return NetworkGame; };
  h.GameModeIndex = [] { return FMain ? FMain->cbGameMode->ItemIndex() : -1; };
  // A new game enables the colour choice; at the joining side of a network game it stays off.
  h.SetGameModeEnabled = [](bool enabled) {
    const bool joined = NetworkGame && !(NetLink && NetLink->Server.Active());
    if (FMain) FMain->cbGameMode->SetEnabled(enabled && !joined);
  };
  h.OpponentIndex = [] { return FMain ? FMain->cbOptGegner->ItemIndex() : 0; };
  h.SendMove = [](const chess::TLastMove& move) { app::SendMove(move); };
}

// ---- The window's part

void TMainWindow::BuildNetworkControls() {
  edNachricht = new vcl::TEdit(this);
  edNachricht->SetParent(pNachricht);
  edNachricht->SetBounds(10, 36, 400, 24);
  bMsgSend = new TSkn3DEffectButton(this);
  bMsgSend->SetParent(pNachricht);
  bMsgSend->SetBounds(10, 72, 120, 34);
  bMsgSend->SetCaption("Send");
  bMsgClose = new TSkn3DEffectButton(this);
  bMsgClose->SetParent(pNachricht);
  bMsgClose->SetBounds(140, 72, 120, 34);
  bMsgClose->SetCaption("Close");
  bMsgSend->OnClick = [this](TObject* s) { bMsgSendClick(s); };
  bMsgClose->OnClick = [this](TObject* s) { bMsgCloseClick(s); };
  edNachricht->SetName("edNachricht");
  bMsgSend->SetName("bMsgSend");
  bMsgClose->SetName("bMsgClose");

  // The peer's texts in 2D: one line over the board, gone after a while.
  lbNotice = new vcl::TLabel(this);
  lbNotice->SetParent(p2D);
  lbNotice->SetName("lbNotice");
  lbNotice->SetTransparent(true);
  lbNotice->SetAlignment(vcl::taCenter);
  lbNotice->Font()->SetName("Times New Roman");
  lbNotice->Font()->SetStyle(vcl::TFontStyles{vcl::fsBold});
  lbNotice->SetVisible(false);
  NoticeTimer = new vcl::TTimer(this);
  NoticeTimer->SetEnabled(false);
  NoticeTimer->SetInterval(NoticeMs);
  NoticeTimer->OnTimer = [this](TObject*) {
    NoticeTimer->SetEnabled(false);
    lbNotice->SetVisible(false);
  };

  btNTStart->OnClick = [this](TObject* s) { btNTStartClick(s); };
  btNTConnect->OnClick = [this](TObject* s) { btNTConnectClick(s); };
}

void TMainWindow::SetNetworkStatus(const std::string& text) {
  NetworkStatusText = text;
  lbNetworkgame->SetCaption(text);
}

std::string TMainWindow::ListeningStatus() {
  std::string text = "Waiting for connection...\r";
  for (const std::string& address : net::LocalIPv4Addresses()) text += address + "\n";
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void TMainWindow::SetNetworkMode(bool on) {
  chess::Players[0].IsComputer = false;
  chess::Players[1].IsComputer = false;
  NetworkGame = on;
  if (on) {
    cbOptGegner->SetItemIndex(0);
    // Only the host chooses the colours.
    if (!NetLink || !NetLink->Server.Active()) cbGameMode->SetEnabled(false);
  } else {
    cbGameMode->SetEnabled(true);
  }
  cbOptGegner->SetEnabled(!on);
  cbSchwierigkeit->SetEnabled(!on);
  Notation->SetEnabled(!on);
  Notation->SetColor(on ? SilverColour : WhiteColour);
}

void TMainWindow::SendColourLine() {
  if (cbGameMode->ItemIndex() == 2) cbGameMode->SetItemIndex(1);
  SendControl(NetCodeColour, cbGameMode->ItemIndex() == 0 ? "1" : "0");
}

bool TMainWindow::ConfirmEndNetworkGame() {
  MsgBoxDlg->SetCaptionTitle("End active game?");
  MsgBoxDlg->ButtonTitles()->Clear();
  MsgBoxDlg->ButtonTitles()->Add("Yes");
  MsgBoxDlg->ButtonTitles()->Add("No");
  return MsgBoxDlg->MessageDlg("Quit active networkgame?", vcl::mtConfirmation, vcl::mbYes | vcl::mbNo, 0) ==
         vcl::mrYes;
}

bool TMainWindow::EndNetworkGameForLoad() {
  if (!NetworkGame) return true;
  if (!ConfirmEndNetworkGame()) return false;
  if (btNTConnect->Pressed()) {
    if (NetLink && NetLink->Client.Connected()) CloseClient();
    btNTConnect->SetPressed(false);
    SetNetworkStatus("Not started");
  }
  if (btNTStart->Pressed()) {
    // The peer is told, as when hosting is switched off.
    SendControl(NetCodeQuit, "");
    if (NetLink) NetLink->StopHosting();
    btNTStart->SetPressed(false);
    SetNetworkStatus("Not started");
  }
  SetNetworkMode(false);
  return true;
}

void TMainWindow::btNTStartClick(TObject*) {
  PlayClickSound();
  BusyCursor();
  if (btNTStart->Pressed()) {
    if (NetworkGame) {
      vcl::MessageDlg("Please close the current network game first", vcl::mtInformation, vcl::mbOK);
      DefaultCursor();
      btNTStart->SetPressed(false);
      return;
    }
    if (btNTConnect->Pressed()) btNTConnect->SetPressed(false);
    Connecting = false;
    CloseClient();
    SetNetworkStatus("Waiting for connection...");
    SetNetworkMode(false);
    if (NetLink && NetLink->Host(NetPort, NetBind)) {
      SetNetworkStatus(ListeningStatus());
      // The server listens: nothing is busy any more.
      DefaultCursor();
      return;
    }
    std::fprintf(stderr, "korvane: hosting failed: %s\n", NetLink ? NetLink->Server.LastError().c_str() : "no link");
    btNTStart->SetPressed(false);
  } else if (NetworkGame && !ConfirmEndNetworkGame()) {
    btNTStart->SetPressed(true);
    DefaultCursor();
    return;
  }
  SetNetworkMode(false);
  SetNetworkStatus("Not started");
  chess::ResetDragAndWait();
  SendControl(NetCodeQuit, "");
  if (NetLink) NetLink->StopHosting();
  DefaultCursor();
}

void TMainWindow::btNTConnectClick(TObject*) {
  PlayClickSound();
  if (Connecting) {
    // The connect is under way: the button stays down until its result.
    btNTConnect->SetPressed(true);
    return;
  }
  BusyCursor();
  if (btNTConnect->Pressed()) {
    if (NetworkGame || edIPAdresse->Text().empty()) {
      vcl::MessageDlg(NetworkGame ? "Please close the current network game first" : "Please enter host adress",
                      vcl::mtInformation, vcl::mbOK);
      DefaultCursor();
      btNTConnect->SetPressed(false);
      return;
    }
    if (btNTStart->Pressed()) btNTStart->SetPressed(false);
    if (NetLink) NetLink->StopHosting();
    SetNetworkStatus("Waiting for connection...");
    SetNetworkMode(false);
    if (!NetLink) {
      SetNetworkStatus("Not started");
      btNTConnect->SetPressed(false);
      DefaultCursor();
      return;
    }
    // The result comes through the inbox (NetConnectionChanged); the window goes on meanwhile.
    Connecting = true;
    NetLink->Client.ConnectTimeoutMs = ConnectTimeoutMs;
    NetLink->Join(edIPAdresse->Text(), NetPort);
    return;
  }
  if (NetworkGame && !ConfirmEndNetworkGame()) {
    btNTConnect->SetPressed(true);
    DefaultCursor();
    return;
  }
  if (NetLink && NetLink->Client.Connected()) {
    ShowGameText("Connection terminated", 20, 30, WhiteColour);
    CloseClient();
  }
  SetNetworkStatus("Not started");
  SetNetworkMode(false);
  btNTConnect->SetPressed(false);
  chess::ResetDragAndWait();
  DefaultCursor();
}

void TMainWindow::bMsgSendClick(TObject*) {
  PlayClickSound();
  if (NetworkGame)
    SendControl(NetCodeChat, edNachricht->Text());
  else
    ShowGameText(ShownChatText(edNachricht->Text()), 20, pOut->Height() / 2, WhiteColour);
  pNachricht->SetVisible(false);
}

void TMainWindow::bMsgCloseClick(TObject*) {
  PlayClickSound();
  pNachricht->SetVisible(false);
}

void TMainWindow::ShowPeerText(const std::string& Text, int32_t Size, int32_t Top, vcl::TColor Colour) {
  if (chess::Is3DMode() && chess::EngineReady()) {
    ShowGameText(Text, Size, Top, Colour);
    return;
  }
  ShowNotice(Text, Size, Colour);
}

void TMainWindow::ShowNotice(const std::string& Text, int32_t Size, vcl::TColor Colour) {
  LastNotice = Text;
  lbNotice->Font()->SetSize(Size);
  lbNotice->Font()->SetColor(Colour);
  lbNotice->SetCaption(Text);
  // Across the panel, above the board's top frame where there is room.
  const int height = Size * 2;
  lbNotice->SetBounds(0, std::max(0, ImgBorderO->Top() - height - 8), p2D->Width(), height);
  lbNotice->SetVisible(true);
  lbNotice->BringToFront();
  NoticeTimer->SetEnabled(false);
  NoticeTimer->SetEnabled(true);
}

}  // namespace korvane::app
