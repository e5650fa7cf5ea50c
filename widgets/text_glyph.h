// A caption beside a glyph (unit SknButtonLayout and the layout routine): the button layout with
// its drop-down arrow, and SknDrawTextAndGlyph, which lays caption and glyph out, draws them and
// answers the rectangles for hit testing and the focus rectangle.
#pragma once

#include <string>

#include "platform/vcl/graphics.h"
#include "widgets/captions.h"
#include "widgets/glyph_text_layout.h"

namespace korvane::widgets {

// Where a drop-down arrow stands (unit SknButtonBase).
enum TSknArrowPosition : std::uint8_t { apRightText, apLeftText, apRightGlyph, apLeftGlyph };

class TSknButtonLayout : public TSknGlyphTextLayout {
 public:
  TSknButtonLayout();  // Alignment agCenter

  bool Arrow() const { return arrow_; }
  void SetArrow(bool Value);
  TColor ArrowColor() const { return arrowColor_; }
  void SetArrowColor(TColor Value);
  int ArrowIndent() const { return arrowIndent_; }
  void SetArrowIndent(int Value) { SetArrowValue(0, Value); }
  // Index 0 ArrowIndent; another index only notifies.
  void SetArrowValue(int Index, int Value);
  TSknArrowPosition ArrowPosition() const { return arrowPosition_; }
  void SetArrowPosition(TSknArrowPosition Value);
  TSknDDArrowSize ArrowSize() const { return arrowSize_; }  // 2..10
  void SetArrowSize(TSknDDArrowSize Value);

  // From another button layout: the five layout values and the arrow, one notification.
  void Assign(TPersistent* Source) override;

 private:
  bool arrow_ = false;
  TColor arrowColor_ = vcl::clBlack;
  int arrowIndent_ = 3;
  TSknArrowPosition arrowPosition_ = apRightText;
  TSknDDArrowSize arrowSize_ = 3;
};

// The rectangles of a layout: the union of text and glyph, the text, the glyph, and a fourth
// that is always empty.
struct TSknGlyphTextRects {
  TRect Bounds, Text, Glyph, Reserved;
};

// Layout flags.
constexpr Word sglEnabled = 0x0002;        // enabled (text colour, arrow look)
constexpr Word sglSunkenDisabled = 0x0004; // a disabled dsAuto caption looks sunken
constexpr Word sglClipText = 0x0008;       // clip the caption to its rectangle
constexpr Word sglAtOrigin = 0x0020;       // measure at the origin, not placed in Rect
constexpr Word sglFocusText = 0x0040;      // focus rectangle = text grown by 1
constexpr Word sglFocusGlyph = 0x0080;     // focus rectangle = glyph
constexpr Word sglFocusBoth = 0x0100;      // focus rectangle = text and glyph grown by 1
constexpr Word sglMeasureOnly = 0x0200;    // draw nothing (implies sglFocusBoth)
constexpr Word sglCountGlyph = 0x0400;     // count the glyph even without a glyph canvas
constexpr Word sglKeepInside = 0x0800;     // keep the text's right and bottom inside Rect

// Lays out Text (with Caption's effect) and the glyph GlyphRect of GlyphCanvas in Rect by
// Layout, and draws them. The glyph is copied plainly, by the colour TranspColor when
// TransparentGlyph, or through MaskCanvas when one is given. GlyphRect receives the focus
// rectangle.
TSknGlyphTextRects SknDrawTextAndGlyph(TCanvas* Canvas, const std::string& Text,
                                       TSkn3DCaption* Caption, const TRect& Rect,
                                       TCanvas* GlyphCanvas, TRect& GlyphRect,
                                       TCanvas* MaskCanvas, TColor TranspColor,
                                       TSknGlyphTextLayout* Layout, bool WordWrap,
                                       bool ShowAccelChar, bool TransparentGlyph, Word Flags,
                                       UINT DrawTextFlags);
// The same with a whole bitmap as glyph (its transparent colour as key; no glyph for a missing
// or empty bitmap) and Mask's canvas.
void SknDrawTextAndGlyphBitmap(TCanvas* Canvas, const std::string& Text, TSkn3DCaption* Caption,
                               const TRect& Rect, TBitmap* Glyph, TBitmap* Mask,
                               TSknGlyphTextLayout* Layout, bool WordWrap, bool ShowAccelChar,
                               bool TransparentGlyph, Word Flags, UINT DrawTextFlags);

// The stored-form properties of the glyph-text layout and the button layout.
void SknRegisterButtonLayoutClasses();

}  // namespace korvane::widgets
