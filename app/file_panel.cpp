// The file panel: the list of saved games with their comments, and the commands that load, save
// and delete them. The panel also switches to PGN files (pgn_import.cpp).
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "app/game_files.h"
#include "app/main_window_base.h"
#include "chess/board.h"
#include "chess/hooks.h"
#include "chess/pgn_list.h"
#include "chess/think.h"
#include "platform/vcl/header_control.h"
#include "platform/vcl/sysutils.h"
#include "widgets/effect_button.h"
#include "widgets/labels.h"
#include "widgets/message_box.h"
#include "widgets/panels.h"

namespace korvane::app {

using namespace korvane::widgets;

namespace {

constexpr int FilePanelWidth = 500;
constexpr int FilePanelHeight = 400;
constexpr int ButtonWidth = 135;
constexpr int ButtonHeight = 40;
// Why a game that has already gone could not be deleted.
constexpr const char* GoneReason = "it is no longer in the folder of saved games";
// "Game saved!" is drawn in this light blue.
constexpr vcl::TColor SavedTextColour = 0x00FFC0C0;

TSkn3DEffectButton* PanelButton(vcl::TComponent* owner, vcl::TWinControl* parent, const char* name, int left, int top,
                                const std::string& caption) {
  auto* b = new TSkn3DEffectButton(owner);
  b->SetName(name);
  b->SetParent(parent);
  b->SetBounds(left, top, ButtonWidth, ButtonHeight);
  b->SetCaption(caption);
  return b;
}

TSknLabel* PanelLabel(vcl::TComponent* owner, vcl::TWinControl* parent, int left, int top) {
  auto* l = new TSknLabel(owner);
  l->SetParent(parent);
  l->SetBounds(left, top, 70, 18);
  return l;
}

vcl::TEdit* PanelEdit(vcl::TComponent* owner, vcl::TWinControl* parent, const char* name, int left, int top) {
  auto* e = new vcl::TEdit(owner);
  e->SetName(name);
  e->SetParent(parent);
  e->SetBounds(left, top, FilePanelWidth - left - 10, 22);
  return e;
}

// A question with "Yes" and "No"; 6 Yes, 7 No.
int AskYesNo(TSknMessageBoxDlg* box, const std::string& caption, const std::string& text) {
  box->SetCaptionTitle(caption);
  box->ButtonTitles()->Clear();
  box->ButtonTitles()->Add("Yes");
  box->ButtonTitles()->Add("No");
  return box->MessageDlg(text, vcl::mtConfirmation, vcl::mbYes | vcl::mbNo, 0);
}

// Anything of that name in the folder, a link included (which a save would replace).
bool ExistsInFolder(const std::string& fileName) {
  struct stat st{};
  return ::lstat((SaveFolder() + "/" + fileName).c_str(), &st) == 0;
}

}  // namespace

// Top to bottom: the mode switch and the close button, the list (or, in PGN mode, the game list
// with its hint line), the name and comment of a game to save, and the three commands.
void TMainWindow::BuildFilePanel() {
  pFile = new TSknPanelFill(this);
  pFile->SetParent(this);
  pFile->SetBounds(40, 40, FilePanelWidth, FilePanelHeight);
  pFile->SetVisible(false);

  btPGN = PanelButton(this, pFile, "btPGN", 10, 10, "PGN files");
  btPGN->SetGroupIndex(10);
  btPGN->SetAllowAllUp(true);
  btFileClose = PanelButton(this, pFile, "btFileClose", FilePanelWidth - 10 - ButtonWidth, 10, "Close");

  lbFiles = new vcl::TListBox(this);
  lbFiles->SetName("lbFiles");
  lbFiles->SetParent(pFile);
  lbFiles->SetBounds(10, 60, FilePanelWidth - 20, 212);
  Panel1 = new vcl::TPanel(this);
  Panel1->SetParent(pFile);
  Panel1->SetBounds(10, 276, FilePanelWidth - 20, 22);
  Panel1->SetVisible(false);

  Label1 = PanelLabel(this, pFile, 10, 284);
  Edit1 = PanelEdit(this, pFile, "Edit1", 90, 282);
  Label3 = PanelLabel(this, pFile, 10, 314);
  Edit2 = PanelEdit(this, pFile, "Edit2", 90, 312);

  const int gap = (FilePanelWidth - 20 - 3 * ButtonWidth) / 2;
  btLoad = PanelButton(this, pFile, "btLoad", 10, 348, "");
  btDelete = PanelButton(this, pFile, "btDelete", 10 + ButtonWidth + gap, 348, "");
  btSave = PanelButton(this, pFile, "btSave", FilePanelWidth - 10 - ButtonWidth, 348, "");

  btFile->OnClick = [this](TObject* s) { btFileClick(s); };
  btFileClose->OnClick = [this](TObject* s) { btFileCloseClick(s); };
  btLoad->OnClick = [this](TObject* s) { btLoadClick(s); };
  btSave->OnClick = [this](TObject* s) { btSaveClick(s); };
  btDelete->OnClick = [this](TObject* s) { btDeleteClick(s); };
  lbFiles->OnClick = [this](TObject* s) { lbFilesClick(s); };
  lbFiles->OnDblClick = [this](TObject* s) { lbFilesDblClick(s); };
  BuildPGNList();
}

void TMainWindow::OpenFilePanel() {
  btPGN->SetPressed(false);
  btLoad->SetVisible(true);
  lbFiles->SetVisible(true);
  ShowGameFiles("sav");
  if (btFile->Pressed()) {
    pFile->SetLeft(std::max(0, (Width() - pFile->Width() - pControl->Width()) / 2));
    pFile->SetTop((Height() - pFile->Height()) / 2);
    pFile->SetVisible(true);
    pFile->BringToFront();
    pControl->SetEnabled(false);
  } else {
    // A click that released the button leaves the panel as it is.
    btFile->SetPressed(true);
  }
  Panel1->SetVisible(false);
  PGN->SetVisible(false);
  HeaderControl->SetVisible(false);
}

void TMainWindow::ShowGameFiles(const std::string& extension) {
  const bool saved = vcl::SameText(extension, "sav");
  btLoad->SetCaption(saved ? "Load game" : "Import");
  for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{btDelete, Label1, Label3, Edit1, Edit2, btSave})
    c->SetVisible(saved);
  lbFiles->Clear();
  const std::vector<std::string> lines = ListGameFiles(extension);
  vcl::TStrings* items = lbFiles->Items();
  items->BeginUpdate();
  for (const std::string& line : lines) items->Add(line);
  items->EndUpdate();
}

void TMainWindow::btFileCloseClick(TObject*) {
  PlayClickSound();
  CloseFilePanel();
}

bool TMainWindow::LoadSavedGame(const std::string& fileName) { return LoadGame(fileName, GameLoadRules()); }

void TMainWindow::btLoadClick(TObject*) {
  PlayClickSound();
  // No game is loaded while the computer thinks or a move is shown (the panel may have opened
  // before); the player is told. Listing a PGN file's games changes nothing and goes on.
  if (!btPGN->Pressed() && RefuseWhileBusy()) return;
  // A running network game is ended first, after the player agreed.
  if (!EndNetworkGameForLoad()) return;
  const int i = lbFiles->ItemIndex();
  if (i < 0 || std::size_t(i) >= FileList.size()) return;
  if (btPGN->Pressed()) {
    OpenListedPGNFile();
    return;
  }
  // A refused file keeps the panel open, the game as it was.
  if (!LoadSavedGame(FileList[std::size_t(i)].Name)) return;
  // A computer playing White puts Black at the bottom of the 2D board.
  OrientBoard2D(!chess::Players[0].IsComputer);
  CloseFilePanel();
  AskComputerTurn();
}

void TMainWindow::btSaveClick(TObject*) {
  PlayClickSound();
  std::string name, message;
  if (!GameNameFromTyped(Edit1->Text(), name, message)) {
    vcl::ShowMessage(message);
    return;
  }
  if (ExistsInFolder(name + ".sav")) {
    if (AskYesNo(MsgBoxDlg, "File already exists", "Override existing game?") != vcl::mrYes) return;
  }
  std::string error;
  if (!SaveGame(name, Edit2->Text(), error)) {
    chess::ShowMessageBox(SaveFailedMessage(error), chess::TMessageKind::Error);
    return;
  }
  btPGN->SetPressed(false);
  ShowGameFiles("sav");
  ShowGameText(GameSavedText, 16, pOut->Height() / 2, SavedTextColour);
  CloseFilePanel();
}

void TMainWindow::btDeleteClick(TObject*) {
  PlayClickSound();
  const int i = lbFiles->ItemIndex();
  if (i < 0 || std::size_t(i) >= FileList.size()) return;
  const std::string fileName = FileList[std::size_t(i)].Name;
  std::string error;
  bool deleted = false;
  // A game removed behind the program's back, before the click or while the question was open, is
  // not asked about: its delete fails as any other, with that reason.
  if (ExistsInFolder(fileName)) {
    if (AskYesNo(MsgBoxDlg, "", "Delete marked game?") != vcl::mrYes) return;
    deleted = DeleteGame(fileName, error);
  }
  const bool gone = !deleted && !ExistsInFolder(fileName);
  if (gone) error = GoneReason;
  if (deleted || gone) {
    // The name and the comment spoke of the game that is gone.
    Edit1->SetText("");
    Edit2->SetText("");
  }
  ShowGameFiles("sav");
  // Said over the list as it now is: a game that could not be deleted still on it, a gone one not.
  if (!deleted) chess::ShowMessageBox(DeleteFailedMessage(fileName, error), chess::TMessageKind::Error);
}

void TMainWindow::lbFilesClick(TObject*) {
  const int i = lbFiles->ItemIndex();
  if (btPGN->Pressed() || i < 0 || std::size_t(i) >= FileList.size()) return;
  const std::string& fileName = FileList[std::size_t(i)].Name;
  Edit1->SetText(fileName.substr(0, fileName.size() >= 4 ? fileName.size() - 4 : 0));
}

void TMainWindow::lbFilesDblClick(TObject* Sender) { btLoadClick(Sender); }

}  // namespace korvane::app
