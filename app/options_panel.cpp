#include "app/options_panel.h"

#include <algorithm>

#include "app/main_window_base.h"
#include "chess/board.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/stdctrls.h"
#include "widgets/effect_button.h"
#include "widgets/labels.h"
#include "widgets/meters.h"
#include "widgets/speed_button.h"

namespace korvane::app {

using namespace korvane::widgets;

namespace {

constexpr int GlyphSize = 14;

// The toggles' face: four pictures side by side, a box for up, disabled and hot, a ticked box
// for down, so that a toggle shows its state at a glance.
void PaintToggleGlyph(vcl::TBitmap& strip) {
  strip.SetWidth(4 * GlyphSize);
  strip.SetHeight(GlyphSize);
  vcl::TCanvas* c = strip.Canvas();
  // The corner pixel gives the transparent colour: a margin of its own keeps the boxes' frames.
  c->Brush()->SetColor(vcl::clFuchsia);
  c->FillRect(vcl::TRect(0, 0, 4 * GlyphSize, GlyphSize));
  const vcl::TColor back[4] = {vcl::clWhite, vcl::RGB(200, 200, 200), vcl::RGB(225, 235, 255), vcl::clWhite};
  for (int i = 0; i < 4; ++i) {
    const int x = i * GlyphSize;
    c->Brush()->SetColor(back[i]);
    c->Pen()->SetColor(i == 1 ? vcl::RGB(140, 140, 140) : vcl::RGB(30, 30, 30));
    c->Pen()->SetWidth(1);
    c->Rectangle(x + 1, 0, x + GlyphSize, GlyphSize - 1);
  }
  c->Pen()->SetColor(vcl::RGB(0, 120, 0));
  c->Pen()->SetWidth(2);
  const int x = 3 * GlyphSize;
  c->MoveTo(x + 3, 7);
  c->LineTo(x + 6, 10);
  c->LineTo(x + 11, 3);
}

}  // namespace

void PlaceInRow(vcl::TControl* c, int Top, int Column, int Left, int Width, int Height) {
  using namespace option_rows;
  const int top = Height < RowHeight ? Top + (RowHeight - Height) / 2 - 2 : Top;
  c->SetBounds(Margin + Column * (ColumnWidth + Margin) + Left, top, Width, Height);
}

void ShowLevel(vcl::TCustomComboBox& list, int level) {
  list.SetItemIndex(std::clamp(level, 1, std::max(1, list.Items()->Count())) - 1);
}

void UseToggleGlyph(std::initializer_list<TSknSpeedButton*> toggles) {
  vcl::TBitmap glyph;
  PaintToggleGlyph(glyph);
  for (TSknSpeedButton* t : toggles) {
    t->SetCaption("");
    t->SetGlyph(&glyph);
    t->SetNumGlyphs(4);
  }
}

int SliderValueAt(int X, int Width, int Min, int Max) {
  if (Width <= 0) return Min;
  // Exact integer arithmetic: a quotient and a remainder decide the rounding.
  const long long numerator = static_cast<long long>(X) * (Max - Min);
  long long q = numerator / Width;
  long long r = numerator % Width;
  if (r < 0) {  // floor division for points left of the edge
    r += Width;
    --q;
  }
  // The whole value is rounded: a half goes to the even one of its two neighbours.
  if (2 * r > Width || (2 * r == Width && ((Min + q) & 1) != 0)) ++q;
  return static_cast<int>(Min + q);
}

void TMainWindow::BuildOptionsShared() {
  auto label = [this](const char* caption) {
    auto* l = new TSknLabel(this);
    l->SetParent(pOptionen);
    l->SetBounds(0, 0, 120, 18);
    l->SetCaption(caption);
    return l;
  };
  lbNetwork = label("Network game");
  btNTConnect = new TSknSpeedButton(this);
  btNTConnect->SetParent(pOptionen);
  btNTConnect->SetBounds(0, 0, 70, 22);
  btNTConnect->SetGroupIndex(40);
  btNTConnect->SetAllowAllUp(true);
  btNTConnect->SetCaption("Connect");
  lbIP = label("IP");
  edIPAdresse = new vcl::TEdit(this);
  edIPAdresse->SetParent(pOptionen);
  edIPAdresse->SetBounds(0, 0, 120, 22);
  lbNetworkgame = label("");
  btOptionsClose = new TSkn3DEffectButton(this);
  btOptionsClose->SetParent(pOptionen);
  btOptionsClose->SetBounds(0, 0, 100, 30);
  btOptionsClose->SetCaption("Close");
  btOptionsClose->OnClick = [this](TObject* s) { btOptionsCloseClick(s); };

  auto down = [this](TObject* s, vcl::TMouseButton b, vcl::TShiftState sh, int x, int y) {
    OptionSliderMouseDown(s, b, sh, x, y);
  };
  auto move = [this](TObject* s, vcl::TShiftState sh, int x, int y) { OptionSliderMouseMove(s, sh, x, y); };
  for (TSknProgress* slider : {pgZughoehe, pgFigureSize, pgAnimSpeed, pgBrightness, pgVolumeSnd, pgVolumeMusic}) {
    slider->OnMouseDown = down;
    slider->OnMouseMove = move;
  }
}

void TMainWindow::OptionSliderMouseDown(TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                                        int Y) {
  // Only the left button drags a slider: a right press would leave the left one held.
  if (Button != vcl::mbLeft) return;
  SetMouseButton(vcl::mbLeft, true);
  OptionSliderMouseMove(Sender, Shift, X, Y);
}

void TMainWindow::OptionSliderMouseMove(TObject* Sender, vcl::TShiftState, int X, int) {
  auto* slider = dynamic_cast<TSknProgress*>(Sender);
  if (!slider || !LeftButtonHeld() || X < 0) return;
  slider->SetUserValue(SliderValueAt(X, slider->Width(), slider->MinValue(), slider->MaxValue()));
  OptionSliderChanged(slider);
}

void TMainWindow::cbOptGegnerChange(TObject*) {
  // A choice made here (never during a network game, which disables the list) is the one kept.
  KeptOpponent = -1;
  const int opponent = cbOptGegner->ItemIndex();
  cbSchwierigkeit->SetEnabled(opponent > 0);
  cbGameMode->SetEnabled(opponent > 0);
  if (opponent > 0) cbSchwierigkeit->SetItemIndex(opponent);
}

bool TMainWindow::ApplyOpponentChoice(bool styleNow) {
  const int opponent = cbOptGegner->ItemIndex();
  const int mode = cbGameMode->ItemIndex();
  if (opponent <= 0) {
    chess::Players[0].IsComputer = false;
    chess::Players[1].IsComputer = false;
  } else {
    if (styleNow) chess::SetOpponentStrength(uint8_t(opponent - 1));
    chess::Players[0].IsComputer = mode == 0 || mode == 2;
    chess::Players[1].IsComputer = mode == 1 || mode == 2;
  }
  OrientBoard2D(mode != 0);
  const bool network = chess::IsNetworkGame();
  if (network) {
    chess::Players[0].IsComputer = false;
    chess::Players[1].IsComputer = false;
    cbOptGegner->SetItemIndex(0);
    // The host who changed colour looks from the new one.
    FaceOwnSide(false);
  }
  return network;
}

}  // namespace korvane::app
