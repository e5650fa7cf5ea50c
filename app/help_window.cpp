// The help window and the main window's way of opening it.
#include <algorithm>
#include <string>
#include <utility>

#include "app/main_window_base.h"
#include "app/shell_forms.h"
#include "platform/settings/paths.h"
#include "widgets/effect_button.h"
#include "widgets/speed_button.h"

namespace korvane::app {

using namespace korvane::widgets;

// ShowHelp does nothing while this is null, so it can be called before the window has been made.
TFHelp* FHelp = nullptr;
int HelpPage = 0;
// Counts clicks on Back since the window was last shown; bNextClick goes forward only while it is
// above zero.
int HelpBackCount = 0;

// The position in the table is the page number: 2 gives "seite2.html". Any number outside 0 to 4
// gives null, which LoadHelpPage takes as "stay on the current page".
const char* HelpPageFile(int page) {
  static const char* const files[] = {"Index.html", "seite1.html", "seite2.html", "seite3.html", "seite4.html"};
  return page >= 0 && page < 5 ? files[page] : nullptr;
}

TFHelp::TFHelp(vcl::TComponent* AOwner) : vcl::TForm(AOwner) {
  SetCaption("Help");
  SetBorderStyle(vcl::bsNone);
  SetWindowState(vcl::wsMaximized);
  SetKeyPreview(true);
  SetBounds(0, 0, vcl::Screen->Width(), vcl::Screen->Height());

  Panel1 = new vcl::TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetAlign(vcl::alTop);
  Panel1->SetHeight(38);
  Panel1->SetBevelOuter(vcl::bvNone);
  Panel1->SetColor(0x00400000);
  auto tool = [this](int left, int width, const char* caption, const char* hint) {
    auto* b = new TSknSpeedButton(this);
    b->SetParent(Panel1);
    b->SetBounds(left, 2, width, 34);
    b->SetCaption(caption);
    b->SetHint(hint);
    b->SetShowHint(true);
    return b;
  };
  bPrev = tool(4, 70, "Back", "Zurück");
  bHome = tool(78, 80, "Contents", "Inhalt");
  bNext = tool(162, 70, "Forward", "Vorwärts");
  bPrint = tool(236, 60, "Print", "Aktuelle Seite drucken");
  bHomepage = tool(300, 90, "Home page", "Zur Brannoveth Internetseite");
  bClose = new TSkn3DEffectButton(this);
  bClose->SetParent(Panel1);
  // The button is 42 wide and keeps 2 free at the right edge, hence 44: a form 1024 wide puts it
  // at 980. FormShow and FormResize work out the same place from the button's real width.
  bClose->SetBounds(Width() - 44, 2, 42, 34);
  bClose->SetCaption("X");
  bClose->SetCursor(vcl::crHandPoint);

  Browser = new vcl::THelpBrowser(this);
  Browser->SetParent(this);
  Browser->SetAlign(vcl::alClient);

  const std::pair<vcl::TComponent*, const char*> named[] = {
      {Browser, "Browser"}, {Panel1, "Panel1"},   {bPrev, "bPrev"},         {bHome, "bHome"},
      {bNext, "bNext"},     {bPrint, "bPrint"},   {bHomepage, "bHomepage"}, {bClose, "bClose"}};
  for (const auto& [component, name] : named) component->SetName(name);

  bPrev->OnClick = [this](vcl::TObject* s) { bPrevClick(s); };
  bHome->OnClick = [this](vcl::TObject* s) { bHomeClick(s); };
  bNext->OnClick = [this](vcl::TObject* s) { bNextClick(s); };
  bPrint->OnClick = [this](vcl::TObject* s) { bPrintClick(s); };
  bHomepage->OnClick = [this](vcl::TObject* s) { bHomepageClick(s); };
  bClose->OnClick = [this](vcl::TObject* s) { bCloseClick(s); };
  OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
  OnShow = [this](vcl::TObject* s) { FormShow(s); };
  OnResize = [this](vcl::TObject* s) { FormResize(s); };
  OnKeyDown = [this](vcl::TObject* s, vcl::Word& key, vcl::TShiftState shift) { FormKeyDown(s, key, shift); };
  // Must stay last: it fires OnCreate, so the handlers have to be assigned by then.
  DoCreate();
}

void TFHelp::FormCreate(vcl::TObject*) { HelpPage = 0; }

// Runs on each showing. It takes the screen's present size, since that may have changed since the
// constructor, and loads the page that ShowHelp left in HelpPage.
void TFHelp::FormShow(vcl::TObject*) {
  SetWidth(vcl::Screen->Width());
  SetHeight(vcl::Screen->Height());
  bClose->SetLeft(Width() - bClose->Width() - 2);
  LoadHelpPage(HelpPage);
  // Back clicks from an earlier showing must not enable Forward in this one.
  HelpBackCount = 0;
}

void TFHelp::FormResize(vcl::TObject*) { bClose->SetLeft(Width() - bClose->Width() - 2); }

void TFHelp::FormKeyDown(vcl::TObject* Sender, vcl::Word& Key, vcl::TShiftState) {
  if (Key == vcl::VK_ESCAPE) bCloseClick(Sender);
}

void TFHelp::LoadHelpPage(int page) {
  if (const char* file = HelpPageFile(page)) Browser->Navigate(settings::ProgramFile(std::string("Help/") + file));
}

void TFHelp::bPrevClick(vcl::TObject*) {
  Browser->GoBack();  // nothing earlier: nothing happens, the step still counts
  ++HelpBackCount;
}

// Each Forward uses up one Back: after two Back clicks the count is 2, two Forward clicks bring it
// to 0, and a third returns at once.
void TFHelp::bNextClick(vcl::TObject*) {
  if (HelpBackCount <= 0) return;
  Browser->GoForward();
  HelpBackCount = std::max(0, HelpBackCount - 1);
}

// Goes to the contents as a new navigation and leaves HelpBackCount as it is.
void TFHelp::bHomeClick(vcl::TObject*) { LoadHelpPage(0); }

void TFHelp::bPrintClick(vcl::TObject*) { Browser->Print(); }

// The browser fetches nothing from outside: the address goes to the desktop's handler.
void TFHelp::bHomepageClick(vcl::TObject*) { Browser->FollowLink(MakerHomePage); }

// A modal showing ends through its modal result, which lets ShowModal in ShowHelp return; a plain
// showing is simply closed.
void TFHelp::bCloseClick(vcl::TObject*) {
  if (Modal())
    SetModalResult(vcl::mrOk);
  else
    Close();
}

// HelpPage has to be set before ShowModal, because FormShow reads it during that call. ShowModal
// returns only when the window is closed, and the main window's mouse buttons are cleared after
// that.
void TMainWindow::ShowHelp(int page) {
  if (!FHelp) return;
  HelpPage = page;
  FHelp->ShowModal();
  ClearMouseButtons(false);
}

}  // namespace korvane::app
