// Gradients (unit SknGradient): a persistent description (style, step count, two colours or a
// list of colours) kept as a ready list of step colours, and the fill that paints such a list as
// bands, rectangles, ellipses or triangles.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/graphics.h"
#include "widgets/graph.h"
#include "widgets/object.h"

namespace korvane::widgets {

using vcl::Byte;
using vcl::Word;

// Flags of SknGradientFill.
constexpr Word sgfClip = 0x0001;       // clip to the rectangle (moved by ClipOffset)
constexpr Word sgfOffscreen = 0x0004;  // paint on an off-screen bitmap, then copy it
constexpr Word sgfPalette = 0x1000;    // select and realise the palette

class TSknGradient : public TSknObject {
 public:
  TSknGradient();
  ~TSknGradient() override;

  TSknColorCount ColorCount() const { return colorCount_; }
  void SetColorCount(TSknColorCount Value);
  TColor Color() const { return color_; }
  void SetColor(TColor Value);
  TColor EndColor() const { return endColor_; }
  void SetEndColor(TColor Value);
  bool PaletteRealize() const { return paletteRealize_; }
  void SetPaletteRealize(bool Value);
  TSknGradientStyle Style() const { return style_; }
  void SetStyle(TSknGradientStyle Value);
  // True: from Color to EndColor; false: through the colours of ColorList.
  bool TwoColors() const { return twoColors_; }
  void SetTwoColors(bool Value);
  // The colours of list mode; setting them rebuilds the steps.
  const std::vector<TColor>& ColorList() const { return colorList_; }
  void SetColorList(const std::vector<TColor>& Value);

  // The step colours (RGB) the description yields.
  const std::vector<TColor>& Steps() const { return steps_; }
  // The palette of the steps; nullptr unless PaletteRealize.
  vcl::HPALETTE Palette() const { return palette_; }
  void RealizePalette(TCanvas* Canvas);

  // Rebuilds the steps, then notifies.
  void Change() override;
  void Assign(TPersistent* Source) override;
  // "vertical, Col: 16, 2 col mode".
  std::string GetDisplayText() override;
  // "ColorList": the colour list as a list of integers, written only when not empty.
  void DefineProperties(vcl::TFiler* Filer) override;

 private:
  void BuildSteps();
  TSknColorCount colorCount_ = 16;
  TColor color_ = vcl::clBlue;
  std::vector<TColor> steps_;
  TColor endColor_ = vcl::clBlack;
  bool paletteRealize_ = false;
  vcl::HPALETTE palette_ = nullptr;
  TSknGradientStyle style_ = gstVertical;
  std::vector<TColor> colorList_;
  bool twoColors_ = true;
};

// Count steps from FromColor to ToColor appended to List (cleared first when First); without
// First the segment's first colour is left out, as it ends the previous segment.
void SknFillColorList(TColor FromColor, TColor ToColor, Byte Count, bool First,
                      std::vector<TColor>* List);
// Paints the steps into Rect by Style (flags above; ClipOffset moves the clip rectangle by its
// low word horizontally and its high word vertically).
void SknGradientFill(TCanvas* Canvas, const TRect& Rect, TSknGradientStyle Style, int ClipOffset,
                     Word Flags, vcl::HPALETTE Palette, const std::vector<TColor>* Steps);
// A fill of Count steps from FromColor to ToColor without a gradient object.
void SknGradientFillColors(TCanvas* Canvas, const TRect& Rect, TColor FromColor, int ClipOffset,
                           Word Flags, TSknGradientStyle Style, int Count, TColor ToColor);

void SknRegisterGradientClass();

}  // namespace korvane::widgets
