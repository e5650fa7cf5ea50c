/*
 * Turns an integer value into a percentage and paints it as a solid, segmented or handler-drawn
 * bar. The value setters keep userValue_ and position_ in step and call DrawMeter, which skips
 * small moves; the setters for appearance call Refresh, and Paint draws regardless of the distance
 * moved. DrawMeter composes the picture in a bitmap, splits the area inside the bevel into a
 * filled and a remaining rectangle and hands both to the virtual DrawBar. The segment and text
 * settings are owned sub-objects that report their changes through OnChange.
 */
#include "widgets/meters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korvane::widgets {

namespace {
// Rounds to the nearest integer, halves to even (the default floating-point rounding).
int RoundEven(double v) { return int(std::lrint(v)); }
bool Horizontal(TSknMeterDirection d) { return d == mdHorizontal || d == mdHorizontalReverse; }
}  // namespace

// ---- TSknSmallBar

void TSknSmallBar::SetAutoSize(bool Value) {
  if (autoSize_ == Value) return;
  autoSize_ = Value;
  Change();
}

void TSknSmallBar::SetBarCount(vcl::Byte Value) {
  if (Value == 0) Value = 1;
  if (barCount_ == Value) return;
  barCount_ = Value;
  Change();
}

void TSknSmallBar::SetBarColor(TColor Value) {
  if (barColor_ == Value) return;
  barColor_ = Value;
  Change();
}

void TSknSmallBar::SetHSpace(vcl::Byte Value) {
  if (hSpace_ == Value) return;
  hSpace_ = Value;
  Change();
}

void TSknSmallBar::SetVSpace(vcl::Byte Value) {
  if (vSpace_ == Value) return;
  vSpace_ = Value;
  Change();
}

// Counts one gap per segment and divides what is left. 76 pixels with 10 segments and a gap of 3
// give (76 - 30) / 10 = 4; 20 pixels give -1. A result of zero or less means the gaps leave no
// room, which DrawBar handles separately.
int TSknSmallBar::SegmentSize(TSknMeterDirection Direction, int Width, int Height) const {
  const int n = barCount_;
  // Truncation toward zero, as the segment layout expects.
  return Horizontal(Direction) ? (Width - hSpace_ * n) / n : (Height - vSpace_ * n) / n;
}

void TSknSmallBar::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TSknSmallBar*>(Source)) {
    // The fields are copied directly instead of through the setters, so the owner is notified once
    // and not for each field.
    autoSize_ = s->autoSize_;
    barCount_ = s->barCount_;
    barColor_ = s->barColor_;
    hSpace_ = s->hSpace_;
    vSpace_ = s->vSpace_;
    Change();
    return;
  }
  TSknObject::Assign(Source);
}

// ---- TSknBaseMeter

TSknBaseMeter::TSknBaseMeter(TComponent* AOwner)
    : TSknGraphicControl(AOwner), font3D_(new TSkn3DCaption) {
  font3D_->OnChange = [this](TObject*) { Refresh(); };
  SetTransparent(false);
  ControlStyle = (ControlStyle & ~unsigned(csSetCaption)) | csReplicatable;
  Bevel()->SetStyleOuter(bvLowered);  // no parent yet: nothing is drawn
  SetBounds(Left(), Top(), 80, 20);
}

TSknBaseMeter::~TSknBaseMeter() {
  // The handler captures this, so it is detached before the delete; a late change must not call
  // Refresh on a meter being destroyed.
  font3D_->OnChange = nullptr;
  delete font3D_;
}

void TSknBaseMeter::SetAlignment(vcl::TAlignment Value) {
  if (alignment_ == Value) return;
  alignment_ = Value;
  Refresh();
}

void TSknBaseMeter::SetDirection(TSknMeterDirection Value) {
  if (direction_ == Value) return;
  direction_ = Value;
  Refresh();
}

void TSknBaseMeter::SetOptionsText(TSknMeterTextOptions Value) {
  if (optionsText_ == Value) return;
  optionsText_ = Value;
  Refresh();
}

void TSknBaseMeter::SetUseFontColor(bool Value) {
  if (useFontColor_ == Value) return;
  useFontColor_ = Value;
  Refresh();
}

// The divisor cannot be zero: the limits start at 0 and 100, and both limit setters refuse a value
// that would make them equal. In a range of 0 to 30, a value of 10 gives 33.3 and so 33.
TSknPercent TSknBaseMeter::PercentOf(int Value) const {
  const double p = double(Value - minValue_) / double(maxValue_ - minValue_) * 100.0;
  return TSknPercent(std::clamp(RoundEven(p), 0, 100));
}

void TSknBaseMeter::SetUserValue(int Value) {
  if (Value == userValue_) return;
  userValue_ = std::clamp(Value, minValue_, maxValue_);
  position_ = PercentOf(userValue_);
  DrawMeter();
}

void TSknBaseMeter::SetPosition(int Value) {
  Value = std::clamp(Value, 0, 100);
  if (Value == position_) return;
  position_ = TSknPercent(Value);
  // position_ keeps the percentage asked for even where the range is coarser. With 0 to 10,
  // position 37 stores userValue_ 4, which alone would be 40 percent; Recompute derives position_
  // from userValue_ again when a limit changes.
  userValue_ = minValue_ + RoundEven(position_ * 0.01 * (maxValue_ - minValue_));
  DrawMeter();
}

void TSknBaseMeter::Recompute() {
  position_ = PercentOf(userValue_);
  Refresh();
}

// A maximum below the minimum swaps the roles instead of being refused, so minValue_ stays below
// maxValue_. With 10 to 100, setting 5 gives 5 to 10, and a value of 50 drops to 10.
void TSknBaseMeter::SetMaxValue(int Value) {
  if (Value == maxValue_ || Value == minValue_) return;
  const int m = minValue_;
  minValue_ = std::min(Value, m);
  maxValue_ = std::max(Value, m);
  if (userValue_ < minValue_ || userValue_ > maxValue_) userValue_ = maxValue_;
  Recompute();
}

void TSknBaseMeter::SetMinValue(int Value) {
  if (Value == minValue_ || Value == maxValue_) return;
  const int m = maxValue_;
  minValue_ = std::min(Value, m);
  maxValue_ = std::max(Value, m);
  // A value left outside goes to the lower limit here, but to the upper one in SetMaxValue. With 0
  // to 100 and a value of 20, a minimum of 50 moves it to 50.
  if (userValue_ < minValue_ || userValue_ > maxValue_) userValue_ = minValue_;
  Recompute();
}

// Truncates to whole pixels: 50 percent of 75 is 37.
int TSknBaseMeter::BarLength(int Percent, int Extent) const {
  return std::min(Extent, int(Percent * 0.01 * Extent));
}

void TSknBaseMeter::DrawMeter(bool Force) {
  // drawing_ stops recursion when a paint or colour handler sets the value: the new value is
  // stored, but the nested call draws nothing.
  if (drawing_ || !Parent() || IsLoading()) return;
  const int c = CurrentPercent();
  const int last = lastDrawn_;
  // The distance is measured from the last drawn percentage, so small steps add up. With delta_ 5
  // and 40 drawn, 43 is skipped and 45 is drawn; reaching 0 or 100 is drawn however short the
  // step.
  if (!Force && !(std::abs(c - last) >= delta_ || (c != last && (c == 0 || c == 100)))) return;
  drawing_ = true;
  // Releases the lock and records the percentage on every way out, including an exception;
  // otherwise the meter would stay locked.
  struct Guard {
    TSknBaseMeter* m;
    int c;
    ~Guard() {
      m->drawing_ = false;
      m->lastDrawn_ = TSknPercent(c);
    }
  } guard{this, c};
  const vcl::TRect client = ClientRect();
  vcl::TBitmap bmp(client.Width(), client.Height());
  vcl::TCanvas* bc = bmp.Canvas();
  bc->Brush()->SetStyle(vcl::bsSolid);
  bc->Brush()->SetColor(Color());
  bc->FillRect(client);
  // The themed frame is not built: the bevel is the frame.
  vcl::TRect r;
  Bevel()->PaintBevel(bc, client, r, false);
  // b becomes the filled part and n the rest. They share one edge and together cover r, so the
  // text can be clipped to each without a gap or overlap.
  vcl::TRect b = r, n = r;
  if (Horizontal(direction_)) {
    const int len = BarLength(c, r.Width());
    if (direction_ == mdHorizontal) {
      b.Right = r.Left + len;
      n.Left = b.Right;
    } else {
      b.Left = r.Right - len;
      n.Right = b.Left;
    }
  } else {
    const int len = BarLength(c, r.Height());
    if (direction_ == mdVertical) {
      b.Bottom = r.Top + len;
      n.Top = b.Bottom;
    } else {
      b.Top = r.Bottom - len;
      n.Bottom = b.Top;
    }
  }
  DrawBar(bc, b, n, r);
  Canvas()->Draw(0, 0, &bmp);
  ++drawCount_;
}

void TSknBaseMeter::DrawMeterText(vcl::TCanvas* Canvas, const vcl::TRect& Bar,
                                  const vcl::TRect& Rest, const vcl::TRect& Rect,
                                  TColor BarColor) {
  if (optionsText_ == toNoText) return;
  std::string text = Caption();
  if (optionsText_ == toPercent) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%d%%", int(CurrentPercent()));
    text = buf;
  }
  Canvas->Font()->Assign(*Font());
  Canvas->Brush()->SetStyle(vcl::bsClear);
  vcl::UINT flags = vcl::DT_SINGLELINE | vcl::DT_VCENTER | vcl::DT_NOPREFIX;
  if (alignment_ == vcl::taRightJustify) flags |= vcl::DT_RIGHT;
  if (alignment_ == vcl::taCenter) flags |= vcl::DT_CENTER;
  const Word state = Enabled() ? sctEnabled : Word(0);
  if (useFontColor_) {
    SknDraw3DText(Canvas, text, font3D_, nullptr, state, flags, Rect);
    return;
  }
  // Over the filled bar the text takes the background colour, over the rest the bar's.
  if (!Bar.IsEmpty()) {
    // Both passes lay the text out in the whole Rect and differ only in clip and colour, so a
    // letter crossing the bar's edge appears in two colours without shifting.
    Canvas->Font()->SetColor(Color());
    SknDraw3DText(Canvas, text, font3D_, &Bar, state | sctClip, flags, Rect);
  }
  if (!Rest.IsEmpty()) {
    Canvas->Font()->SetColor(BarColor);
    SknDraw3DText(Canvas, text, font3D_, &Rest, state | sctClip, flags, Rect);
  }
}

void TSknBaseMeter::Paint() {
  if (IsLoading()) return;
  if (AdjustBarSize()) return;  // the resize brings a new paint
  DrawMeter(true);
  // Ends the cycle begun by AdjustBarSize, so a later paint may fit the size again.
  resizing_ = false;
}

// ---- TSknCustomProgress

TSknCustomProgress::TSknCustomProgress(TComponent* AOwner)
    : TSknBaseMeter(AOwner), smallBar_(new TSknSmallBar) {
  smallBar_->OnChange = [this](TObject*) { Refresh(); };
}

TSknCustomProgress::~TSknCustomProgress() {
  smallBar_->OnChange = nullptr;
  delete smallBar_;
}

void TSknCustomProgress::SetBarColor(TColor Value) {
  if (barColor_ == Value) return;
  barColor_ = Value;
  // The segmented styles take their colour from smallBar_, so only a solid bar needs redrawing.
  if (style_ == pgBar) Refresh();
}

void TSknCustomProgress::SetBar3D(TSknBorderStyle Value) {
  if (bar3D_ == Value) return;
  bar3D_ = Value;
  if (style_ == pgBar) Refresh();
}

void TSknCustomProgress::SetStyle(TSknProgressStyle Value) {
  if (style_ == Value) return;
  style_ = Value;
  // Delta becomes half a segment's share: 10 segments give 10 >> 1 = 5. With more than 50 segments
  // the result is 0, which SetDelta stores as 1.
  if (!IsLoading() && (Value == pgSmallBar || Value == pgSmallBarColor))
    SetDelta(vcl::Byte((100 / smallBar_->BarCount()) >> 1));
  Refresh();
}

// Fits the control to whole segments plus a closing gap. With 76 pixels inside the bevel, 10
// segments and a gap of 3, the segment size is 4 and the inner width becomes 7 * 10 + 3 = 73.
// Returns true when it resized, and Paint then leaves the drawing to the next paint.
bool TSknCustomProgress::AdjustBarSize() {
  // The paint after a resize does not measure again, so a size that was not accepted as wanted
  // cannot cause endless resizing.
  if (resizing_) return false;
  if ((style_ == pgSmallBar || style_ == pgSmallBarColor) && Align() == vcl::alNone &&
      smallBar_->AutoSize()) {
    const int e = BevelExtent2();
    const int s = smallBar_->SegmentSize(Direction(), Width() - e, Height() - e);
    const int count = smallBar_->BarCount();
    if (Direction() == mdHorizontal || Direction() == mdHorizontalReverse) {
      const int wanted = (s + smallBar_->HSpace()) * count + smallBar_->HSpace() + e;
      if (wanted != Width()) {
        resizing_ = true;
        SetWidth(wanted);
        return true;
      }
    } else {
      const int wanted = (s + smallBar_->VSpace()) * count + smallBar_->VSpace() + e;
      if (wanted != Height()) {
        resizing_ = true;
        SetHeight(wanted);
        return true;
      }
    }
  }
  resizing_ = false;
  return false;
}

void TSknCustomProgress::DrawBar(vcl::TCanvas* Canvas, const vcl::TRect& Bar,
                                 const vcl::TRect& Rest, const vcl::TRect& Rect) {
  // Without visual styles a pgXPBar meter draws as pgSmallBar.
  const TSknProgressStyle style = style_ == pgXPBar ? pgSmallBar : style_;
  Canvas->Pen()->SetStyle(vcl::psClear);
  Canvas->Brush()->SetStyle(vcl::bsSolid);
  switch (style) {
    case pgBar: {
      Canvas->Brush()->SetColor(barColor_);
      Canvas->FillRect(Bar);
      if (Position() != 0) {
        vcl::TRect b = Bar;
        SknDrawBorder(Canvas, b, bar3D_, 0);
      }
      DrawMeterText(Canvas, Bar, Rest, Rect, barColor_);
      return;
    }
    case pgSmallBar:
    case pgSmallBarColor: {
      const int h = smallBar_->HSpace(), v = smallBar_->VSpace();
      const int count = smallBar_->BarCount();
      const int s = smallBar_->SegmentSize(Direction(), Rect.Width(), Rect.Height());
      Canvas->Brush()->SetColor(smallBar_->BarColor());
      // No room for separate segments: the filled part is drawn as one block, inset by the gaps.
      if (s <= 0) {
        Canvas->FillRect(vcl::Rect(Bar.Left + h, Bar.Top + v, Bar.Right - h, Bar.Bottom - v));
      } else {
        // Segments are lit whole, by rounding: of 10, 44 percent lights 4 and 46 percent lights 5.
        const int filled = RoundEven(CurrentPercent() * 0.01 * count);
        for (int i = 0; i < filled; ++i) {
          if (style == pgSmallBarColor && OnGetColor) {
            TColor c = smallBar_->BarColor();
            OnGetColor(this, vcl::Byte(i), c);
            Canvas->Brush()->SetColor(c);
          }
          // The reverse directions count slots from the far end. With 10 segments of 4 and gaps of
          // 3, segment 0 spans 3 to 7 from the left in mdHorizontal, and 66 to 70 in
          // mdHorizontalReverse.
          const int j = count - i;
          vcl::TRect seg;
          switch (Direction()) {
            case mdHorizontal:
              seg = vcl::Rect(Rect.Left + (h + s) * i + h, Rect.Top + v,
                              Rect.Left + (h + s) * (i + 1), Rect.Bottom - v);
              break;
            case mdHorizontalReverse:
              seg = vcl::Rect(Rect.Left + (h + s) * (j - 1) + h, Rect.Top + v,
                              Rect.Left + (h + s) * j, Rect.Bottom - v);
              break;
            case mdVertical:
              seg = vcl::Rect(Rect.Left + h, Rect.Top + (v + s) * i + v, Rect.Right - h,
                              Rect.Top + (v + s) * (i + 1));
              break;
            case mdVerticalReverse:
              seg = vcl::Rect(Rect.Left + h, Rect.Top + (v + s) * (j - 1) + v, Rect.Right - h,
                              Rect.Top + (v + s) * j);
              break;
          }
          Canvas->FillRect(seg);
        }
      }
      // The text changes colour at the exact percentage edge, which may lie inside a segment or a
      // gap.
      DrawMeterText(Canvas, Bar, Rest, Rect, smallBar_->BarColor());
      return;
    }
    case pgOwnerDraw:
      // The handler gets the bitmap's canvas with background and bevel already drawn; caption or
      // percentage is left to it.
      if (OnPaint) OnPaint(this, Canvas, Bar, Rest, Rect);
      return;
    default:
      return;
  }
}

TSknProgress::TSknProgress(TComponent* AOwner) : TSknCustomProgress(AOwner) {
  // This is the background, and also the text colour over the filled bar unless UseFontColor is
  // set.
  SetColor(vcl::clWindow);
}

}  // namespace korvane::widgets
