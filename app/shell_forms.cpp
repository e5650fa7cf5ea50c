#include "app/shell_forms.h"

#include <cstdio>
#include <exception>

#include "app/main_window_base.h"
#include "platform/settings/paths.h"
#include "widgets/fill_object.h"
#include "widgets/labels.h"
#include "widgets/lists.h"
#include "widgets/panels.h"

namespace korvane::app {

using namespace korvane::widgets;

TFSplash* FSplash = nullptr;
TDModul* DModul = nullptr;

bool LoadResourcePicture(vcl::TBitmap* bitmap, const std::string& name) {
  const std::string path = settings::ProgramDir() + "/Resources/" + name;
  try {
    if (vcl::FileExists(path)) {
      bitmap->LoadFromFile(path);
      if (bitmap->Width() > 0) return true;
    }
  } catch (const std::exception&) {
  }
  bitmap->SetWidth(0);
  bitmap->SetHeight(0);
  std::fprintf(stderr, "korvane: picture %s missing or unreadable\n", name.c_str());
  return false;
}

bool SetPanelBackground(widgets::TSknFillObject* fill) {
  vcl::TBitmap background;
  if (!LoadResourcePicture(&background, "bmplist3.bmp")) return false;
  fill->SetBitmap(&background);
  fill->SetTileMode(widgets::tmStretch);
  fill->SetStyle(widgets::sfBitmap);
  return true;
}

// ---- Splash

TFSplash::TFSplash(vcl::TComponent* AOwner) : vcl::TForm(AOwner) {
  SetBorderStyle(vcl::bsNone);
  SetFormStyle(vcl::fsStayOnTop);
  SetPosition(vcl::poScreenCenter);
  SetClientWidth(632);
  SetClientHeight(453);
  SetColor(vcl::clBlack);
  pSplash = new TSknPanelFill(this);
  pSplash->SetParent(this);
  pSplash->SetAlign(vcl::alClient);
  pSplash->SetColor(vcl::clBlack);
  imgSplash = new vcl::TImage(this);
  imgSplash->SetParent(pSplash);
  imgSplash->SetAlign(vcl::alClient);
  imgSplash->SetStretch(true);
  lbVersion = new TSknLabel(this);
  lbVersion->SetParent(pSplash);
  lbVersion->SetBounds(470, 420, 150, 20);
  lbVersion->Font()->SetColor(vcl::clWhite);
  OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
  // The splash has no close button; a close request that reaches it (the window manager's)
  // is the program's, and goes to the main window.
  OnCloseQuery = [](vcl::TObject*, bool& CanClose) {
    CanClose = false;
    if (FMain) FMain->Close();
  };
  DoCreate();
}

void TFSplash::FormCreate(vcl::TObject*) {
  LoadResourcePicture(imgSplash->Picture()->Bitmap(), "splash.bmp");
  lbVersion->SetCaption(SplashVersion);
}

void TFSplash::WndProc(vcl::TMessage& Message) {
  vcl::TForm::WndProc(Message);
  // Nothing starts once the program is ending (the main window was closed before).
  if (Message.Msg != vcl::WM_USER + 1 || !FMain || vcl::Application->Terminated()) return;
  // From here until 3D has started a close request only marks the close as pending.
  FMain->Starting = true;
  FMain->Hide();
  Repaint();
  // The window system maps and paints the splash only when its events are handled; the 3D
  // start that follows holds the thread for a while.
  vcl::Application->ProcessMessages();
  const bool built = FMain->ClosePending || FMain->Start3D();
  FMain->Starting = false;
  if (!built || FMain->ClosePending) {
    // The scene could not be built, or the window was closed while 3D started: the window
    // closes now (the close handler tears everything down) and the loop never runs.
    StartFailed = !built;
    FMain->Close();
    return;
  }
  FMain->Show();
  vcl::Application->OnMessage = [](vcl::TMsg& Msg, bool& Handled) {
    if (FMain) FMain->AppMessage(Msg, Handled);
  };
  FMain->MainLoop();
}

// ---- Data module

TDModul::TDModul(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {
  BmpList = new TSknBitmapList(this);
  BmpEnv = new TSknBitmapList(this);
  auto add = [](TSknBitmapList* list, const std::string& name) {
    auto* item = new TSknBitmapListItem(nullptr);
    vcl::TBitmap picture;
    LoadResourcePicture(&picture, name);
    item->SetBitmap(&picture);
    list->AddItem(item);
  };
  for (int i = 1; i <= 3; ++i) add(BmpList, "bmplist" + std::to_string(i) + ".bmp");
  for (int i = 0; i < 10; ++i) add(BmpEnv, "env" + std::to_string(i) + ".bmp");
}

}  // namespace korvane::app
