// The promotion dialog: when a human move takes a pawn to the last rank, the game asks for the
// new piece here. Four piece buttons of the mover's colour; the scene behind the dialog keeps
// being rendered while it is open. Shared by both builds.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/vcl/forms.h"

namespace korvane::vcl {
class TTimer;
}
namespace korvane::widgets {
class TSknFormFill;
class TSknSpeedButton;
}  // namespace korvane::widgets

namespace korvane::app {

// The piece chosen in the dialog (signed piece code), 0 while none.
extern int PromotionChoice;

// The piece code a button of the dialog returns by the digit that ends its name
// ("SpeedButton1" .. "SpeedButton8"); 0 for any other name.
int PromotionCodeOfButton(const std::string& name);

class TFWandleUm : public vcl::TForm {
 public:
  explicit TFWandleUm(vcl::TComponent* AOwner);

  // Shows the row of the mover's colour modally; the chosen piece code, or 0 when the dialog
  // was closed without a choice.
  int8_t WandleUm(bool white);

  void FormShow(vcl::TObject* Sender);
  void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
  // The one click handler of the eight buttons.
  void SpeedButton1Click(vcl::TObject* Sender);
  void Timer1Timer(vcl::TObject* Sender);

  widgets::TSknFormFill* SknFormFill1 = nullptr;
  // SpeedButton1 .. SpeedButton8: White's queen, rook, bishop, knight, then Black's.
  std::array<widgets::TSknSpeedButton*, 8> SpeedButtons{};
  vcl::TTimer* Timer1 = nullptr;
};

extern TFWandleUm* FWandleUm;

}  // namespace korvane::app
