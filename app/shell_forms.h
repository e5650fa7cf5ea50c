// The program's smaller windows, built in code: the splash that starts 3D and runs the main loop,
// the data module with the option panels' pictures, and the help window, which stays empty until
// its own work fills it (the promotion dialog has a header of its own). Shared by both builds.
#pragma once

#include <string>

#include "app/promotion_dialog.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

namespace korvane::widgets {
class TSknPanelFill;
class TSknLabel;
class TSknBitmapList;
}  // namespace korvane::widgets

namespace korvane::app {

// Borderless, 632 x 453, on top and centred; its picture with the version. Handling WM_USER+1
// (posted by the main window's first show) starts 3D and runs the whole game.
class TFSplash : public vcl::TForm {
 public:
  explicit TFSplash(vcl::TComponent* AOwner);
  void FormCreate(vcl::TObject* Sender);

  widgets::TSknPanelFill* pSplash = nullptr;
  vcl::TImage* imgSplash = nullptr;  // the picture that fills pSplash
  widgets::TSknLabel* lbVersion = nullptr;

 protected:
  void WndProc(vcl::TMessage& Message) override;
};

// The bitmap lists: BmpList (three pictures, the third the panels' background) and BmpEnv (the
// ten environments of the environment chooser).
class TDModul : public vcl::TComponent {
 public:
  explicit TDModul(vcl::TComponent* AOwner);
  widgets::TSknBitmapList* BmpList = nullptr;
  widgets::TSknBitmapList* BmpEnv = nullptr;
};

class TFHelp : public vcl::TForm {
 public:
  explicit TFHelp(vcl::TComponent* AOwner);
  // Closes the window (its modal result OK when shown modally).
  void bCloseClick(vcl::TObject* Sender);
  int Page = 0;
};

extern TFSplash* FSplash;
extern TDModul* DModul;
extern TFHelp* FHelp;

// A picture of <ProgramDir>/Resources into `bitmap`; false (the bitmap left empty, a line on
// stderr) when it is missing or broken.
bool LoadResourcePicture(vcl::TBitmap* bitmap, const std::string& name);

}  // namespace korvane::app
