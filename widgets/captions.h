// Captions with a font effect (units Skn3DCaption and SknFXCaption): the text painted several
// times with small offsets in a light and a shadow colour (sunken, raised, shadowed, outlined or
// extruded), optionally rotated, and the measurement of the room such a caption needs.
#pragma once

#include <string>

#include "platform/vcl/graphics.h"
#include "widgets/graph.h"
#include "widgets/object.h"

namespace korvane::widgets {

using vcl::TFont;
using vcl::UINT;
using vcl::Word;

// Flags of SknDraw3DText; the text-and-glyph layout passes its own through.
constexpr Word sctEnabled = 0x0002;         // drawn as enabled
constexpr Word sctSunkenDisabled = 0x0004;  // a disabled dsAuto caption takes the sunken look
constexpr Word sctClip = 0x0008;            // clip to ClipRect, or to TextRect without one

// The effect of a caption: the Font3D property of many controls.
class TSkn3DCaption : public TSknObject {
 public:
  TSkn3DCaption();

  TSknDisabledStyle DisabledStyle() const { return disabledStyle_; }
  void SetDisabledStyle(TSknDisabledStyle Value);
  int LightDepth() const { return depth_[0]; }
  void SetLightDepth(vcl::Byte Value) { SetDepth(0, Value); }
  int ShadowDepth() const { return depth_[1]; }
  void SetShadowDepth(vcl::Byte Value) { SetDepth(1, Value); }
  TColor LightColor() const { return color_[0]; }
  void SetLightColor(TColor Value) { SetColor(0, Value); }
  TColor ShadowColor() const { return color_[1]; }
  void SetShadowColor(TColor Value) { SetColor(1, Value); }
  TSknThreeDStyle Style() const { return style_; }
  void SetStyle(TSknThreeDStyle Value);
  // The direction of the extrusion styles.
  TSknThreeDOrientation Orientation() const { return orientation_; }
  void SetOrientation(TSknThreeDOrientation Value);
  // Extra pixels between characters.
  int Tracing() const { return tracing_; }
  void SetTracing(int Value);
  // Index 0 light, 1 shadow; another index only notifies.
  void SetColor(int Index, TColor Value);
  void SetDepth(int Index, vcl::Byte Value);

  // The room the effect adds to the text's width and height.
  int EffectExtra() const;
  // Copies everything but Orientation, with one notification.
  void Assign(TPersistent* Source) override;
  // "{raised}", "{Disabled}" for tdNone ...
  std::string GetDisplayText() override;

 private:
  TSknDisabledStyle disabledStyle_ = dsAuto;
  int depth_[2] = {1, 1};
  TColor color_[2] = {vcl::clBtnHighlight, vcl::clBtnShadow};
  TSknThreeDStyle style_ = tdNone;
  TSknThreeDOrientation orientation_ = toTopLeft;
  int tracing_ = 0;
};

// A caption effect with a rotation (the FontFX property). For rotated text PosX and PosY are
// where the text starts in its rectangle; SknMeasureCaption computes them.
class TSknFxCaption : public TSkn3DCaption {
 public:
  TSknFxCaption() = default;

  // Degrees counter-clockwise, 0..360; 360 is stored as 0 and a value past 360 is ignored.
  TSknAngle Angle() const { return angle_; }
  void SetAngle(int Value);
  Word PosX() const { return pos_[0]; }
  void SetPosX(Word Value) { SetPos(0, Value); }
  Word PosY() const { return pos_[1]; }
  void SetPosY(Word Value) { SetPos(1, Value); }
  // Index 0 PosX, 1 PosY; another index only notifies.
  void SetPos(int Index, Word Value);
  // Both at once, without a notification.
  void SetPosition(Word X, Word Y);

  void Assign(TPersistent* Source) override;
  // The inherited summary with " rot: <angle>°" inside the braces when rotated.
  std::string GetDisplayText() override;

 private:
  TSknAngle angle_ = 0;
  Word pos_[2] = {0, 0};
};

// Paints Text into TextRect with the caption's effect (plainly with no caption). DrawTextFlags
// are the platform's DT_* flags; Flags the sct* flags above.
void SknDraw3DText(TCanvas* Canvas, const std::string& Text, TSkn3DCaption* Caption,
                   const TRect* ClipRect, Word Flags, UINT DrawTextFlags, const TRect& TextRect);
// The rectangle the caption needs, at Rect's top-left (its right edge limits wrapped text),
// including the effect's room and Margin + 1 on every side; the canvas takes Font. A rotated
// caption also gets its PosX and PosY here.
void SknMeasureCaption(TCanvas* Canvas, const std::string& Text, TSkn3DCaption* Caption,
                       UINT DrawTextFlags, int Margin, bool ShowAccelChar, bool WordWrap,
                       TFont* Font, TRect& Rect);
// SknMeasureCaption on a canvas of its own.
void SknGetCaptionRect(const std::string& Text, TSkn3DCaption* Caption, UINT DrawTextFlags,
                       int Margin, bool ShowAccelChar, bool WordWrap, TFont* Font, TRect& Rect);
// The measured size (margin 0, the right edge one pixel in) placed in Rect by Alignment.
void SknGetAlignedCaptionRect(TSknAlignment Alignment, const std::string& Text,
                              TSkn3DCaption* Caption, TRect& Result, UINT DrawTextFlags,
                              bool ShowAccelChar, bool WordWrap, TFont* Font, const TRect& Rect);
// Height of "W" in the font plus the room of the effect's light and shadow offsets.
int SknCaptionLineHeight(TSkn3DCaption* Caption, TFont* Font);
// Height of "Wq" in the font; 0 without a font.
int SknFontLineHeight(TFont* Font);
// The TrueType bit of the font's (or the canvas font's) text metrics.
bool SknIsTrueTypeFont(TFont* Font);
bool SknCanvasIsTrueType(TCanvas* Canvas);

// The stored-form properties of TSkn3DCaption and TSknFxCaption (done once; the constructors
// call it).
void SknRegisterCaptionClasses();

}  // namespace korvane::widgets
