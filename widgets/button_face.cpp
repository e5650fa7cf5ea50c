// Button faces.
#include "widgets/button_face.h"

#include <array>

#include "widgets/application.h"

namespace korvane::widgets {

namespace {

// Indexed by the numeric value of TSknUserButtonStyle, and SknButtonStyleFromName casts the index
// back, so the order must match the enum.
constexpr std::array<const char*, 14> kStyleNames = {
    "ubsWin31", "ubsWin40", "ubsDelphi", "ubsDelphiFlat", "ubsFlat", "ubsFlatUnColored",
    "ubsNavigator", "ubsExplorer", "ubsExplorerColored", "ubsIntegrated", "ubsCombo",
    "ubsOffice", "ubsOfficeTransp", "ubsWin40Ext"};

constexpr TColor kGrey = 0x808080;

// The states drawn as pressed. State 3 is also tested on its own below, for the pattern background
// and the Office hot colour.
bool Pushed(vcl::Byte State) { return State == 3 || State == 4 || State == 6 || State == 7; }

// A negative N grows the rectangle, which the drawing code uses to undo an earlier Shrink.
void Shrink(TRect& R, int N) { R = TRect(R.Left + N, R.Top + N, R.Right - N, R.Bottom - N); }

// LineTo leaves out the end point, so X2, Y2 itself is not painted.
void Line(TCanvas* C, int X1, int Y1, int X2, int Y2) {
  C->MoveTo(X1, Y1);
  C->LineTo(X2, Y2);
}

// With ClearBrush the inside is left as it is; without it, Rectangle fills the inside with the
// current brush. The clear style stays set afterwards, so code that fills later has to set a solid
// brush again, as Fill does.
void Frame(TCanvas* C, const TRect& R, TColor Pen, bool ClearBrush) {
  C->Pen()->SetStyle(vcl::psSolid);
  C->Pen()->SetWidth(1);
  C->Pen()->SetColor(Pen);
  if (ClearBrush) C->Brush()->SetStyle(vcl::bsClear);
  C->Rectangle(R);
}

void Fill(TCanvas* C, const TRect& R, TColor Color) {
  // Detached first, so that a pattern left on the brush does not take the place of Color.
  C->Brush()->SetBitmap(nullptr);
  C->Brush()->SetStyle(vcl::bsSolid);
  C->Brush()->SetColor(Color);
  C->FillRect(R);
}

void FocusRect(TCanvas* C, const TRect& R) {
  // Frame may have left the brush clear. The text colour is black just for the dotted rectangle
  // and is put back afterwards.
  C->Brush()->SetStyle(vcl::bsSolid);
  const TColor old = C->TextColor();
  C->SetTextColorValue(vcl::clBlack);
  C->DrawFocusRect(R);
  C->SetTextColorValue(old);
}

void Win31Corners(TCanvas* C, const TRect& R) {
  const TColor face = vcl::clBtnFace;
  C->SetPixels(R.Left, R.Top, face);
  C->SetPixels(R.Right - 1, R.Top, face);
  C->SetPixels(R.Left, R.Bottom - 1, face);
  C->SetPixels(R.Right - 1, R.Bottom - 1, face);
}

bool IsExplorer(TSknUserButtonStyle S) { return S == ubsExplorer || S == ubsExplorerColored; }

}  // namespace

std::string SknButtonStyleName(TSknUserButtonStyle Style) {
  // A negative value becomes a huge std::size_t, so one comparison catches both ends of the range.
  return std::size_t(Style) < kStyleNames.size() ? kStyleNames[Style] : "";
}

// The match is exact, including case. Style is written on success alone, so a failed lookup leaves
// the caller's value.
bool SknButtonStyleFromName(const std::string& Name, TSknUserButtonStyle& Style) {
  for (std::size_t i = 0; i < kStyleNames.size(); ++i)
    if (Name == kStyleNames[i]) {
      Style = TSknUserButtonStyle(i);
      return true;
    }
  return false;
}

void SknReadButtonStyle(vcl::TReader* Reader, TSknUserButtonStyle& Style, bool& XPLook) {
  const std::string ident = Reader->ReadIdent();
  // The XP identifiers are not styles of their own: each stands for a base style plus XPLook. For
  // other names XPLook is not touched, so the caller sets its starting value.
  if (ident == "ubsWinXP") {
    Style = ubsWin40;
    XPLook = true;
  } else if (ident == "ubsWinXPCombo") {
    Style = ubsCombo;
    XPLook = true;
  } else if (ident == "ubsWinXPTool") {
    Style = ubsExplorer;
    XPLook = true;
  } else if (!SknButtonStyleFromName(ident, Style)) {
    throw vcl::EReadError("Invalid property value: " + ident);
  }
}

bool SknIsHotTrackStyle(TSknUserButtonStyle Style) {
  switch (Style) {
    case ubsDelphi: case ubsDelphiFlat: case ubsFlat: case ubsNavigator: case ubsExplorer:
    case ubsExplorerColored: case ubsOffice: case ubsOfficeTransp:
      return true;
    default: return false;
  }
}

int SknButtonStyleFrameWidth(TSknUserButtonStyle Style) {
  switch (Style) {
    case ubsWin31: return 3;
    case ubsWin40: case ubsDelphi: case ubsDelphiFlat: case ubsNavigator: case ubsIntegrated:
    case ubsWin40Ext:
      return 2;
    default: return 1;
  }
}

void SknLoadButtonGlyph(TBitmap* Bitmap, vcl::Byte Index) {
  if (!Bitmap) return;
  Bitmap->LoadFromResourceName(SknButtonGlyphResource);
  const int w = SknButtonGlyphWidth, h = Bitmap->Height();
  // The resource is a strip of glyphs of equal width, counted from 1. Glyph 3 starts at 2 * w and
  // is copied over the first cell; glyph 1 is already there. Cutting the width afterwards removes
  // the rest of the strip.
  if (Index != 1) {
    const int x = w * (Index - 1);
    Bitmap->Canvas()->SetCopyMode(vcl::cmSrcCopy);
    Bitmap->Canvas()->CopyRect(TRect(0, 0, w, h), Bitmap->Canvas(), TRect(x, 0, x + w, h));
  }
  Bitmap->SetWidth(w);
}

// Paints the two Office styles itself and returns false; the others go to SknDrawButtonFrame,
// which returns true. Either way Rect comes back as the area left for the button's content.
bool SknDrawButtonFace(vcl::TControl* Control, TCanvas* Canvas, bool Down, void* Theme,
                       TColor Color, vcl::Word Flags, vcl::Byte State, TSknUserButtonStyle Style,
                       TRect& Rect) {
  (void)Control;
  // The themed face (sbfThemed with a theme handle) is not built: there are no visual styles,
  // so no theme handle is ever given.
  (void)Theme;
  if (Style == ubsOffice || Style == ubsOfficeTransp) {
    const bool hot = (Flags & sbfHot) || Down;
    TColor c = Color;
    // The later test wins: a hot or Down button takes a hot colour even while pushed, and State 3
    // has a hot colour of its own.
    if (Pushed(State)) c = 0xF7DFD6;
    if (hot) c = State == 3 ? 0xE0A88D : 0xEFD3C6;
    TRect r = Rect;
    // If no state changed the colour, ubsOffice is painted flat in Color, border included, and
    // ubsOfficeTransp paints nothing, so what lies behind stays visible.
    if (c != Color) {
      Canvas->Brush()->SetBitmap(nullptr);
      Canvas->Brush()->SetStyle(vcl::bsSolid);
      Canvas->Brush()->SetColor(c);
      Frame(Canvas, r, 0xC66931, false);
    } else if (Style == ubsOffice) {
      Canvas->Brush()->SetBitmap(nullptr);
      Canvas->Brush()->SetStyle(vcl::bsSolid);
      Canvas->Brush()->SetColor(Color);
      Frame(Canvas, r, Color, false);
    }
    Shrink(r, 3);
    if (Flags & sbfFocused) FocusRect(Canvas, r);
    // Moved after the focus rectangle is drawn, so pressing shifts the content but not the focus
    // mark. A Rect of 0, 0, 80, 24 returns as 3, 3, 77, 21, or 4, 4, 78, 22 when pushed.
    if (Pushed(State)) r = TRect(r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1);
    Rect = r;
    return false;
  }
  return SknDrawButtonFrame(Canvas, Down, Rect, Color, Flags, State, Style);
}

// Works from the outside in: background, outer frame for focus or default, the edges of the style,
// then the focus rectangle. Rect is input and result: it shrinks while drawing and ends as the
// content area.
bool SknDrawButtonFrame(TCanvas* Canvas, bool Down, TRect& Rect, TColor Color, vcl::Word Flags,
                        vcl::Byte State, TSknUserButtonStyle Style) {
  using namespace vcl;  // the BDR_, EDGE_ and BF_ flags
  TCanvas* c = Canvas;
  // Groups styles that share an edge drawing. Styles without a case keep 0 and get no edge.
  int k = 0;
  switch (Style) {
    case ubsWin31: k = 1; break;
    case ubsWin40: k = (Flags & sbfSpbLook) ? 2 : 3; break;
    case ubsDelphi: k = 5; break;
    case ubsDelphiFlat: case ubsFlat: case ubsFlatUnColored: case ubsNavigator: case ubsExplorer:
    case ubsExplorerColored:
      k = 4;
      break;
    case ubsIntegrated: case ubsCombo: k = 10; break;
    case ubsWin40Ext: k = 14; break;
    default: break;
  }
  const bool p = Pushed(State);
  // The Explorer styles skip the background, so what is behind the button shows through.
  if (!IsExplorer(Style)) {
    if (State == 3 && !(k == 4 && Down)) {
      // Without an application object there is no pattern and the brush bitmap is null. The bitmap
      // is detached after the fill so that later drawing does not pick it up.
      c->Brush()->SetBitmap(SknAppInstance ? SknAppInstance->GetPatternBitmap(Color) : nullptr);
      c->Brush()->SetColor(Color);
      c->FillRect(Rect);
      c->Brush()->SetBitmap(nullptr);
    } else {
      Fill(c, Rect, Color);
    }
  }
  if (!p && (Flags & (sbfFocused | sbfDefault))) {
    Frame(c, Rect, clWindowFrame, true);
    if (Style == ubsWin31 && (Flags & sbfWin31Corners)) {
      Win31Corners(c, Rect);
      // The corners are already done on the outer frame. Clearing the flag, in the local copy,
      // stops case 1 from painting them again one pixel further in.
      Flags &= Word(~sbfWin31Corners);
    }
    Shrink(Rect, 1);
  }
  // Taken after the outer frame and before the edges, because BF_ADJUST and Shrink change Rect in
  // the cases below. Focus and content positions are computed from this copy.
  TRect content = Rect;
  switch (k) {
    case 1:
      DrawEdge(c, Rect, BDR_SUNKENOUTER, BF_SOFT | BF_TOPLEFT | BF_ADJUST);
      DrawEdge(c, Rect, BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
      // Uses content because the first DrawEdge has already moved Rect.
      if (Flags & sbfWin31Corners) Win31Corners(c, content);
      Shrink(Rect, 1);
      if (p) {
        DrawEdge(c, Rect, BDR_SUNKENINNER, BF_TOPLEFT);
      } else {
        // BF_ADJUST moves Rect inward after each call, so the repeated call draws a second ring
        // and the bevel is two pixels thick.
        DrawEdge(c, Rect, BDR_RAISEDINNER, BF_ADJUST | BF_RECT);
        DrawEdge(c, Rect, BDR_RAISEDINNER, BF_ADJUST | BF_RECT);
      }
      Shrink(content, 1);
      break;
    case 2:
      if (!p)
        SknDrawBorder(c, Rect, lsRaisedspb, BF_RECT);
      else if (Flags & sbfSpbSunken)
        DrawEdge(c, Rect, EDGE_SUNKEN, BF_RECT);
      else
        SknDrawBorder(c, Rect, lsLowered, BF_RECT);
      break;
    case 3:
      if (p) {
        Frame(c, Rect, clBlack, true);
        Shrink(Rect, 1);
        Frame(c, Rect, kGrey, true);
        Shrink(Rect, -1);
        c->Pen()->SetColor(clBlack);
      } else if (Flags & sbfFocused) {
        DrawEdge(c, Rect, BDR_RAISEDOUTER, BF_ADJUST | BF_SOFT | BF_RECT);
        DrawEdge(c, Rect, BDR_RAISEDINNER, BF_ADJUST | BF_BOTTOMRIGHT);
      } else {
        SknDrawBorder(c, Rect, lsRaisedspb, BF_RECT);
      }
      break;
    case 4:
      if ((Style == ubsNavigator || Style == ubsDelphiFlat) && (p || Down)) {
        c->Rectangle(Rect);
        Shrink(Rect, 1);
      }
      // A flat button has an edge only while pushed or Down; otherwise it shows just its face, and
      // the Explorer styles not even that.
      if (p)
        DrawEdge(c, Rect, BDR_SUNKENOUTER, BF_ADJUST | BF_RECT);
      else if (Down)
        DrawEdge(c, Rect, BDR_RAISEDINNER, BF_ADJUST | BF_RECT);
      else if (!IsExplorer(Style))
        Fill(c, Rect, Color);
      break;
    case 5:
      Frame(c, Rect, clBlack, true);
      if (p) {
        c->Pen()->SetColor(kGrey);
        // The lines lie just inside the black frame: with Rect from 0 to 20 the frame takes pixels
        // 0 and 19, and the grey line covers 1 to 18.
        Line(c, Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Top + 1);
        Line(c, Rect.Left + 1, Rect.Top + 1, Rect.Left + 1, Rect.Bottom - 1);
      } else {
        Shrink(Rect, 1);
        DrawEdge(c, Rect, BDR_RAISEDINNER, BF_ADJUST | BF_RECT);
        Shrink(Rect, -1);
      }
      break;
    case 10:
      if (p) {
        Frame(c, Rect, kGrey, false);
      } else {
        Frame(c, Rect, clBlack, true);
        // Built by overpainting: the black rectangle loses its top and left sides to the face
        // colour, then the white one inside loses its right and bottom sides to grey. The order of
        // these steps decides which colour remains.
        c->Pen()->SetColor(clBtnFace);
        c->MoveTo(Rect.Right - 2, Rect.Top);
        c->LineTo(Rect.Left, Rect.Top);
        c->LineTo(Rect.Left, Rect.Bottom - 1);
        Frame(c, TRect(Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1), clWhite,
              true);
        c->Pen()->SetColor(kGrey);
        c->MoveTo(Rect.Right - 2, Rect.Top + 1);
        c->LineTo(Rect.Right - 2, Rect.Bottom - 2);
        // Aims at Rect.Left because the end point is not drawn; the last grey pixel is at Left +
        // 1, inside the outer border.
        c->LineTo(Rect.Left, Rect.Bottom - 2);
      }
      break;
    case 14:
      if (p)
        DrawEdge(c, Rect, EDGE_SUNKEN, BF_RECT);
      else if (Down)
        SknDrawBorder(c, Rect, lsRaisedspb, BF_RECT);
      else
        DrawEdge(c, Rect, BDR_RAISEDINNER, BF_ADJUST | BF_RECT);
      break;
    default: break;
  }
  if (Flags & sbfFocused) {
    TRect f = content;
    // One pixel more when pushed, as no outer frame has then reduced content.
    Shrink(f, p ? 4 : 3);
    FocusRect(c, f);
  }
  // Drops the changes the edge code made to Rect. From 0, 0, 80, 24 a focused, unpushed ubsWin40
  // button loses 1 for the frame and 3 here, giving 4, 4, 76, 20.
  Rect = content;
  Shrink(Rect, 3);
  if (p) Rect = TRect(Rect.Left + 1, Rect.Top + 1, Rect.Right + 1, Rect.Bottom + 1);
  return true;
}

}  // namespace korvane::widgets
