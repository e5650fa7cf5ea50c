// Message boxes, file dialogs, the system beep and opening documents with the desktop's handler.
// Every box and dialog goes through a replaceable hook so that tests never block on a modal box.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/classes.h"
#include "platform/vcl/types.h"

namespace korvane::vcl {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16,
                             mbRetry = 32, mbIgnore = 64, mbAll = 128, mbNoToAll = 256,
                             mbYesToAll = 512, mbHelp = 1024 };
using TMsgDlgButtons = unsigned;  // or-ed TMsgDlgBtn
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel, mbOKCancel = mbOK | mbCancel,
                         mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore, mbYesNo = mbYes | mbNo;

// Flags of Application->MessageBox / MessageBox.
constexpr unsigned MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2,
                   MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5,
                   MB_ICONHAND = 0x10, MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10,
                   MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30,
                   MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40, MB_DEFBUTTON1 = 0x0,
                   MB_DEFBUTTON2 = 0x100, MB_APPLMODAL = 0x0, MB_SYSTEMMODAL = 0x1000,
                   MB_TASKMODAL = 0x2000, MB_TOPMOST = 0x40000;

// What a box would show; the hook answers with a modal result (mrYes, mrOk ...).
struct TMessageRequest {
  TMsgDlgType Type = mtInformation;
  std::string Caption;
  std::string Text;
  TMsgDlgButtons Buttons = mbOK;
  std::vector<std::string> ButtonCaptions;  // custom captions, in the buttons' order
  int DefaultButton = 0;                    // index into the shown buttons
};
using TMessageHook = std::function<int(const TMessageRequest& Request)>;
// Installs a hook that answers every message box instead of showing it; pass null to restore.
// Returns the previous hook.
TMessageHook SetMessageHook(TMessageHook hook);
// Whether a modal box or form can be shown to someone: a GUI application on a real screen,
// asked from the GUI thread. Without one (offscreen tests, tools) nothing may block, so boxes
// answer with their default and modal choices should do the same.
bool CanShowDialogs();
// The width a dialog needs for its title bar to show `caption` whole: the title in a bold form
// of the application's font beside the bar's buttons. Message boxes are made at least as wide.
int TitleBarWidth(const std::string& caption);

// Shows the box (or asks the hook) and returns the button's modal result.
int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx = 0);
int MessageDlgCaption(const std::string& caption, const std::string& msg, TMsgDlgType type,
                      TMsgDlgButtons buttons);
// Buttons with custom captions; returns the index of the button pressed (-1 when cancelled).
int MessageDlgCustom(const std::string& caption, const std::string& msg, TMsgDlgType type,
                     const std::vector<std::string>& captions, int defaultButton = 0);
void ShowMessage(const std::string& msg);
// The system's MessageBox: MB_ flags in, IDOK / IDYES / ... out.
int MessageBox(HWND owner, const std::string& text, const std::string& caption, unsigned flags);
void MessageBeep(unsigned type);
void Beep();
// The texts of the message boxes open now (shown and waiting for an answer), first opened
// first: they are modal windows too, though no form of the screen's list.
std::vector<std::string> OpenMessageBoxes();
// The file dialog open now (shown and waiting for a choice): its title, and whether its file
// name box has the keyboard focus, so that typed keys go there.
struct TOpenFileDialog {
  bool open = false;
  std::string title;
  bool nameFocused = false;
};
TOpenFileDialog OpenFileDialog();
// The run is ending: every modal window open now (modal forms, message boxes, the file dialog)
// closes as cancelled, so that no loop waits for an answer that will not come.
void CancelModalWindows();

// ---- File dialogs
enum TOpenOption : unsigned { ofOverwritePrompt = 1, ofHideReadOnly = 2, ofFileMustExist = 4,
                              ofPathMustExist = 8, ofAllowMultiSelect = 16, ofNoChangeDir = 32,
                              ofEnableSizing = 64 };

// What a file dialog would show; the hook answers with true and a file name, or false.
struct TFileDialogRequest {
  bool Save = false;
  std::string Title, Filter, InitialDir, FileName, DefaultExt;
  int FilterIndex = 1;
  unsigned Options = 0;
};
using TFileDialogHook = std::function<bool(const TFileDialogRequest& Request,
                                           std::string& FileName)>;
TFileDialogHook SetFileDialogHook(TFileDialogHook hook);

// Filter in the toolkit's form: "PGN files (*.pgn)|*.pgn|All files (*.*)|*.*".
class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}
  // True when the user chose a file; FileName then holds it.
  virtual bool Execute();
  std::string FileName, Filter, InitialDir, Title, DefaultExt;
  int FilterIndex = 1;
  unsigned Options = ofHideReadOnly | ofEnableSizing;

 protected:
  bool save_ = false;
};

class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) { save_ = true; }
};

// Opens a link or file with the desktop's handler; false when none took it.
bool ShellExecute(const std::string& fileOrUrl);
// Installs a hook that answers every ShellExecute instead of the desktop (tests see what would
// be opened); pass null to restore. Returns the previous hook.
using TShellHook = std::function<bool(const std::string& fileOrUrl)>;
TShellHook SetShellHook(TShellHook hook);
bool OpenURL(const std::string& url);

}  // namespace korvane::vcl
