// The program's smaller windows, built in code: the splash that starts 3D and runs the main loop,
// the data module with the option panels' pictures, and the help window (the promotion dialog
// has a header of its own). Shared by both builds.
#pragma once

#include <string>

#include "app/promotion_dialog.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/help_browser.h"
#include "platform/vcl/stdctrls.h"

namespace korvane::widgets {
class TSknPanelFill;
class TSknFillObject;
class TSknLabel;
class TSknBitmapList;
class TSknSpeedButton;
class TSkn3DEffectButton;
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

// The help window (help_window.cpp): borderless, screen-sized, keys previewed; a tool bar over
// the help browser with back, contents, forward, print, the maker's home page and close.
class TFHelp : public vcl::TForm {
 public:
  explicit TFHelp(vcl::TComponent* AOwner);
  void FormCreate(vcl::TObject* Sender);
  // Screen-sized, the close button placed, the page HelpPage shown, the forward count emptied.
  void FormShow(vcl::TObject* Sender);
  void FormResize(vcl::TObject* Sender);
  // Esc closes the window.
  void FormKeyDown(vcl::TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
  void bPrevClick(vcl::TObject* Sender);
  void bNextClick(vcl::TObject* Sender);
  void bHomeClick(vcl::TObject* Sender);
  void bPrintClick(vcl::TObject* Sender);
  void bHomepageClick(vcl::TObject* Sender);
  // Closes the window (its modal result OK when shown modally).
  void bCloseClick(vcl::TObject* Sender);
  // Shows the page's file of Help/ beside the program; a number without a page shows nothing.
  void LoadHelpPage(int page);

  vcl::THelpBrowser* Browser = nullptr;
  vcl::TPanel* Panel1 = nullptr;
  widgets::TSknSpeedButton* bPrev = nullptr;
  widgets::TSknSpeedButton* bHome = nullptr;
  widgets::TSknSpeedButton* bNext = nullptr;
  widgets::TSknSpeedButton* bPrint = nullptr;
  widgets::TSknSpeedButton* bHomepage = nullptr;
  widgets::TSkn3DEffectButton* bClose = nullptr;
};

// The page the help window opens at (0 at start), and how many back steps a forward step may
// still undo.
extern int HelpPage;
extern int HelpBackCount;
// The file of a help page (0 the contents, 1 to 4 the chapters); null for any other number.
const char* HelpPageFile(int page);
// The maker's home page, handed to the desktop by the help window's home page button.
inline constexpr const char* MakerHomePage = "https://korvane.example.org/";

extern TFSplash* FSplash;
extern TDModul* DModul;
extern TFHelp* FHelp;

// A picture of <ProgramDir>/Resources into `bitmap`; false (the bitmap left empty, a line on
// stderr) when it is missing or broken.
bool LoadResourcePicture(vcl::TBitmap* bitmap, const std::string& name);
// Gives a fill the data module's third picture ("bmplist3.bmp"), stretched: the background of
// the options, file and chat panels and of the promotion dialog. False (the fill left as it
// was) when the picture is missing.
bool SetPanelBackground(widgets::TSknFillObject* fill);

}  // namespace korvane::app
