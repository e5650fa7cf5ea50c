// The file panel's PGN side: the game list with its column header and hint line, switching the
// panel between saved games and PGN files, opening a listed PGN file, drawing the game rows and
// importing the game the user double-clicks.
#include "app/pgn_import.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/game_files.h"
#include "app/main_window_base.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/fen.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/notation.h"
#include "chess/pgn_list.h"
#include "chess/think.h"
#include "platform/settings/paths.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/header_control.h"
#include "widgets/effect_button.h"
#include "widgets/panels.h"

namespace korvane::app {

std::string PGNCollectionFolder() { return settings::ProgramFile("PGN"); }

std::array<std::string, 5> GameRowTexts(const chess::TEventData& game, int32_t gameIndex) {
  std::array<std::string, 5> texts;
  char number[16];
  std::snprintf(number, sizeof number, "%6d", int(gameIndex) + 1);
  texts[0] = number;
  texts[1] = game.White + " - " + game.Black;
  for (const std::string* part : {&game.Event, &game.Site}) {
    if (part->empty() || *part == "?") continue;
    if (!texts[2].empty()) texts[2] += ", ";
    texts[2] += *part;
  }
  if (game.Year != 0) texts[3] = std::to_string(game.Year);
  texts[4] = game.Result;
  return texts;
}

void DrawGameRow(vcl::TCanvas& canvas, const vcl::THeaderControl& header, const vcl::TRect& rect,
                 const chess::TEventData& game, int32_t gameIndex) {
  canvas.FillRect(rect);
  const std::array<std::string, 5> texts = GameRowTexts(game, gameIndex);
  vcl::TFont* font = canvas.Font();
  const vcl::TFontStyles plain = font->Style();
  const int columns = std::min<int>(int(texts.size()), header.Sections()->Count());
  for (int k = 0; k < columns; ++k) {
    const vcl::THeaderSection* section = header.Sections()->Items(k);
    const int left = section->Left() + (k == 0 ? 5 : 0);
    const int right = section->Right() - 2 * (k + 1);
    vcl::TFontStyles style = plain;
    if (k == 1 || k == 4) style << vcl::fsBold;
    font->SetStyle(style);
    if (right > left) canvas.TextRect(vcl::TRect(left, rect.Top, right, rect.Bottom), left, rect.Top, texts[std::size_t(k)]);
  }
  font->SetStyle(plain);
}

// Below the mode switch, where the list of files stands: the column header, the game list and,
// under them, the hint line (Panel1). All hidden until a PGN file is opened.
void TMainWindow::BuildPGNList() {
  const vcl::TRect files = lbFiles->BoundsRect();
  HeaderControl = new vcl::THeaderControl(this);
  HeaderControl->SetName("HeaderControl");
  HeaderControl->SetParent(pFile);
  HeaderControl->SetBounds(files.Left, files.Top, files.Width(), 20);
  for (std::size_t k = 0; k < PGNColumnCaptions.size(); ++k) {
    vcl::THeaderSection* section = HeaderControl->Sections()->Add();
    section->SetWidth(PGNColumnWidths[k]);
    section->SetText(PGNColumnCaptions[k]);
  }
  HeaderControl->SetVisible(false);

  PGN = new chess::TPGN(this);
  PGN->SetName("PGN");
  PGN->SetParent(pFile);
  PGN->SetBounds(files.Left, files.Top + 20, files.Width(), files.Height() - 20);
  PGN->SetItemHeight(PGNRowHeight);
  // A point smaller than the panel's text, so that a drawn game's "1/2-1/2" fits its column.
  PGN->Font()->SetSize(7);
  PGN->SetVisible(false);
  // A listed file that has gone meanwhile is never created by opening it.
  PGN->BeforeCreatePGNFile = [](TObject*, const std::string&, bool& create) { create = false; };
  PGN->OnPGNDrawItem = [this](vcl::TWinControl* c, int32_t i, vcl::TRect r, const chess::TEventData& h, int32_t g) {
    PGNPGNDrawItem(c, i, r, h, g);
  };
  PGN->OnPGNDblClick = [this](TObject* s, const std::string& text, int32_t id) { PGNPGNDblClick(s, text, id); };

  Panel1->SetCaption(PGNHintText);
  btPGN->OnClick = [this](TObject* s) { btPGNClick(s); };
}

void TMainWindow::btPGNClick(TObject*) {
  lbFiles->SetVisible(true);
  // The import button comes back with the list of files (opening a file hid it).
  btLoad->SetVisible(true);
  ShowGameFiles(btPGN->Pressed() ? "pgn" : "sav");
  HeaderControl->SetVisible(false);
  Panel1->SetVisible(false);
  PGN->SetVisible(false);
}

bool TMainWindow::OpenListedPGNFile() {
  if (PGN->Visible()) return false;
  const int i = lbFiles->ItemIndex();
  if (i < 0 || std::size_t(i) >= FileList.size()) return false;
  const TFileInfo& entry = FileList[std::size_t(i)];
  const std::string path = (entry.Folder.empty() ? SaveFolder() : entry.Folder) + "/" + entry.Name;
  // The file is indexed anew each time: it may have changed since it was last opened. A file
  // the game list cannot read (not PGN, gone, unreadable) keeps the list of files; the game list
  // says nothing itself. A read error after some games shows those.
  PGN->OpenPGNFile("");
  if (!PGN->OpenPGNFile(path) && (PGN->FileName() != path || PGN->GameCount() == 0)) {
    chess::ShowMessageBox("\"" + entry.Name + "\" cannot be read as a PGN file.", chess::TMessageKind::Error);
    return false;
  }
  lbFiles->SetVisible(false);
  HeaderControl->SetVisible(true);
  Panel1->SetVisible(true);
  PGN->SetVisible(true);
  btLoad->SetVisible(false);
  if (PGN->Count() > 0 && PGN->ItemIndex() < 0) PGN->SetItemIndex(0);
  return true;
}

void TMainWindow::PGNPGNDrawItem(vcl::TWinControl* Control, int32_t, vcl::TRect Rect, const chess::TEventData& GameHeader,
                                 int32_t GameIndex) {
  auto* list = dynamic_cast<vcl::TCustomListBox*>(Control);
  if (!list) return;
  DrawGameRow(*list->Canvas(), *HeaderControl, Rect, GameHeader, GameIndex);
}

void TMainWindow::PGNPGNDblClick(TObject*, const std::string& PGNGame, int32_t) {
  // The move list takes the game and shows its start; its move change brings the game, the 2D
  // board and the figures along. A game of which nothing can be read (its start refused) leaves
  // the game shown, set-up and the panel as they were. A game broken later keeps its moves up to
  // the fault. Either error is the move list's own message. The game shown is not replaced
  // under a search or a walk.
  if (RefuseWhileBusy()) return;
  const int32_t read = Notation->LoadPGN(PGNGame);
  // Said once the game shown stands whole (the main loop runs under the box).
  const auto tellError = [this, read] {
    if (read != 0 && !Notation->OnError)
      chess::ShowMessageBox(chess::PGNMessage(4, Notation->English()), chess::TMessageKind::Error);
  };
  if (read == -2) {
    tellError();
    return;
  }
  chess::ReleaseSetPosButton();
  chess::ShowSetupPanel(false);
  chess::ResetSetupMode();
  chess::SetupMode = false;
  LeaveSetupMode();
  // A hand-over left pending by the game before would act on the imported one.
  chess::DropHandOver();
  // Not started, and both clocks at zero: the time of the game before is not the imported one's.
  chess::StartFreshGame();
  // Ended at its start when the side to move there has no move; else the 2D board takes the
  // player's move (the game before may have ended).
  if (!JudgeGamePosition()) Brett2D->SetZiehenmoeglich(!chess::Players[std::size_t(chess::PlayerToMove)].IsComputer);
  CloseFilePanel();
  tellError();
}

}  // namespace korvane::app
