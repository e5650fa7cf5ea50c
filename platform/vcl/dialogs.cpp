/*
 * Turns the toolkit's dialog calls into Qt ones. The message functions fill a TMessageRequest and
 * hand it to Show, which asks the installed hook, or answers by itself where no dialog can appear,
 * or runs a QMessageBox and maps the pressed button back to a modal result. TOpenDialog::Execute
 * goes through the same three stages for files, and ShellExecute asks its own hook before the
 * desktop. While a box or file dialog runs its nested loop it is recorded in globals, which
 * OpenMessageBoxes and OpenFileDialog report from and CancelModalWindows uses to end those loops.
 */
#include "platform/vcl/dialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QDesktopServices>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <cstdio>

#include "platform/vcl/forms.h"
#include "platform/vcl/internal.h"

namespace korvane::vcl {

using detail::Q;
using detail::S;

namespace {

TMessageHook gMessageHook;
TFileDialogHook gFileHook;

struct ButtonInfo { TMsgDlgBtn btn; QMessageBox::StandardButton std; int result; };
// Read in both directions: toolkit bit to Qt button when a box is built, Qt button to modal result
// when it closes. mbAll and mbYesToAll share one Qt button, so the way back must also test which
// bit was requested. The order matters to FirstResult.
constexpr ButtonInfo kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes}, {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk}, {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort}, {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore}, {mbAll, QMessageBox::YesToAll, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll}, {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {mbHelp, QMessageBox::Help, mrNone}};

const char* DefaultCaption(TMsgDlgType t) {
  switch (t) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    default: return "";
  }
}

// The first table row whose bit is set wins: mbAbortRetryIgnore is 16 + 32 + 64 = 112, which
// misses the first four rows and gives mrAbort. An empty set gives mrOk.
int FirstResult(TMsgDlgButtons buttons) {
  for (const ButtonInfo& b : kButtons)
    if (buttons & b.btn) return b.result;
  return mrOk;
}

// Two parallel stacks, one entry per open box with the newest last; TOpenBox pushes and pops them
// together so that their indexes keep matching.
std::vector<std::string> gOpenBoxes;
std::vector<QMessageBox*> gOpenBoxWidgets;
// The file dialog waiting for a choice, if any.
QFileDialog* gOpenFileDialog = nullptr;

// Counts a box among the open ones while it waits for its answer.
struct TOpenBox {
  TOpenBox(const std::string& text, QMessageBox* box) {
    gOpenBoxes.push_back(text);
    gOpenBoxWidgets.push_back(box);
  }
  // Popping the last entry is right because boxes nest: one opened from inside another's loop must
  // finish before the outer exec() can return.
  ~TOpenBox() {
    gOpenBoxes.pop_back();
    gOpenBoxWidgets.pop_back();
  }
  // A copy would pop a second entry on destruction and drop a box that is still open.
  TOpenBox(const TOpenBox&) = delete;
  TOpenBox& operator=(const TOpenBox&) = delete;
};

// While a box waits for its answer, the keys typed into it pass Application->OnMessage first, as
// every key of the program's own windows does: the hook sees a key that the box then takes.
// Watched at the application, since the key goes to whichever button of the box has the focus;
// counted once, at that first receiver (an ignored key travels on to the box itself).
class TBoxKeys : public QObject {
 public:
  explicit TBoxKeys(QWidget* box) : box_(box) { QCoreApplication::instance()->installEventFilter(this); }
  ~TBoxKeys() override { QCoreApplication::instance()->removeEventFilter(this); }
  TBoxKeys(const TBoxKeys&) = delete;
  TBoxKeys& operator=(const TBoxKeys&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
    // Until a child of the box has taken the focus, the box itself counts as the first receiver.
    QWidget* first = box_->focusWidget() ? box_->focusWidget() : box_;
    // The application filter sees events for every object, and an ignored key again for each
    // parent; letting only the first receiver through keeps one key press from reaching the hook
    // twice.
    if (watched != first) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    const Word vk = detail::VirtualKeyOf(key->key());
    if (!vk) return false;
    // Returning true from an event filter stops the event, so a key that PreTranslate claims never
    // reaches the box's buttons.
    if (e->type() == QEvent::KeyPress)
      return detail::PreTranslate(nullptr, key->modifiers() & Qt::AltModifier ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 1);
    return detail::PreTranslate(nullptr, WM_KEYUP, vk, LPARAM(0xC0000001));
  }

 private:
  QWidget* box_;
};

// Gives a modal result for standard buttons, but an index into ButtonCaptions when that list is
// filled.
int Show(const TMessageRequest& req) {
  if (gMessageHook) return gMessageHook(req);
  if (!CanShowDialogs()) {
    std::fprintf(stderr, "korvane: [%s] %s\n", req.Caption.c_str(), req.Text.c_str());
    // With nobody to ask, the least committing answer is preferred: Cancel, then No, then the
    // first button in table order. A yes/no question thus gives mrNo and a plain OK box mrOk.
    if (!req.ButtonCaptions.empty()) return req.DefaultButton;
    if (req.Buttons & mbCancel) return mrCancel;
    if (req.Buttons & mbNo) return mrNo;
    return FirstResult(req.Buttons);
  }
  QMessageBox box;
  // Declared after the box and so destroyed before it, which keeps gOpenBoxWidgets from holding a
  // pointer to a dead box.
  const TOpenBox open(req.Text, &box);
  const TBoxKeys keys(&box);
  box.setWindowTitle(Q(req.Caption));
  box.setText(Q(req.Text));
  // A message box sizes itself to its text; a spacer across its layout keeps the title whole.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(TitleBarWidth(req.Caption), 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                  grid->rowCount(), 0, 1, grid->columnCount());
  switch (req.Type) {
    case mtWarning: box.setIcon(QMessageBox::Warning); break;
    case mtError: box.setIcon(QMessageBox::Critical); break;
    case mtInformation: box.setIcon(QMessageBox::Information); break;
    case mtConfirmation: box.setIcon(QMessageBox::Question); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  if (!req.ButtonCaptions.empty()) {
    std::vector<QPushButton*> buttons;
    for (const std::string& c : req.ButtonCaptions)
      buttons.push_back(box.addButton(Q(c), QMessageBox::AcceptRole));
    // An index outside the list leaves the choice of default button to Qt.
    if (req.DefaultButton >= 0 && req.DefaultButton < int(buttons.size()))
      box.setDefaultButton(buttons[std::size_t(req.DefaultButton)]);
    box.exec();
    // For custom buttons exec() returns no usable number, so the clicked pointer is compared
    // instead. A box that ended without a click on one of them gives -1.
    for (std::size_t i = 0; i < buttons.size(); ++i)
      if (box.clickedButton() == buttons[i]) return int(i);
    return -1;
  }
  QMessageBox::StandardButtons std;
  for (const ButtonInfo& b : kButtons)
    if (req.Buttons & b.btn) std |= b.std;
  box.setStandardButtons(std);
  int pressed = box.exec();
  // A box ended by CancelModalWindows returns QDialog::Rejected, which is 0 and matches no row, so
  // even a box without a Cancel button answers mrCancel.
  for (const ButtonInfo& b : kButtons)
    if (pressed == b.std && (req.Buttons & b.btn)) return b.result;
  return mrCancel;
}

}  // namespace

std::vector<std::string> OpenMessageBoxes() { return gOpenBoxes; }

TOpenFileDialog OpenFileDialog() {
  TOpenFileDialog open;
  if (!gOpenFileDialog) return open;
  open.open = true;
  open.title = S(gOpenFileDialog->windowTitle());
  const QWidget* focus = QApplication::focusWidget();
  // "fileNameEdit" is the object name inside Qt's own file dialog, so this test depends on Execute
  // turning the native dialog off.
  open.nameFocused = focus && focus->objectName() == QLatin1String("fileNameEdit") &&
                     gOpenFileDialog->isAncestorOf(focus) && gOpenFileDialog->isActiveWindow();
  return open;
}

void CancelModalWindows() {
  // Closed as by Esc; a box or dialog answers as cancelled once its own loop has ended.
  for (QMessageBox* box : gOpenBoxWidgets) box->done(QDialog::Rejected);
  if (gOpenFileDialog) gOpenFileDialog->reject();
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (TCustomForm* form = Screen->Forms(i); form && form->Modal() && form->Visible())
      form->SetModalResult(mrCancel);
}

bool CanShowDialogs() {
  // The cast gives null both without an application object and for a console-only one, and the
  // later tests are then skipped.
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  return app && QGuiApplication::platformName() != "offscreen" && IsGuiThread();
}

// For example, a title 200 pixels wide with a caption height of 20 needs 200 + 60 + 32 = 292.
int TitleBarWidth(const std::string& caption) {
  QFont font = QApplication::font();
  font.setBold(true);
  const int text = QFontMetrics(font).horizontalAdvance(Q(caption));
  // Close, maximise and minimise, each about a caption's height wide, and a margin each side.
  return text + 3 * GetSystemMetrics(SM_CYCAPTION) + 2 * 16;
}

// The caller owns the returned hook and must install it again to restore the earlier state; an
// empty one brings real boxes back.
TMessageHook SetMessageHook(TMessageHook hook) {
  TMessageHook old = std::move(gMessageHook);
  gMessageHook = std::move(hook);
  return old;
}

TFileDialogHook SetFileDialogHook(TFileDialogHook hook) {
  TFileDialogHook old = std::move(gFileHook);
  gFileHook = std::move(hook);
  return old;
}

int MessageDlgCaption(const std::string& caption, const std::string& msg, TMsgDlgType type,
                      TMsgDlgButtons buttons) {
  TMessageRequest req;
  req.Type = type;
  req.Caption = caption;
  req.Text = msg;
  req.Buttons = buttons;
  return Show(req);
}

int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int) {
  // mtCustom has no caption of its own, so the application's title stands in.
  std::string caption = DefaultCaption(type);
  if (caption.empty()) caption = Application->Title();
  return MessageDlgCaption(caption, msg, type, buttons);
}

// Needs at least one caption: Show takes an empty list for an ordinary box and returns a modal
// result instead of an index.
int MessageDlgCustom(const std::string& caption, const std::string& msg, TMsgDlgType type,
                     const std::vector<std::string>& captions, int defaultButton) {
  TMessageRequest req;
  req.Type = type;
  req.Caption = caption;
  req.Text = msg;
  req.ButtonCaptions = captions;
  req.DefaultButton = defaultButton;
  return Show(req);
}

void ShowMessage(const std::string& msg) {
  MessageDlgCaption(Application->Title(), msg, mtCustom, mbOK);
}

// The low four bits choose the buttons and the next four the icon. MB_YESNO | MB_ICONWARNING is
// 0x34, which splits into 0x4 for mbYesNo and 0x30 for mtWarning.
int MessageBox(HWND, const std::string& text, const std::string& caption, unsigned flags) {
  TMessageRequest req;
  req.Caption = caption;
  req.Text = text;
  switch (flags & 0xF) {
    case MB_OKCANCEL: req.Buttons = mbOK | mbCancel; break;
    case MB_ABORTRETRYIGNORE: req.Buttons = mbAbortRetryIgnore; break;
    case MB_YESNOCANCEL: req.Buttons = mbYesNoCancel; break;
    case MB_YESNO: req.Buttons = mbYesNo; break;
    case MB_RETRYCANCEL: req.Buttons = mbRetry | mbCancel; break;
    default: req.Buttons = mbOK; break;
  }
  switch (flags & 0xF0) {
    case MB_ICONERROR: req.Type = mtError; break;
    case MB_ICONQUESTION: req.Type = mtConfirmation; break;
    case MB_ICONWARNING: req.Type = mtWarning; break;
    case MB_ICONINFORMATION: req.Type = mtInformation; break;
    default: req.Type = mtCustom; break;
  }
  return Show(req);  // modal results and IDOK/IDYES... share their numbers
}

void MessageBeep(unsigned) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

void Beep() { MessageBeep(0); }

namespace {

// "Text files|*.txt;*.log|All|*" -> {"Text files (*.txt *.log)", "All (*)"}
QStringList QtFilters(const std::string& filter) {
  QStringList parts = Q(filter).split('|');
  QStringList out;
  // Parts are taken in pairs of label and patterns; a last label without patterns is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    out << parts[i] + " (" + patterns + ")";
  }
  return out;
}

}  // namespace

// FileName and FilterIndex are both input and result. They change only on success, and a hook's
// answer sets FileName alone.
bool TOpenDialog::Execute() {
  TFileDialogRequest req;
  req.Save = save_;
  req.Title = Title;
  req.Filter = Filter;
  req.InitialDir = InitialDir;
  req.FileName = FileName;
  req.DefaultExt = DefaultExt;
  req.FilterIndex = FilterIndex;
  req.Options = Options;
  std::string chosen;
  if (gFileHook) {
    if (!gFileHook(req, chosen)) return false;
    FileName = chosen;
    return true;
  }
  if (!CanShowDialogs()) {
    std::fprintf(stderr, "korvane: no file dialog can be shown here (%s)\n", Title.c_str());
    return false;
  }
  // An explicit InitialDir wins over the directory part of FileName.
  QFileDialog dlg(nullptr, Q(Title), Q(InitialDir.empty() ? ExtractFilePath(FileName) : InitialDir));
  // Qt's own dialog on every desktop: the same everywhere, and driven by the X test extension.
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setAcceptMode(save_ ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(save_ ? QFileDialog::AnyFile
                        : (Options & ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                                                         : QFileDialog::ExistingFile);
  if (!Filter.empty()) {
    dlg.setNameFilters(QtFilters(Filter));
    QStringList names = dlg.nameFilters();
    // FilterIndex counts from 1: with two filters, 2 picks names[1], and 0 or 3 leaves Qt's own
    // selection.
    if (FilterIndex >= 1 && FilterIndex <= names.size()) dlg.selectNameFilter(names[FilterIndex - 1]);
  }
  if (!DefaultExt.empty()) dlg.setDefaultSuffix(Q(DefaultExt));
  // Only the name part is passed, so the directory chosen above stays in force.
  if (!FileName.empty()) dlg.selectFile(Q(ExtractFileName(FileName)));
  // Qt asks before overwriting by default, so the prompt has to be switched off when the option is
  // absent.
  if (save_ && !(Options & ofOverwritePrompt)) dlg.setOption(QFileDialog::DontConfirmOverwrite);
  // Set only around exec(), because dlg is a local and the pointer must not outlive it.
  gOpenFileDialog = &dlg;
  const int result = dlg.exec();
  gOpenFileDialog = nullptr;
  if (result != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  FileName = S(dlg.selectedFiles().first());
  // Back to counting from 1; a filter missing from the list gives -1 + 1 = 0.
  FilterIndex = int(dlg.nameFilters().indexOf(dlg.selectedNameFilter())) + 1;
  return true;
}

namespace {
TShellHook& ShellHook() {
  // Built on first use, so a hook can be installed even while other static objects are still being
  // initialised.
  static TShellHook hook;
  return hook;
}
}  // namespace

TShellHook SetShellHook(TShellHook hook) {
  TShellHook old = std::move(ShellHook());
  ShellHook() = std::move(hook);
  return old;
}

bool ShellExecute(const std::string& fileOrUrl) {
  if (ShellHook()) return ShellHook()(fileOrUrl);
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  // fromUserInput takes paths as well as links: "/tmp/a.txt" becomes a file URL.
  return QDesktopServices::openUrl(QUrl::fromUserInput(Q(fileOrUrl)));
}

bool OpenURL(const std::string& url) { return ShellExecute(url); }

}  // namespace korvane::vcl
