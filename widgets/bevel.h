// The border of every bordered control (unit SknBevel): two custom bevel rings with a flat
// border between them, one of the standard borders, platform edges on chosen sides, or the
// window's sunken client edge. The object knows its total width, paints the border and answers
// the rectangle left inside it.
#pragma once

#include <string>

#include "platform/vcl/graphics.h"
#include "widgets/graph.h"
#include "widgets/object.h"

namespace korvane::widgets {

constexpr TSknFrameSides SknAllFrameSides =
    (1u << fsBottom) | (1u << fsLeft) | (1u << fsRight) | (1u << fsTop);

class TSknBevel : public TSknObject {
 public:
  TSknBevel();

  // bvShadow is held by both styles or neither: setting one to it sets the other too, and
  // leaving it sets the other to bvNone.
  TSknBevelStyle StyleInner() const { return styleInner_; }
  void SetStyleInner(TSknBevelStyle Value);
  TSknBevelStyle StyleOuter() const { return styleOuter_; }
  void SetStyleOuter(TSknBevelStyle Value);
  TSknBevelWidth WidthInner() const { return widthInner_; }
  void SetWidthInner(TSknBevelWidth Value);
  TSknBevelWidth WidthOuter() const { return widthOuter_; }
  void SetWidthOuter(TSknBevelWidth Value);
  TColor BorderColor() const { return colors_[0]; }
  void SetBorderColor(TColor Value) { SetColor(0, Value); }
  TSknBorderWidth BorderInnerWidth() const { return borderInnerWidth_; }
  void SetBorderInnerWidth(TSknBorderWidth Value);
  TSknBorderWidth BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(TSknBorderWidth Value);
  TSknFrameSides BorderSides() const { return borderSides_; }
  void SetBorderSides(TSknFrameSides Value);
  TSknEdgeStyle EdgeStyle() const { return edgeStyle_; }
  void SetEdgeStyle(TSknEdgeStyle Value);
  TColor LightColor() const { return colors_[1]; }
  void SetLightColor(TColor Value) { SetColor(1, Value); }
  TSknBevelMode Mode() const { return mode_; }
  void SetMode(TSknBevelMode Value);
  TColor ShadowColor() const { return colors_[2]; }
  void SetShadowColor(TColor Value) { SetColor(2, Value); }
  // Notifies only in bmStandard mode.
  TSknBorderStyle StandardStyle() const { return standardStyle_; }
  void SetStandardStyle(TSknBorderStyle Value);
  // Index 0 BorderColor, 1 LightColor, 2 ShadowColor; another index only notifies.
  void SetColor(int Index, TColor Value);
  // Set by windowed owners whose bmWindows border is the window's own client edge.
  bool NativeBorder() const { return nativeBorder_; }
  void SetNativeBorder(bool Value);

  // The total width of the border on every side.
  int BevelWidth() const { return totalWidth_; }
  // The width at the right and bottom (differs for a custom shadow bevel).
  int BevelWidthRightBottom() const { return totalWidthRB_; }
  void GetClientRect(const TRect& Rect, TRect& Inner) const;
  // Paints the border; Inner is the rectangle left inside it. Transparent leaves the flat
  // borders unpainted.
  void PaintBevel(TCanvas* Canvas, const TRect& Rect, TRect& Inner, bool Transparent);

  // Recomputes the widths, then notifies.
  void Change() override;
  void Assign(TPersistent* Source) override;
  // "{Custom style}", "{Standard style}", "{Edged style}" or "{Windows style}".
  std::string GetDisplayText() override;

 private:
  int ComputeWidth() const;
  TSknBevelStyle styleInner_ = bvNone;
  TSknBevelStyle styleOuter_ = bvNone;
  TSknBevelWidth widthInner_ = 1;
  TSknBevelWidth widthOuter_ = 1;
  TColor colors_[3] = {vcl::clBtnFace, vcl::clBtnHighlight, vcl::clBtnShadow};
  TSknBorderWidth borderInnerWidth_ = 0;
  TSknBorderWidth borderWidth_ = 0;
  TSknFrameSides borderSides_ = SknAllFrameSides;
  TSknEdgeStyle edgeStyle_ = etEtched;
  int totalWidth_ = 0;
  int totalWidthRB_ = 0;
  TSknBevelMode mode_ = bmCustom;
  TSknBorderStyle standardStyle_ = lsSingleLowered;
  bool nativeBorder_ = false;
};

void SknRegisterBevelClass();

}  // namespace korvane::widgets
