/*
 * Keeps the settings of a control's border, works out how wide that border is, paints it and
 * reports the rectangle left inside. A setter drops an unchanged value, stores a new one and
 * normally ends in Change, which refreshes two cached widths and then notifies through the base
 * class. GetClientRect and PaintBevel both lean on those cached widths, so a field written without
 * a following Change leaves layout and painting on old numbers. Painting works from the outside in
 * on one shrinking rectangle, with the inner flat border last. The class is also registered with
 * its stored properties, whose accessors go through the same setters.
 */
#include "widgets/bevel.h"

#include "widgets/stored_props.h"

namespace korvane::widgets {

using vcl::TPersistent;

namespace {

// Frame styles take one pixel more than their set width; ComputeWidth adds it for each ring.
bool IsFrameStyle(TSknBevelStyle Style) {
  return Style == bvFrameLowered || Style == bvFrameRaised;
}

// A side's enumerator is its bit number in the set, not a mask.
bool HasSide(TSknFrameSides Sides, TSknFrameSide Side) { return Sides & (1u << Side); }

}  // namespace

// No Change is needed here: with the default fields (custom mode, both styles bvNone, flat widths
// 0) the computed width is 0, which the cached widths already hold.
TSknBevel::TSknBevel() { SknRegisterBevelClass(); }

void TSknBevel::SetStyleInner(TSknBevelStyle Value) {
  if (Value == styleInner_) return;
  // Taken before the field is overwritten, since only a step away from bvShadow may reset the
  // other style. Going from bvLowered to bvRaised leaves the outer style alone.
  const bool wasShadow = styleInner_ == bvShadow;
  styleInner_ = Value;
  if (Value == bvShadow) styleOuter_ = bvShadow;
  else if (wasShadow) styleOuter_ = bvNone;
  Change();
}

void TSknBevel::SetStyleOuter(TSknBevelStyle Value) {
  if (Value == styleOuter_) return;
  const bool wasShadow = styleOuter_ == bvShadow;
  styleOuter_ = Value;
  if (Value == bvShadow) styleInner_ = bvShadow;
  else if (wasShadow) styleInner_ = bvNone;
  Change();
}

void TSknBevel::SetWidthInner(TSknBevelWidth Value) {
  // A width above 50 is ignored rather than clamped, so the old width stays and nobody is
  // notified.
  if (Value > 50 || Value == widthInner_) return;
  widthInner_ = Value;
  Change();
}

void TSknBevel::SetWidthOuter(TSknBevelWidth Value) {
  if (Value > 50 || Value == widthOuter_) return;
  widthOuter_ = Value;
  Change();
}

void TSknBevel::SetBorderInnerWidth(TSknBorderWidth Value) {
  if (Value == borderInnerWidth_) return;
  borderInnerWidth_ = Value;
  Change();
}

void TSknBevel::SetBorderWidth(TSknBorderWidth Value) {
  if (Value == borderWidth_) return;
  borderWidth_ = Value;
  Change();
}

void TSknBevel::SetBorderSides(TSknFrameSides Value) {
  // Unknown bits are removed before the comparison, so a value that differs only in them counts as
  // unchanged.
  Value &= SknAllFrameSides;
  if (Value == borderSides_) return;
  borderSides_ = Value;
  Change();
}

void TSknBevel::SetEdgeStyle(TSknEdgeStyle Value) {
  if (Value == edgeStyle_) return;
  edgeStyle_ = Value;
  Change();
}

void TSknBevel::SetMode(TSknBevelMode Value) {
  if (Value == mode_) return;
  mode_ = Value;
  Change();
}

void TSknBevel::SetStandardStyle(TSknBorderStyle Value) {
  if (Value == standardStyle_) return;
  standardStyle_ = Value;
  // The style affects width and painting only in bmStandard. In another mode it is just stored,
  // and a later SetMode recomputes the widths with it.
  if (mode_ == bmStandard) Change();
}

void TSknBevel::SetColor(int Index, TColor Value) {
  if (Index >= 0 && Index <= 2) {
    if (colors_[Index] == Value) return;
    colors_[Index] = Value;
  }
  Change();
}

void TSknBevel::SetNativeBorder(bool Value) {
  if (Value == nativeBorder_) return;
  nativeBorder_ = Value;
  Change();
}

// Gives the width for the current mode. Custom example: outer bvFrameLowered of 2, border 1, inner
// bvRaised of 1, inner border 3 gives 1 + 3, plus 2 + 1, plus 1, so 8.
int TSknBevel::ComputeWidth() const {
  switch (mode_) {
    case bmCustom: {
      // For a shadow this is the left and top width only; Change works out the wider right and
      // bottom. borderWidth_ plays no part, as PaintBevel draws no middle border for a shadow.
      if (styleInner_ == bvShadow) return widthInner_ + borderInnerWidth_;
      int w = borderWidth_ + borderInnerWidth_;
      if (styleOuter_ != bvNone) w += widthOuter_ + (IsFrameStyle(styleOuter_) ? 1 : 0);
      if (styleInner_ != bvNone) w += widthInner_ + (IsFrameStyle(styleInner_) ? 1 : 0);
      return w;
    }
    case bmStandard: return SknBorderStyleWidth(standardStyle_) + borderInnerWidth_;
    // The edge counts 2 pixels as soon as one side is chosen, and nothing when the set is empty.
    case bmEdge: return (borderSides_ ? 2 : 0) + borderInnerWidth_;
    // With a native border the result is 0 even if an inner border width is set, which makes
    // PaintBevel return at once and leave the frame to the window.
    case bmWindows: return nativeBorder_ ? 0 : borderInnerWidth_ + 2;
  }
  // Reached only when mode_ holds a value outside the four modes, which SetMode does not reject.
  return 0;
}

// The widths must be refreshed before the base call, so that whoever is notified reads the new
// ones. A shadow with inner width 2, outer width 3 and inner border 1 gives 3 at the left and top
// and 6 at the right and bottom.
void TSknBevel::Change() {
  totalWidth_ = ComputeWidth();
  totalWidthRB_ = mode_ == bmCustom && styleOuter_ == bvShadow
                      ? widthInner_ + widthOuter_ + borderInnerWidth_
                      : totalWidth_;
  TSknObject::Change();
}

// Copies the fields directly instead of calling the setters: the linked shadow styles arrive as a
// pair, and a single Change covers the whole copy. A source of another type, or null, is left to
// the base class.
void TSknBevel::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TSknBevel*>(Source);
  if (!other) {
    TSknObject::Assign(Source);
    return;
  }
  styleInner_ = other->styleInner_;
  styleOuter_ = other->styleOuter_;
  widthInner_ = other->widthInner_;
  widthOuter_ = other->widthOuter_;
  colors_[0] = other->colors_[0];
  colors_[1] = other->colors_[1];
  colors_[2] = other->colors_[2];
  borderInnerWidth_ = other->borderInnerWidth_;
  borderWidth_ = other->borderWidth_;
  borderSides_ = other->borderSides_;
  edgeStyle_ = other->edgeStyle_;
  mode_ = other->mode_;
  standardStyle_ = other->standardStyle_;
  nativeBorder_ = other->nativeBorder_;
  Change();
}

std::string TSknBevel::GetDisplayText() {
  switch (mode_) {
    case bmStandard: return "{Standard style}";
    case bmEdge: return "{Edged style}";
    case bmWindows: return "{Windows style}";
    default: return "{Custom style}";
  }
}

// Gives the inner rectangle without painting. With the shadow widths 2, 3 and inner border 1, (0,
// 0, 100, 40) becomes (3, 3, 94, 34); other borders shrink all four sides by the same total.
void TSknBevel::GetClientRect(const TRect& Rect, TRect& Inner) const {
  Inner = Rect;
  if (mode_ == bmCustom && styleOuter_ == bvShadow) {
    const int lt = widthInner_ + borderInnerWidth_;
    const int rb = widthInner_ + widthOuter_ + borderInnerWidth_;
    Inner = TRect(Rect.Left + lt, Rect.Top + lt, Rect.Right - rb, Rect.Bottom - rb);
    return;
  }
  vcl::InflateRect(Inner, -totalWidth_, -totalWidth_);
}

void TSknBevel::PaintBevel(TCanvas* Canvas, const TRect& Rect, TRect& Inner, bool Transparent) {
  // Without a canvas the full rectangle comes back, not the one reduced by the border width.
  if (totalWidth_ == 0 || !Canvas) {
    Inner = Rect;
    return;
  }
  // r carries the room still free from one step to the next, and what is left at the end becomes
  // Inner.
  TRect r = Rect;
  // Flat one-pixel frames in the border colour, or just the room when transparent.
  auto flatBorder = [&](int Width) {
    if (Transparent) {
      vcl::InflateRect(r, -Width, -Width);
      return;
    }
    for (int i = 0; i < Width; ++i) {
      Canvas->Brush()->SetColor(BorderColor());
      Canvas->FrameRect(r);
      vcl::InflateRect(r, -1, -1);
    }
  };
  switch (mode_) {
    case bmCustom:
      if (styleOuter_ == bvShadow) {
        SknDrawShadowFrame(Canvas, r, LightColor(), Transparent, widthInner_, widthOuter_,
                           BorderColor(), ShadowColor());
      } else {
        SknDrawBevel(Canvas, r, styleOuter_, widthOuter_, ShadowColor(), LightColor());
        flatBorder(borderWidth_);
        SknDrawBevel(Canvas, r, styleInner_, widthInner_, ShadowColor(), LightColor());
      }
      break;
    case bmStandard: SknDrawBorder(Canvas, r, standardStyle_, 0); break;
    case bmEdge: {
      if (!borderSides_) break;
      static const vcl::UINT kEdges[] = {vcl::BDR_RAISEDINNER, vcl::BDR_RAISEDOUTER,
                                         vcl::BDR_SUNKENINNER, vcl::BDR_SUNKENOUTER,
                                         vcl::EDGE_BUMP,       vcl::EDGE_ETCHED,
                                         vcl::EDGE_RAISED,     vcl::EDGE_SUNKEN};
      vcl::UINT flags = 0;
      if (HasSide(borderSides_, fsBottom)) flags |= vcl::BF_BOTTOM;
      if (HasSide(borderSides_, fsTop)) flags |= vcl::BF_TOP;
      if (HasSide(borderSides_, fsRight)) flags |= vcl::BF_RIGHT;
      if (HasSide(borderSides_, fsLeft)) flags |= vcl::BF_LEFT;
      TRect edge = r;
      // The table follows the order of the edge style enumerators, so the two must change
      // together. A value past etSunken falls back to etEtched instead of reading beyond the
      // table.
      vcl::DrawEdge(Canvas, edge, kEdges[edgeStyle_ <= etSunken ? edgeStyle_ : etEtched], flags);
      // Inside: 2 pixels off every chosen side. Opaque: the 2-pixel band inside the sides
      // without an edge takes the brush (the system clips to the band and fills the
      // rectangle; filling the band's pieces paints the same pixels).
      TRect inner = r;
      if (HasSide(borderSides_, fsLeft)) inner.Left += 2;
      if (HasSide(borderSides_, fsTop)) inner.Top += 2;
      if (HasSide(borderSides_, fsRight)) inner.Right -= 2;
      if (HasSide(borderSides_, fsBottom)) inner.Bottom -= 2;
      if (!Transparent) {
        // With only fsBottom chosen, (0, 0, 100, 50) gives keep (2, 2, 98, 50): the top, left and
        // right bands are filled and the bottom is left to the edge. The fill uses the brush the
        // canvas already carries, as flatBorder sets its colour only later.
        TRect keep = r;  // R grown by 2 on the chosen sides, then shrunk by 2 on all
        if (!HasSide(borderSides_, fsLeft)) keep.Left += 2;
        if (!HasSide(borderSides_, fsTop)) keep.Top += 2;
        if (!HasSide(borderSides_, fsRight)) keep.Right -= 2;
        if (!HasSide(borderSides_, fsBottom)) keep.Bottom -= 2;
        if (keep.Top > r.Top) Canvas->FillRect(TRect(r.Left, r.Top, r.Right, keep.Top));
        if (keep.Bottom < r.Bottom) Canvas->FillRect(TRect(r.Left, keep.Bottom, r.Right, r.Bottom));
        if (keep.Left > r.Left) Canvas->FillRect(TRect(r.Left, keep.Top, keep.Left, keep.Bottom));
        if (keep.Right < r.Right) Canvas->FillRect(TRect(keep.Right, keep.Top, r.Right, keep.Bottom));
      }
      r = inner;
      break;
    }
    case bmWindows: SknDrawBorder(Canvas, r, lsLoweredExt, 0); break;
  }
  // Shared by all modes, which is why each branch of ComputeWidth that returns a painted width
  // includes borderInnerWidth_.
  flatBorder(borderInnerWidth_);
  Inner = r;
}

void SknRegisterBevelClass() {
  // The static initialiser runs the registration once, however many bevels are constructed.
  static const bool done = [] {
    using B = TSknBevel;
    using stored::Color;
    using stored::Enum;
    using stored::Ordinal;
    // The names stand in enumerator order, because the accessors pass the style as its plain
    // number. The defaults given below equal the field initialisers in the class; if one changes,
    // the other must too, or a value left out as default would load as something else.
    const std::vector<std::string> styles = {"bvNone",        "bvLowered",     "bvRaised",
                                             "bvFrameLowered", "bvFrameRaised", "bvNormal",
                                             "bvShadow"};
    vcl::TPropInfo mode = Enum<B>("Mode", bmCustom,
                                  {"bmCustom", "bmStandard", "bmEdge", "bmWindows"},
                                  [](B* b) -> long long { return b->Mode(); },
                                  [](B* b, long long v) { b->SetMode(TSknBevelMode(v)); });
    mode.HasDefault = false;  // always stored
    vcl::RegisterClass(
        "TSknBevel", "", nullptr,
        {Enum<B>("StyleInner", bvNone, styles, [](B* b) -> long long { return b->StyleInner(); },
                 [](B* b, long long v) { b->SetStyleInner(TSknBevelStyle(v)); }),
         Enum<B>("StyleOuter", bvNone, styles, [](B* b) -> long long { return b->StyleOuter(); },
                 [](B* b, long long v) { b->SetStyleOuter(TSknBevelStyle(v)); }),
         Ordinal<B>("WidthInner", vcl::pkInteger, 1, 0, 50,
                    [](B* b) -> long long { return b->WidthInner(); },
                    [](B* b, long long v) { b->SetWidthInner(TSknBevelWidth(v)); }),
         Ordinal<B>("WidthOuter", vcl::pkInteger, 1, 0, 50,
                    [](B* b) -> long long { return b->WidthOuter(); },
                    [](B* b, long long v) { b->SetWidthOuter(TSknBevelWidth(v)); }),
         Color<B>("BorderColor", vcl::clBtnFace, [](B* b) -> long long { return b->BorderColor(); },
                  [](B* b, long long v) { b->SetBorderColor(TColor(v)); }),
         Ordinal<B>("BorderInnerWidth", vcl::pkInteger, 0, 0, 255,
                    [](B* b) -> long long { return b->BorderInnerWidth(); },
                    [](B* b, long long v) { b->SetBorderInnerWidth(TSknBorderWidth(v)); }),
         Ordinal<B>("BorderWidth", vcl::pkInteger, 0, 0, 255,
                    [](B* b) -> long long { return b->BorderWidth(); },
                    [](B* b, long long v) { b->SetBorderWidth(TSknBorderWidth(v)); }),
         Ordinal<B>("BorderSides", vcl::pkSet, SknAllFrameSides, 0, SknAllFrameSides,
                    [](B* b) -> long long { return b->BorderSides(); },
                    [](B* b, long long v) { b->SetBorderSides(TSknFrameSides(v)); },
                    {"fsBottom", "fsLeft", "fsRight", "fsTop"}),
         Enum<B>("EdgeStyle", etEtched,
                 {"etRaisedInner", "etRaisedOuter", "etSunkenInner", "etSunkenOuter", "etBump",
                  "etEtched", "etRaised", "etSunken"},
                 [](B* b) -> long long { return b->EdgeStyle(); },
                 [](B* b, long long v) { b->SetEdgeStyle(TSknEdgeStyle(v)); }),
         Color<B>("LightColor", vcl::clBtnHighlight, [](B* b) -> long long { return b->LightColor(); },
                  [](B* b, long long v) { b->SetLightColor(TColor(v)); }),
         mode,
         Color<B>("ShadowColor", vcl::clBtnShadow, [](B* b) -> long long { return b->ShadowColor(); },
                  [](B* b, long long v) { b->SetShadowColor(TColor(v)); }),
         Enum<B>("StandardStyle", lsSingleLowered,
                 {"lsNone", "lsSingle", "lsLowered", "lsRaised", "lsRaisedspb", "lsLoweredspb",
                  "lsRaisedExt", "lsLoweredExt", "lsFrameInset", "lsFrameOffset", "lsWindowBorder",
                  "lsSingleRaised", "lsSingleLowered", "lsDoubleRaised", "lsDoubleLowered"},
                 [](B* b) -> long long { return b->StandardStyle(); },
                 [](B* b, long long v) { b->SetStandardStyle(TSknBorderStyle(v)); })});
    return true;
  }();
  (void)done;
}

}  // namespace korvane::widgets
