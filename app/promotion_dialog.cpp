/*
 * Builds a modal dialog of eight piece buttons, shows the four of the mover's colour and hands
 * back a signed piece code. WandleUm clears PromotionChoice, sets which buttons are visible and
 * blocks in ShowModal; a click stores its code in PromotionChoice and ends the modal run, after
 * which WandleUm returns it. Closing without a click leaves the 0 set at the start.
 */
#include "app/promotion_dialog.h"

#include <string>

#include "app/piece_glyphs.h"
#include "app/shell_forms.h"
#include "chess/board.h"
#include "chess/hooks.h"
#include "platform/vcl/classes.h"
#include "widgets/form_fill.h"
#include "widgets/speed_button.h"

namespace korvane::app {

int PromotionChoice = 0;
TFWandleUm* FWandleUm = nullptr;

namespace {

// By the button's number: White's queen, rook, bishop, knight, then Black's.
constexpr int8_t ButtonCodes[8] = {chess::Queen,  chess::Rook,  chess::Bishop,  chess::Knight,
                                   -chess::Queen, -chess::Rook, -chess::Bishop, -chess::Knight};

}  // namespace

// Length and prefix are compared first, so "SpeedButton" and "SpeedButton12" give 0.
// "SpeedButton6" reads index 5, Black's rook.
int PromotionCodeOfButton(const std::string& name) {
  const std::string stem = "SpeedButton";
  if (name.size() != stem.size() + 1 || name.compare(0, stem.size(), stem) != 0) return 0;
  const char digit = name[stem.size()];
  return digit >= '1' && digit <= '8' ? ButtonCodes[digit - '1'] : 0;
}

TFWandleUm::TFWandleUm(vcl::TComponent* AOwner) : vcl::TForm(AOwner) {
  SetCaption("Umwandlung");
  SetBorderStyle(vcl::bsDialog);
  SetBorderIcons(0);
  SetPosition(vcl::poScreenCenter);
  SetClientWidth(231);
  SetClientHeight(68);

  SknFormFill1 = new widgets::TSknFormFill(this);
  SknFormFill1->BeginLoading();  // the hook on the form is set up when loading ends
  SetPanelBackground(SknFormFill1->FillObject());
  SknFormFill1->EndLoading();

  static constexpr int Lefts[4] = {10, 65, 120, 175};
  for (int i = 0; i < 8; ++i) {
    auto* b = new widgets::TSknSpeedButton(this);
    b->SetName("SpeedButton" + std::to_string(i + 1));
    b->SetParent(this);
    // Both colours share the same four places, since WandleUm shows one colour at a time: buttons
    // 2 and 6 both sit at 65.
    b->SetBounds(Lefts[i % 4], 10, 44, 44);
    if (auto glyph = PieceGlyph(ButtonCodes[i])) b->SetGlyph(glyph.get());
    b->OnClick = [this](vcl::TObject* s) { SpeedButton1Click(s); };
    SpeedButtons[std::size_t(i)] = b;
  }

  Timer1 = new vcl::TTimer(this);
  // Stays off until FormShow, so nothing is rendered from here while the dialog is hidden.
  Timer1->SetEnabled(false);
  Timer1->SetInterval(100);
  Timer1->OnTimer = [this](vcl::TObject* s) { Timer1Timer(s); };
  OnShow = [this](vcl::TObject* s) { FormShow(s); };
  OnClose = [this](vcl::TObject* s, vcl::TCloseAction& a) { FormClose(s, a); };
}

int8_t TFWandleUm::WandleUm(bool white) {
  PromotionChoice = 0;
  // Asked again while it is open (nothing should): no second dialog, no choice.
  if (Modal()) return 0;
  // For Black, white is false, so buttons with i from 4 to 7 match (false == false) and show.
  for (int i = 0; i < 8; ++i) SpeedButtons[std::size_t(i)]->SetVisible((i < 4) == white);
  ShowModal();
  return int8_t(PromotionChoice);
}

void TFWandleUm::FormShow(vcl::TObject*) { Timer1->SetEnabled(true); }

void TFWandleUm::FormClose(vcl::TObject*, vcl::TCloseAction&) { Timer1->SetEnabled(false); }

void TFWandleUm::SpeedButton1Click(vcl::TObject* Sender) {
  auto* button = dynamic_cast<widgets::TSknSpeedButton*>(Sender);
  if (!button) return;
  const int code = PromotionCodeOfButton(button->Name());
  if (code == 0) return;
  PromotionChoice = code;
  // A modal result only ends a modal run; a form shown otherwise has to be closed directly.
  if (Modal())
    SetModalResult(vcl::mrOk);
  else
    Close();
}

// The board behind the dialog stays alive: frames rendered and physics stepped for 5 ms.
void TFWandleUm::Timer1Timer(vcl::TObject*) { chess::WaitRendering(5); }

}  // namespace korvane::app
