/*
 * Describes how an area is filled and paints it on a canvas. The base class keeps the style, tile
 * mode, bitmap, gradient and a picture supplied by the owner; the derived class adds a brush,
 * placement and options, and its Fill branches on the style to draw. Edits made in place to the
 * bitmap, gradient or brush come back through their OnChange handlers to ObjectChanged. The list
 * picture has no such handler, so whoever replaces it must announce the change. Construction also
 * makes sure that both classes are registered with their stored properties.
 */
#include "widgets/fill_object.h"

#include <memory>

#include "widgets/bitmap_draw.h"
#include "widgets/stored_props.h"
#include "widgets/sysinfo.h"

namespace korvane::widgets {

// ---- TSknShapeFill

TSknShapeFill::TSknShapeFill()
    : bitmap_(new TBitmap()), gradient_(new TSknGradient()), listBitmap_(new TBitmap()) {
  SknRegisterFillClasses();
  bitmap_->OnChange = [this](TObject* s) { ObjectChanged(s); };
  gradient_->OnChange = [this](TObject* s) { ObjectChanged(s); };
}

TSknShapeFill::~TSknShapeFill() {
  // The handlers capture this, so they are cleared before the objects they hang on are deleted;
  // otherwise a late notification could reach a half-destroyed fill.
  bitmap_->OnChange = nullptr;
  delete bitmap_;
  delete listBitmap_;
  gradient_->OnChange = nullptr;
  delete gradient_;
}

void TSknShapeFill::SetStyle(TSknFillStyle Value) {
  if (Value == style_) return;
  style_ = Value;
  Change();
}

void TSknShapeFill::SetTileMode(TSknTileMode Value) {
  if (Value == tileMode_) return;
  tileMode_ = Value;
  Change();
}

// Tells whether the chosen style has nothing to draw. Brush and gradient styles count as filled
// without a look at their contents, so sfBrushBitmap with an empty bitmap still returns false.
bool TSknShapeFill::IsEmpty() const {
  switch (style_) {
    case sfNone: return true;
    case sfBitmap: return bitmap_->Empty();
    case sfBitmapList: return listBitmap_->Empty();
    default: return false;
  }
}

bool TSknShapeFill::NeedsBackground() const {
  switch (style_) {
    case sfBrushBitmap:
    case sfBrush: return false;
    case sfBitmap:
    case sfBitmapList: return tileMode_ != tmTile;
    default: return true;
  }
}

// Bitmaps carry no palette handle on our true-colour canvases; only a gradient may.
vcl::HPALETTE TSknShapeFill::GetPalette() const {
  return style_ == sfGradient ? gradient_->Palette() : nullptr;
}

void TSknShapeFill::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TSknShapeFill*>(Source);
  if (!src) {
    TSknObject::Assign(Source);
    return;
  }
  BeginUpdate();
  bitmap_->Assign(src->bitmap_);
  listBitmap_->Assign(src->listBitmap_);
  gradient_->Assign(src->gradient_);
  style_ = src->style_;
  tileMode_ = src->tileMode_;
  EndUpdate(true);
}

std::string TSknShapeFill::GetDisplayText() {
  switch (style_) {
    case sfBrushBitmap: return "{BitmapBrush}";
    case sfBrush: return "{Brush}";
    case sfBitmap: return "{Bitmap}";
    case sfBitmapList: return "{BitmapList}";
    case sfGradient: return "{Gradient}";
    default: return "{Disabled}";
  }
}

void TSknShapeFill::DefineProperties(vcl::TFiler* Filer) {
  Filer->DefineBinaryProperty(
      "Bitmap",
      [this](vcl::TStream& s) {
        // The image is decoded into a temporary first: if the stream is damaged, the exception
        // leaves before bitmap_ is assigned and the old picture stays. The decoder's error is
        // rethrown as EReadError with the property name in front.
        TBitmap picture;
        try {
          picture.LoadFromStream(s);
        } catch (const std::exception& e) {
          throw vcl::EReadError(std::string("Bitmap: ") + e.what());
        }
        bitmap_->Assign(&picture);
      },
      [this](vcl::TStream& s) { bitmap_->SaveToStream(s); }, !bitmap_->Empty());
}

// ---- TSknFillObject

TSknFillObject::TSknFillObject() : brush_(new vcl::TBrush()) {
  // StoreStyle bypasses SetStyle, so replacing the inherited sfBrush sends no change. sfNone is
  // also the default registered for this class below, and the two must agree, because a property
  // equal to its default is normally left out of the stream.
  BeginUpdate();
  StoreStyle(sfNone);
  alignment_ = agTopLeft;
  EndUpdate(false);
  brush_->OnChange = [this](TObject* s) { ObjectChanged(s); };
}

TSknFillObject::~TSknFillObject() {
  brush_->OnChange = nullptr;
  delete brush_;
}

void TSknFillObject::SetAlignment(TSknAlignment Value) {
  if (Value == alignment_) return;
  alignment_ = Value;
  if ((Style() == sfBitmap || Style() == sfBitmapList) && TileMode() == tmNone) Change();
}

void TSknFillObject::SetOffset(int Index, int Value) {
  // The index is checked before offset_ is read, so an index other than 0 or 1 is ignored.
  if (Index < 0 || Index > 1 || Value == offset_[Index]) return;
  offset_[Index] = Value;
  if ((Style() == sfBitmap || Style() == sfBitmapList) && TileMode() == tmNone) Change();
}

void TSknFillObject::SetOptions(TSknFillOptions Value) {
  // Unknown bits are dropped before the comparison. With the default options 5 (foFillInner 1 plus
  // foGrUseBitmap 4), passing 13 is masked to 5 and counts as no change.
  Value &= foFillInner | foQuickDraw | foGrUseBitmap;
  if (Value == options_) return;
  options_ = Value;
  Change();
}

void TSknFillObject::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TSknFillObject*>(Source);
  // A plain TSknShapeFill can still be a source: the inherited version copies the shared part, and
  // the brush and options keep their values.
  if (!src) {
    TSknShapeFill::Assign(Source);
    return;
  }
  BeginUpdate();
  brush_->Assign(*src->brush_);
  options_ = src->options_;
  SetBitmap(src->Bitmap());
  SetListBitmap(src->ListBitmap());
  SetGradient(src->Gradient());
  SetStyle(src->Style());
  SetTileMode(src->TileMode());
  EndUpdate(true);
}

// Paints BackColor behind a picture that may not cover Rect. Without foFillInner it leaves the
// canvas as it is, so the earlier pixels show around the picture.
void TSknFillObject::FillBackground(TCanvas* Canvas, const TRect& Rect, TColor BackColor) {
  if (!(options_ & foFillInner)) return;
  Canvas->Brush()->SetStyle(vcl::bsSolid);
  Canvas->Brush()->SetColor(BackColor);
  Canvas->FillRect(Rect);
}

bool TSknFillObject::Fill(TCanvas* Canvas, const TRect& Rect, TColor BackColor) {
  if (!Canvas) return false;
  switch (Style()) {
    case sfBrushBitmap: {
      if (!Bitmap()->Empty()) {
        // The NT family takes the whole bitmap as the pattern; older systems took its top-left
        // 8 x 8 pixels.
        std::unique_ptr<TBitmap> small;
        TBitmap* pattern = Bitmap();
        if (!SknIsWinNT) {
          small = std::make_unique<TBitmap>(8, 8);
          small->Canvas()->Draw(0, 0, Bitmap());
          pattern = small.get();
        }
        Canvas->Brush()->SetBitmap(pattern);
      }
      Canvas->FillRect(Rect);
      Canvas->Brush()->SetBitmap(nullptr);
      return true;
    }
    case sfBrush:
      Canvas->Brush()->Assign(*brush_);
      Canvas->Pen()->SetColor(BackColor);
      // GDI fills the gaps of a hatched brush with the device context's background colour, so that
      // colour is set before FillRect. A solid brush has no gaps and skips this.
      if (brush_->Style() != vcl::bsSolid)
        vcl::SetBkColor(Canvas->Handle(), vcl::ColorToRGB(BackColor));
      Canvas->FillRect(Rect);
      return true;
    case sfBitmap:
    case sfBitmapList: {
      TBitmap* picture = Style() == sfBitmap ? Bitmap() : ListBitmap();
      // The false result means that no picture was drawn, yet Rect may already have been painted
      // with BackColor if foFillInner is set.
      if (picture->Empty()) {
        FillBackground(Canvas, Rect, BackColor);
        return false;
      }
      const Word flags = (options_ & foQuickDraw) ? 0 : sdfPalette;
      TRect drawn;
      switch (TileMode()) {
        case tmNone: {
          TRect dest = SknAlignRect(alignment_, TRect(0, 0, picture->Width(), picture->Height()), Rect);
          // The offset is added after alignment, so it shifts the picture from its aligned place:
          // offsets of 5 and -3 move it five pixels right and three up.
          vcl::OffsetRect(dest, offset_[0], offset_[1]);
          FillBackground(Canvas, Rect, BackColor);
          SknDrawBitmapRect(Canvas, dest, picture, drawn, BackColor, flags);
          break;
        }
        case tmCenter:
          FillBackground(Canvas, Rect, BackColor);
          SknDrawBitmapRect(Canvas, Rect, picture, drawn, BackColor, flags | sdfCenter);
          break;
        // Stretching and tiling leave out FillBackground, since the picture is spread over the
        // whole of Rect.
        case tmStretch:
          SknDrawBitmapRect(Canvas, Rect, picture, drawn, BackColor, flags | sdfStretch);
          break;
        case tmTile:
          SknDrawBitmapRect(Canvas, Rect, picture, drawn, BackColor, flags | sdfTile);
          break;
      }
      return true;
    }
    case sfGradient: {
      Word flags = (options_ & foGrUseBitmap) ? sgfOffscreen : 0;
      if (Gradient()->PaletteRealize()) flags |= sgfPalette;
      SknGradientFill(Canvas, Rect, Gradient()->Style(), 0, flags, Gradient()->Palette(),
                      &Gradient()->Steps());
      return true;
    }
    default:
      return false;
  }
}

// ---- Stored properties

void SknRegisterFillClasses() {
  // The initializer of a function-local static runs once, even with concurrent first calls, so
  // later constructors do not register the classes again.
  static const bool done = [] {
    using stored::Color;
    using stored::Enum;
    using stored::Ordinal;
    using S = TSknShapeFill;
    using F = TSknFillObject;
    const std::vector<std::string> styles = {"sfNone",   "sfBrushBitmap", "sfBrush",
                                             "sfBitmap", "sfBitmapList",  "sfGradient"};
    const std::vector<std::string> tiles = {"tmNone", "tmCenter", "tmStretch", "tmTile"};
    auto gradient = [] {
      vcl::TPropInfo p;
      p.Name = "Gradient";
      p.Kind = vcl::pkObject;
      p.GetObject = [](TObject* o) -> TObject* { return static_cast<S*>(o)->Gradient(); };
      return p;
    };
    // The default is a parameter because the two classes start with different styles: sfBrush for
    // the shape fill, sfNone for the fill object.
    auto style = [&](long long Default) {
      return Enum<S>("Style", Default, styles, [](S* s) -> long long { return s->Style(); },
                     [](S* s, long long v) { s->SetStyle(TSknFillStyle(v)); });
    };
    auto tileMode = [&] {
      return Enum<S>("TileMode", tmTile, tiles, [](S* s) -> long long { return s->TileMode(); },
                     [](S* s, long long v) { s->SetTileMode(TSknTileMode(v)); });
    };
    // The bitmap is the defined property "Bitmap" (a BMP image).
    vcl::RegisterClass("TSknShapeFill", "", nullptr, {gradient(), style(sfBrush), tileMode()});

    vcl::TPropInfo brush;
    brush.Name = "Brush";
    brush.Kind = vcl::pkObject;
    brush.GetObject = [](TObject* o) -> TObject* { return static_cast<F*>(o)->Brush(); };
    // TSknFillObject republishes Style with its own default, so it lists the properties whole.
    vcl::RegisterClass(
        "TSknFillObject", "", nullptr,
        {gradient(), style(sfNone), tileMode(),
         Enum<F>("Alignment", agTopLeft,
                 {"agTopLeft", "agTopCenter", "agTopRight", "agCenterLeft", "agCenter",
                  "agCenterRight", "agBottomLeft", "agBottomCenter", "agBottomRight"},
                 [](F* f) -> long long { return f->Alignment(); },
                 [](F* f, long long v) { f->SetAlignment(TSknAlignment(v)); }),
         Ordinal<F>("OffsetX", vcl::pkInteger, 0, -2147483648LL, 2147483647LL,
                    [](F* f) -> long long { return f->OffsetX(); },
                    [](F* f, long long v) { f->SetOffsetX(int(v)); }),
         Ordinal<F>("OffsetY", vcl::pkInteger, 0, -2147483648LL, 2147483647LL,
                    [](F* f) -> long long { return f->OffsetY(); },
                    [](F* f, long long v) { f->SetOffsetY(int(v)); }),
         brush,
         Ordinal<F>("Options", vcl::pkSet, foFillInner | foGrUseBitmap, 0, 7,
                    [](F* f) -> long long { return f->Options(); },
                    [](F* f, long long v) { f->SetOptions(TSknFillOptions(v)); },
                    {"foFillInner", "foQuickDraw", "foGrUseBitmap"})});

    return true;
  }();
  (void)done;
}

}  // namespace korvane::widgets
