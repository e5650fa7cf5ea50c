// Forms (top-level windows), the application object and the screen.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/controls.h"
#include "platform/vcl/stdctrls.h"

class QCursor;

namespace korvane::vcl {

enum TWindowState { wsNormal, wsMinimized, wsMaximized, wsFullScreen };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter,
                 poDesktopCenter, poMainFormCenter, poOwnerFormCenter };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// A top-level window. OnCreate is called by DoCreate, which a form's constructor calls once its
// controls exist (the stand-in for the end of form loading).
class TCustomForm : public TWinControl {
 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;
  using TWinControl::Canvas;

  void Show();
  void Hide();
  void Close();
  // Shows the form modally and runs messages until ModalResult is set or the form closes.
  int ShowModal();
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult r) { modalResult_ = r; }
  bool Modal() const { return modal_; }
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool k) { keyPreview_ = k; }
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle b);
  unsigned BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(unsigned icons);
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState s);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition p) { position_ = p; }
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle s);
  TIcon* Icon() { return &icon_; }
  // The outer size is Width and Height; the client area leaves out the caption and the frames
  // of the border style (GetSystemMetrics), which the window manager draws.
  TRect ClientRect() const override;
  bool Active() const;
  TWinControl* ActiveControl() const;
  void SetActiveControl(TWinControl* c);
  void BringToFront();
  void DoCreate();

  TNotifyEvent OnCreate, OnShow, OnHide, OnActivate, OnDeactivate, OnDestroy, OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  // For the layer: the window asks to close (user or Close); true when it may.
  bool CloseRequested();

 protected:
  virtual bool CloseQuery();
  virtual void DoClose(TCloseAction& Action);
  virtual void DoShow();
  virtual void DoHide();
  virtual void Paint();
  void PaintWindow() override { Paint(); }
  void VisibleChanged() override;
  void TextChanged() override;
  // Window styles from the border style, border icons, form style and window state.
  void CreateParams(TCreateParams& Params) override;
  void ApplyWindowFlags();
  void ApplyIcon(TObject*);

 private:
  TModalResult modalResult_ = mrNone;
  bool modal_ = false, keyPreview_ = false, created_ = false;
  TFormBorderStyle borderStyle_ = bsSizeable;
  unsigned borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  TWindowState windowState_ = wsNormal;
  TPosition position_ = poDesigned;
  TFormStyle formStyle_ = fsNormal;
  TIcon icon_;
};

class TForm : public TCustomForm {
 public:
  using TCustomForm::TCustomForm;
};

using TMessageEvent = std::function<void(TMsg& Msg, bool& Handled)>;
using TWindowHook = std::function<bool(TMessage& Message)>;
using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

// The running program: message pumping, the main form, title, termination.
class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Creates the QApplication when none exists yet (the program's main calls it first).
  void Initialize(int& argc, char** argv);
  // Frees the application's forms and the QApplication that Initialize made; the program's main
  // calls it last. Qt cannot be torn down once main has returned.
  void Finalize();
  // The first form created by CreateForm becomes the main form.
  template <class F> F* CreateForm() {
    F* f = new F(this);
    if (!mainForm_) mainForm_ = f;
    return f;
  }
  TCustomForm* MainForm() const { return mainForm_; }
  void SetMainForm(TCustomForm* f) { mainForm_ = f; }
  // Runs until Terminate (or the main form closes).
  void Run();
  // Handles everything waiting (Qt events, posted messages, sends from other threads).
  void ProcessMessages();
  // Waits for at least one event and handles it.
  void HandleMessage();
  void Terminate();
  bool Terminated() const { return terminated_; }
  void ResetTerminated() { terminated_ = false; }
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& t);
  const std::string& ExeName() const;
  HWND Handle() const { return nullptr; }
  bool Active() const;
  void BringToFront();
  void Minimize();
  void Restore();
  // Message box with the application title as default caption; returns IDOK, IDYES ...
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
  // Main-window hooks see every message sent to the main form first; true = handled.
  int HookMainWindow(TWindowHook hook);
  void UnhookMainWindow(int id);
  bool RunMainWindowHooks(TMessage& m);
  void ShowException(const std::exception& e);
  // Hides the hint shown for a control, if any.
  void HideHint();

  // Sees posted messages and input messages before their control does.
  TMessageEvent OnMessage;
  TNotifyEvent OnIdle, OnActivate, OnDeactivate;
  TExceptionEvent OnException;

 private:
  TCustomForm* mainForm_ = nullptr;
  bool terminated_ = false;
  std::string title_;
  std::map<int, TWindowHook> hooks_;
  int nextHook_ = 1;
  void* ownedApp_ = nullptr;
};

// Screen size, cursors by number and the global cursor.
class TScreen : public TComponent {
 public:
  TScreen();
  ~TScreen() override;
  int Width() const;
  int Height() const;
  int WorkAreaWidth() const;
  int WorkAreaHeight() const;
  int WorkAreaLeft() const;
  int WorkAreaTop() const;
  int PixelsPerInch() const { return vcl::PixelsPerInch; }
  // Bits per pixel of the display (24 when no screen answers).
  int ColorDepth() const;
  // The installed font families, in the order the font database gives them.
  TStrings* Fonts() const;
  // The cursor shown everywhere while not crDefault (crHourGlass while busy).
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor c);
  // Cursors by number: the standard negative ones and those the program registers.
  QCursor CursorShape(TCursor c) const;
  void SetCursors(TCursor index, const QCursor& shape);
  bool HasCursor(TCursor index) const;
  // Loads "<ProgramDir>/Resources/<name>" (.cur, .png, .bmp, .ico) as cursor `index`;
  // false (cursor unchanged) when it is missing or unreadable.
  bool LoadCursorResource(TCursor index, const std::string& name);
  bool LoadCursorFromFile(TCursor index, const std::string& fileName);
  TCustomForm* ActiveForm() const;
  TWinControl* ActiveControl() const;
  int FormCount() const;
  TCustomForm* Forms(int i) const;

 private:
  TCursor cursor_ = crDefault;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

extern TApplication* Application;
extern TScreen* Screen;

// Queues a message for the control behind `hwnd` (any thread); false when the handle is not a
// window. Messages are delivered in the order posted, through Application's OnMessage first.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Drops the messages First..Last posted to `hwnd` (to any window when null) that have not been
// delivered yet; for the mouse range (WM_MOUSEFIRST..WM_MOUSEWHEEL) also the mouse and wheel
// events waiting in the GUI thread's queue. Answers how many posted messages were dropped.
constexpr UINT WM_MOUSEFIRST = 0x0200;
int RemovePendingMessages(HWND hwnd, UINT First, UINT Last);
// Delivers at once on the GUI thread; from another thread waits until the GUI thread has handled
// it (it serves such sends whenever it processes messages or waits for a thread). Returns the
// message's Result, 0 for a handle that is not a window.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs sends waiting from other threads (the GUI thread calls it while it waits).
void ServePendingSends();
// Posts a quit request: Run returns.
void PostQuitMessage(int exitCode);

// A hidden window that only receives messages, handled by `method` (posted, sent and timer
// messages reach it like a control's). DeallocateHWnd kills its timers and drops the handle.
HWND AllocateHWnd(TWndMethod method);
void DeallocateHWnd(HWND hwnd);
// Numbered timers of a window (a control's or a hidden one): every `elapse` ms on the GUI thread
// the window gets WM_TIMER with the number in WParam. Setting a number again restarts it.
// SetTimer answers the number, 0 when the handle is not a window; KillTimer false when there
// was no such timer.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR idEvent, UINT elapse);
bool KillTimer(HWND hwnd, UINT_PTR idEvent);

TCustomForm* GetParentForm(const TControl* control);
// Whether the window is a minimised form.
bool IsIconic(HWND handle);
std::string ExtractFilePath(const std::string& fileName);
std::string ExtractFileName(const std::string& fileName);
std::string ExtractFileExt(const std::string& fileName);
std::string ChangeFileExt(const std::string& fileName, const std::string& ext);
bool FileExists(const std::string& fileName);
bool DirectoryExists(const std::string& dir);
bool ForceDirectories(const std::string& dir);
bool DeleteFile(const std::string& fileName);

}  // namespace korvane::vcl
