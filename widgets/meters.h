// Meters: TSknBaseMeter (a value between MinValue and MaxValue shown as a filled bar with an
// optional caption or percentage, drawn off-screen and only when the percentage moved far
// enough), TSknCustomProgress and TSknProgress (solid or segmented bars, owner drawing) and
// TSknSmallBar, the segment settings. The program's option sliders are progress bars whose
// window sets UserValue from the mouse.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/vcl/stdctrls.h"
#include "widgets/captions.h"
#include "widgets/control_bases.h"

namespace korvane::widgets {

enum TSknProgressStyle : std::uint8_t { pgBar, pgSmallBar, pgSmallBarColor, pgOwnerDraw, pgXPBar };
using TSknPercent = std::uint8_t;

using TSknProgressPaintEvent =
    std::function<void(vcl::TObject* Sender, vcl::TCanvas* aCanvas, const vcl::TRect& dest,
                       const vcl::TRect& notDest, const vcl::TRect& aRect)>;
using TSknProgressColorEvent =
    std::function<void(vcl::TObject* Sender, vcl::Byte nr, vcl::TColor& aColor)>;

// Segment settings of a progress bar; every change notifies.
class TSknSmallBar : public TSknObject {
 public:
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool Value);
  // At least 1: 0 is stored as 1, since the segment sizes divide by it.
  vcl::Byte BarCount() const { return barCount_; }
  void SetBarCount(vcl::Byte Value);
  TColor BarColor() const { return barColor_; }
  void SetBarColor(TColor Value);
  vcl::Byte HSpace() const { return hSpace_; }
  void SetHSpace(vcl::Byte Value);
  vcl::Byte VSpace() const { return vSpace_; }
  void SetVSpace(vcl::Byte Value);
  int SegmentSize(TSknMeterDirection Direction, int Width, int Height) const;
  void Assign(TPersistent* Source) override;

 private:
  bool autoSize_ = true;
  vcl::Byte barCount_ = 10;
  TColor barColor_ = 0x800000;
  vcl::Byte hSpace_ = 3, vSpace_ = 3;
};

class TSknBaseMeter : public TSknGraphicControl {
 public:
  explicit TSknBaseMeter(TComponent* AOwner);
  ~TSknBaseMeter() override;

  TSkn3DCaption* Font3D() const { return font3D_; }
  void SetFont3D(TSkn3DCaption* Value) { font3D_->Assign(Value); }
  vcl::TAlignment Alignment() const { return alignment_; }
  void SetAlignment(vcl::TAlignment Value);
  TSknMeterDirection Direction() const { return direction_; }
  void SetDirection(TSknMeterDirection Value);
  int MaxValue() const { return maxValue_; }
  void SetMaxValue(int Value);
  int MinValue() const { return minValue_; }
  void SetMinValue(int Value);
  TSknPercent Position() const { return position_; }
  void SetPosition(int Value);
  TSknPercent Step() const { return step_; }
  void SetStep(TSknPercent Value) { step_ = Value; }
  TSknMeterTextOptions OptionsText() const { return optionsText_; }
  void SetOptionsText(TSknMeterTextOptions Value);
  bool UseFontColor() const { return useFontColor_; }
  void SetUseFontColor(bool Value);
  int UserValue() const { return userValue_; }
  void SetUserValue(int Value);
  vcl::Byte Delta() const { return delta_; }
  void SetDelta(vcl::Byte Value) { delta_ = Value ? Value : 1; }
  bool SupportsThemes() override { return true; }

  // The value as a rounded, clamped percentage of the range.
  TSknPercent PercentOf(int Value) const;
  // Draws when the percentage moved by Delta or reached an end (Force: always).
  void DrawMeter(bool Force = false);
  // How many times the meter was actually drawn (for the slider's benchmark and tests).
  int DrawCount() const { return drawCount_; }

 protected:
  virtual bool AdjustBarSize() { return false; }
  virtual void DrawBar(vcl::TCanvas*, const vcl::TRect&, const vcl::TRect&, const vcl::TRect&) {}
  virtual TSknPercent CurrentPercent() { return position_; }
  int BarLength(int Percent, int Extent) const;
  void DrawMeterText(vcl::TCanvas* Canvas, const vcl::TRect& Bar, const vcl::TRect& Rest,
                     const vcl::TRect& Rect, TColor BarColor);
  void Paint() override;
  void TextChanged() override { Refresh(); }
  bool resizing_ = false;

 private:
  void Recompute();
  TSkn3DCaption* font3D_;
  vcl::TAlignment alignment_ = vcl::taCenter;
  TSknMeterDirection direction_ = mdHorizontal;
  int maxValue_ = 100, minValue_ = 0;
  TSknPercent position_ = 0, lastDrawn_ = 0, step_ = 10;
  TSknMeterTextOptions optionsText_ = toNoText;
  bool useFontColor_ = false;
  int userValue_ = 0;
  vcl::Byte delta_ = 1;
  bool drawing_ = false;
  int drawCount_ = 0;
};

class TSknCustomProgress : public TSknBaseMeter {
 public:
  explicit TSknCustomProgress(TComponent* AOwner);
  ~TSknCustomProgress() override;

  TColor BarColor() const { return barColor_; }
  void SetBarColor(TColor Value);
  TSknBorderStyle Bar3D() const { return bar3D_; }
  void SetBar3D(TSknBorderStyle Value);
  TSknSmallBar* SmallBar() const { return smallBar_; }
  void SetSmallBar(TSknSmallBar* Value) { smallBar_->Assign(Value); }
  TSknProgressStyle Style() const { return style_; }
  void SetStyle(TSknProgressStyle Value);
  TSknProgressPaintEvent OnPaint;
  TSknProgressColorEvent OnGetColor;

 protected:
  bool AdjustBarSize() override;
  void DrawBar(vcl::TCanvas* Canvas, const vcl::TRect& Bar, const vcl::TRect& Rest,
               const vcl::TRect& Rect) override;

 private:
  TColor barColor_ = 0x800000;
  TSknBorderStyle bar3D_ = lsNone;
  TSknSmallBar* smallBar_;
  TSknProgressStyle style_ = pgSmallBar;
};

class TSknProgress : public TSknCustomProgress {
 public:
  explicit TSknProgress(TComponent* AOwner);
};

}  // namespace korvane::widgets
