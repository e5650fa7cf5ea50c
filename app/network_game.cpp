#include "app/network_game.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "app/game_files.h"
#include "app/main_window_base.h"
#include "app/net_link.h"
#include "app/net_protocol.h"
#include "app/registry_settings.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/move_entry.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "chess/turn.h"
#include "platform/net/local_ips.h"
#include "platform/vcl/graphics.h"
#include "widgets/effect_button.h"
#include "widgets/labels.h"
#include "widgets/message_box.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::app {

using namespace korvane::widgets;

bool NetworkGame = false;
bool AwaitingHostColours = false;
int NetColours = -1;
int ColoursBeforeChange = -1;
bool OwnMoveSent = false;

namespace {

// Named apart from the chess colours White and Black, which the move rules below use.
constexpr vcl::TColor WhiteColour = 0x00FFFFFF;
constexpr vcl::TColor SilverColour = 0x00C0C0C0;

// Room kept free at either side of the 3D view beside a peer's text (its shadow included).
constexpr int PeerTextMargin = 8;

void BusyCursor() { vcl::Screen->SetCursor(chess::ThinkingCursor); }

// Why Create hosts nowhere, on a second line, as a failed save says it.
std::string HostingFailedMessage(const std::string& reason) { return "Game could not be hosted\n" + reason; }

// A "NetBind" that names no address, quoted as the file holds it (a long one cut short).
std::string NetBindRefused(const std::string& text) {
  constexpr std::size_t Shown = 60;
  std::string shown = text;
  if (shown.size() > Shown) {
    std::size_t cut = Shown;
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    shown = shown.substr(0, cut) + "...";
  }
  return "NetBind \"" + shown + "\" in the settings is not an IPv4 address of this computer (such as 127.0.0.1; "
         "empty or 0.0.0.0 for every address)";
}
void DefaultCursor() { vcl::Screen->SetCursor(vcl::crDefault); }

// A text for the 3D view's screen text: its rows (WrapRows) no wider than the view less the
// margins, measured in the screen text's own bold face, joined by CR (the screen text's line
// break), with the height of one row.
struct TScreenTextRows {
  std::string Joined;
  std::size_t Count = 0;
  int RowHeight = 0;
};

TScreenTextRows WrapScreenText(const std::string& text, const std::string& fontName, int32_t size, int viewWidth) {
  vcl::TBitmap probe(1, 1);
  vcl::TFont& font = *probe.Canvas()->Font();
  font.SetName(fontName);
  font.SetSize(size);
  font.SetStyle(vcl::TFontStyles{vcl::fsBold});
  const int width = std::max(1, viewWidth - 2 * PeerTextMargin);
  const std::vector<std::string> rows =
      WrapRows(text, width, [&probe](const std::string& r) { return probe.Canvas()->TextWidth(r); });
  TScreenTextRows out;
  for (const std::string& row : rows) {
    if (!out.Joined.empty()) out.Joined += '\r';
    out.Joined += row;
  }
  out.Count = rows.size();
  out.RowHeight = probe.Canvas()->TextHeight("Ag");
  return out;
}

}  // namespace

// ---- Rules for what the peer sends

bool MovePlayedInGame() {
  const bool listed = chess::Notation && chess::Notation->Root && chess::Notation->Root->First;
  return listed || chess::GameStarted || chess::TurnDone || chess::MoveUnderWay();
}

bool PeerMayMove() {
  return NetworkGame && !AwaitingHostColours && !chess::IsHumanSide(int8_t(chess::SideToMove)) && !chess::TurnDone &&
         !chess::SetupMode && !chess::GameEnded;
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

namespace {

// The code point at text[i] and its length in bytes; a byte that starts no sound sequence is
// U+FFFD, one byte long.
char32_t CodePointAt(std::string_view text, std::size_t i, std::size_t& length) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = byte(0);
  length = 1;
  if (lead < 0x80) return lead;
  const std::size_t n = (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > text.size()) return 0xFFFD;
  char32_t code = lead & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0xFFFD;
    code = (code << 6) | (byte(k) & 0x3F);
  }
  length = n;
  return code;
}

// C0 controls, DEL and the C1 controls.
bool IsControlCharacter(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

// The embeddings and overrides (U+202A..U+202E) and the isolates (U+2066..U+2069).
bool IsDirectionControl(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

}  // namespace

std::string ShownChatText(std::string_view text) {
  std::string out;
  std::size_t shown = 0;
  for (std::size_t i = 0; i < text.size() && shown < ChatShownLimit;) {
    std::size_t length = 0;
    const char32_t code = CodePointAt(text, i, length);
    const std::string_view character = text.substr(i, length);
    i += length;
    if (IsDirectionControl(code)) continue;
    if (IsControlCharacter(code))
      out += ' ';
    else if (code == 0xFFFD && length == 1)
      out += "\xEF\xBF\xBD";
    else
      out += character;
    ++shown;
  }
  return out;
}

std::vector<std::string> WrapRows(std::string_view text, int width,
                                  const std::function<int(const std::string&)>& measure) {
  std::vector<std::string> rows;
  // A row ends without blanks; it never begins with one.
  const auto end = [&rows](std::string row) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    if (!row.empty()) rows.push_back(std::move(row));
  };
  std::string row;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    CodePointAt(text, i, length);
    const std::string character(text.substr(i, length));
    if (row.empty() && character == " ") {
      i += length;
      continue;
    }
    if (!row.empty() && measure(row + character) > width) {
      // The word begun moves to the next row when the row holds an earlier word; the character is
      // then tried again there.
      const std::size_t blank = row.rfind(' ');
      if (character != " " && blank != std::string::npos) {
        end(row.substr(0, blank));
        row.erase(0, blank + 1);
      } else {
        end(row);
        row.clear();
      }
      continue;
    }
    row += character;
    i += length;
  }
  end(row);
  return rows;
}

void NoteOwnMoveSent() {
  OwnMoveSent = true;
  ColoursBeforeChange = -1;
  if (FMain) FMain->GameBeforeConnection.reset();
}

void InstallNetworkHooks() {
  chess::ShellHooks& h = chess::Shell;
  h.IsNetworkGame = [] { return NetworkGame; };
  // No colour of its own while the joining side waits for the host's: then neither side is human.
  // In a network game the colours in force, whatever the host's open options panel shows.
  h.GameModeIndex = [] {
    if (!FMain || AwaitingHostColours) return -1;
    return NetworkGame && NetColours >= 0 ? NetColours : FMain->cbGameMode->ItemIndex();
  };
  // A new game enables the colour choice; at the joining side of a network game it stays off.
  // Nothing of it has been sent yet, and no colour change waits for its first move.
  h.SetGameModeEnabled = [](bool enabled) {
    const bool joined = NetworkGame && !(NetLink && NetLink->Server.Active());
    if (FMain) FMain->cbGameMode->SetEnabled(enabled && !joined);
    if (enabled) {
      OwnMoveSent = false;
      ColoursBeforeChange = -1;
    }
  };
  h.OpponentIndex = [] { return FMain ? FMain->cbOptGegner->ItemIndex() : 0; };
  h.SendMove = [](const chess::TLastMove& move) { app::SendMove(move); };
}

// ---- The window's part

void TMainWindow::BuildNetworkControls() {
  edNachricht = new vcl::TEdit(this);
  edNachricht->SetParent(pNachricht);
  edNachricht->SetBounds(10, 36, 400, 24);
  edNachricht->SetMaxLength(int(ChatShownLimit));
  // Enter sends the line, as the Send button does.
  edNachricht->OnKeyDown = [this](TObject* s, vcl::Word& key, vcl::TShiftState) {
    if (key != vcl::VK_RETURN) return;
    key = 0;
    bMsgSendClick(s);
  };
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

  // The peer's texts in 2D: rows over the board, gone after a while.
  lbNotice = new vcl::TLabel(this);
  lbNotice->SetParent(p2D);
  lbNotice->SetName("lbNotice");
  lbNotice->SetTransparent(true);
  lbNotice->SetAutoSize(false);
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
  // A server bound to one address ("NetBind") is reached there only; this computer's addresses are
  // listed when it listens on all of them.
  const std::string bound = NetLink && NetLink->Server.Active() ? NetLink->Server.BoundAddress() : "";
  const std::vector<std::string> addresses =
      bound.empty() || bound == "0.0.0.0" ? net::LocalIPv4Addresses() : std::vector<std::string>{bound};
  for (const std::string& address : addresses) text += address + "\n";
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void TMainWindow::SetNetworkMode(bool on) {
  const bool ending = NetworkGame && !on;
  chess::Players[0].IsComputer = false;
  chess::Players[1].IsComputer = false;
  // A game that begins or ends: the colours of the next one are its host's line.
  if (NetworkGame != on) {
    NetColours = -1;
    ColoursBeforeChange = -1;
    OwnMoveSent = false;
  }
  NetworkGame = on;
  AwaitingHostColours = false;
  if (on) {
    if (KeptOpponent < 0) KeptOpponent = cbOptGegner->ItemIndex();
    cbOptGegner->SetItemIndex(0);
    // Only the host chooses the colours.
    if (!NetLink || !NetLink->Server.Active()) cbGameMode->SetEnabled(false);
  } else {
    cbGameMode->SetEnabled(true);
  }
  cbOptGegner->SetEnabled(!on);
  cbSchwierigkeit->SetEnabled(!on);
  NotationWanted = !on;
  FollowTurn();
  Notation->SetColor(on ? SilverColour : WhiteColour);
  if (ending) KeepEndedNetworkGame();
}

void TMainWindow::KeepEndedNetworkGame() {
  std::optional<TSavedGame> before = std::move(GameBeforeConnection);
  GameBeforeConnection.reset();
  // A turn under way is handed over to the players here by its own hand-over, which saves it.
  if (GameBusy() || chess::TurnDone) return;
  if (before && !MovePlayedInGame()) {
    // The connection brought no game: the one it replaced comes back as it stood, played here by
    // both sides as any ended network game. The automatic save still holds it.
    for (chess::TPlayer& p : before->Players) p.IsComputer = false;
    TLoadRules rules = GameLoadRules();
    rules.RenamePlayers = false;
    TakeOverGame(*before, rules);
    RefreshBoard2D();
  }
  // Both sides are played here now: the 2D board takes the side to move's pieces again, which the
  // hand-over to the peer had closed (3D picks by the same players).
  chess::SetBoard2DInput(!chess::GameEnded);
  // The position is kept as the hand-over keeps any other game's; one with no move played would
  // only overwrite the last save.
  if (chess::GameStarted && !chess::SetupMode && chess::UseAutoSave() && !chess::SaveGame(AutoSaveName, ""))
    chess::SetUseAutoSave(false);
}

int TMainWindow::StoredOpponent() const { return KeptOpponent >= 0 ? KeptOpponent : cbOptGegner->ItemIndex(); }

void TMainWindow::SendColourLine() {
  if (cbGameMode->ItemIndex() == 2) cbGameMode->SetItemIndex(1);
  NetColours = cbGameMode->ItemIndex();
  SendControl(NetCodeColour, NetColours == 0 ? "1" : "0");
}

void TMainWindow::CloseColourChoice() {
  if (!NetworkGame || NetColours < 0) return;
  const bool hosting = NetLink && NetLink->Server.Active();
  // Autoplay is not a colour: it counts as Black.
  const int chosen = cbGameMode->ItemIndex() == 2 ? 1 : cbGameMode->ItemIndex();
  if (hosting && chosen >= 0 && chosen != NetColours) {
    if (MovePlayedInGame()) {
      ShowPeerText(ColoursKeptText, 20, 30, WhiteColour);
    } else {
      ColoursBeforeChange = NetColours;
      NetColours = chosen;
    }
  }
  cbGameMode->SetItemIndex(NetColours);
  // The host tells the peer its colour at every close, changed or not.
  if (hosting) SendColourLine();
}

bool TMainWindow::TakeColoursTheFirstMoveWasMadeUnder() {
  if (ColoursBeforeChange < 0 || MovePlayedInGame() || !(NetLink && NetLink->Server.Active())) return false;
  // Under the colours before the change the peer played White when the list showed "White".
  const int8_t peerSide = ColoursBeforeChange == 0 ? chess::White : chess::Black;
  if (chess::SideToMove != peerSide) return false;
  NetColours = ColoursBeforeChange;
  ColoursBeforeChange = -1;
  // An open panel keeps the host's new choice; it is applied, or refused, at its close.
  if (!pOptionen->Visible()) cbGameMode->SetItemIndex(NetColours);
  FaceOwnSide(false);
  chess::SetBoard2DInput(chess::IsHumanSide(int8_t(chess::SideToMove)));
  // A peer that took the change goes back to the colours of the game.
  SendControl(NetCodeColour, NetColours == 0 ? "1" : "0");
  ShowPeerText(ColourChangeOvertakenText, 20, 30, WhiteColour);
  return true;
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
  std::string failure;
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
    // Text that names no address hosts nowhere: every address is only what an empty one (or
    // 0.0.0.0) asks for.
    const std::optional<std::string> address = NetBindAddress(NetBind);
    if (!address) {
      failure = NetBindRefused(NetBind);
    } else if (NetLink && NetLink->Host(NetPort, *address)) {
      SetNetworkStatus(ListeningStatus());
      // The server listens: nothing is busy any more.
      DefaultCursor();
      return;
    } else {
      failure = NetLink ? NetLink->Server.LastError() : "no network link";
    }
    std::fprintf(stderr, "korvane: hosting failed: %s\n", failure.c_str());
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
  // Said over the window that already shows the host off.
  if (!failure.empty()) vcl::MessageDlg(HostingFailedMessage(failure), vcl::mtError, vcl::mbOK);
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
  // The peer is told first (the connection closed), then the user, whose box may wait.
  const bool connected = NetLink && NetLink->Client.Connected();
  if (connected) CloseClient();
  SetNetworkStatus("Not started");
  SetNetworkMode(false);
  btNTConnect->SetPressed(false);
  chess::ResetDragAndWait();
  DefaultCursor();
  if (connected) ShowGameText("Connection terminated", 20, 30, WhiteColour);
}

void TMainWindow::bMsgSendClick(TObject*) {
  PlayClickSound();
  // The peer reads what is shown here: the same text, cut to the same length.
  const std::string text = ShownChatText(edNachricht->Text());
  if (NetworkGame) {
    SendControl(NetCodeChat, text);
  } else if (Scene3DShown()) {
    // In rows as the peer's lines are, the whole picture centred on the view's middle.
    ShowGameText(WrapScreenText(text, GameTextFontName(), 20, pOut->Width()).Joined, 20, pOut->Height() / 2,
                 WhiteColour, ChatHoldSeconds);
    LastNotice = text;
  } else {
    ShowGameText(text, 20, pOut->Height() / 2, WhiteColour, ChatHoldSeconds);
  }
  // The box is ready for the next line; a line not sent (the panel closed) stays in it.
  edNachricht->SetText("");
  pNachricht->SetVisible(false);
}

void TMainWindow::bMsgCloseClick(TObject*) {
  PlayClickSound();
  pNachricht->SetVisible(false);
}

void TMainWindow::ShowPeerText(const std::string& Text, int32_t Size, int32_t Top, vcl::TColor Colour,
                               int32_t Duration) {
  if (Scene3DShown()) {
    // The screen text is one picture of its lines (split at CR), centred on the 3D view: a long
    // text goes into rows no wider than the view.
    const TScreenTextRows rows = WrapScreenText(Text, GameTextFontName(), Size, pOut->Width());
    const int32_t index = ShowGameText(rows.Joined, Size, Top, Colour, Duration);
    // The picture is centred on Top: rows above the first would leave the view. Its first row
    // stands where a one-row text stands, the others under it.
    if (rows.Count > 1 && index >= 0) PlaceGameTextTop(index, std::max(0, Top - rows.RowHeight / 2));
    LastNotice = Text;
    return;
  }
  ShowNotice(Text, Size, Colour);
}

void TMainWindow::ShowNotice(const std::string& Text, int32_t Size, vcl::TColor Colour) {
  LastNotice = Text;
  lbNotice->Font()->SetSize(Size);
  lbNotice->Font()->SetColor(Colour);
  // As many rows as the text needs, each as wide as the board at most, above the board's top
  // frame where there is room. A label would take "&" for an accelerator prefix: it is doubled.
  vcl::TBitmap probe(1, 1);
  vcl::TCanvas& canvas = *probe.Canvas();
  canvas.Font()->Assign(*lbNotice->Font());
  const int width = std::max(1, Brett2D->Width());
  const std::vector<std::string> rows =
      WrapRows(Text, width, [&canvas](const std::string& row) { return canvas.TextWidth(row); });
  std::string caption;
  for (const std::string& row : rows) {
    if (!caption.empty()) caption += '\n';
    for (char c : row) {
      caption += c;
      if (c == '&') caption += '&';
    }
  }
  const int height = int(std::max<std::size_t>(1, rows.size())) * canvas.TextHeight("Ag") + 4;
  lbNotice->SetCaption(caption);
  lbNotice->SetBounds(Brett2D->Left(), std::max(0, ImgBorderO->Top() - height - 8), width, height);
  lbNotice->SetVisible(true);
  lbNotice->BringToFront();
  NoticeTimer->SetEnabled(false);
  NoticeTimer->SetEnabled(true);
}

}  // namespace korvane::app
