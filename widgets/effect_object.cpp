/*
 * Changes a bitmap in place by a chain of effects: flips, grey, inversion, monochrome, brightness
 * and last a blend with a fill. The effect object owns an alpha object, which owns the fill and
 * follows an image list through a change link. Each owner sets OnChange of what it owns, so a
 * change in the fill or the list's picture climbs to the effect object, which then drops the
 * result it may have kept. The registration at the end publishes the settings of both classes for
 * stored forms.
 */
#include "widgets/effect_object.h"

#include <charconv>
#include <cmath>
#include <memory>

#include "widgets/bitmap_effects.h"
#include "widgets/lists.h"
#include "widgets/stored_props.h"

namespace korvane::widgets {

namespace {

// Fixed notation with a "." whatever the locale.
std::string Fixed(double Value, int Decimals) {
  // Large enough for any finite float: at most 39 digits before the point, plus a sign, the point
  // and the 6 decimals used here, make 47 characters.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, Decimals);
  return std::string(buf, r.ptr);
}

}  // namespace

// ---- TSknAlphaObject

TSknAlphaObject::TSknAlphaObject() : fill_(new TSknFillObject()), link_(new TSknChangeLink()) {
  SknRegisterEffectClasses();
  // When the list reports a change, its picture is fetched again; a change in the fill is only
  // passed on.
  link_->OnChange = [this](TObject*) { UpdatePicture(); };
  fill_->OnChange = [this](TObject* s) { ObjectChanged(s); };
}

TSknAlphaObject::~TSknAlphaObject() {
  // A list that was destroyed first has cleared the link's Sender, so imageList_ may then point to
  // freed memory and must not be called.
  if (imageList_ && link_->Sender) imageList_->UnregisterChanges(link_);
  // The handlers are emptied before the objects are deleted, so nothing they raise while going can
  // call back into this half-destroyed object.
  link_->OnChange = nullptr;
  delete link_;
  fill_->OnChange = nullptr;
  delete fill_;
}

void TSknAlphaObject::SetImageList(TSknCustomImageList* List) {
  // The link serves one list at a time, so it leaves the old list before it is registered with the
  // new one. The list itself is not owned.
  if (imageList_ && link_->Sender) imageList_->UnregisterChanges(link_);
  imageList_ = List;
  if (List) List->RegisterChanges(link_);
  UpdatePicture();
}

void TSknAlphaObject::SetStrength(float Value) {
  if (Value == strength_) return;
  strength_ = Value;
  ObjectChanged(this);
}

void TSknAlphaObject::SetIndex(int Index, int Value) {
  // index_ is written directly by this number, so anything but 0 and 1 has to be turned away here.
  if (Index < 0 || Index > 1) return;
  index_[Index] = Value;
  UpdatePicture();
}

void TSknAlphaObject::UpdatePicture() {
  // A list that went away detached our link: it no longer counts.
  if (imageList_ && !link_->Sender) imageList_ = nullptr;
  // Without a usable image the fill's list bitmap is emptied, so it does not go on showing the
  // picture of an earlier list or index.
  if (!imageList_ || !imageList_->IsValidImage(ListIndex(), ImageIndex())) {
    fill_->ListBitmap()->SetSize(0, 0);
  } else {
    imageList_->GetBitmap(ListIndex(), ImageIndex(), fill_->ListBitmap());
  }
  ObjectChanged(fill_);
}

// A strength of exactly 1 is reported as inactive; ApplyTo itself goes by the fill style alone.
bool TSknAlphaObject::IsActive() const { return fill_->Style() != sfNone && strength_ != 1.0f; }

void TSknAlphaObject::ApplyTo(TBitmap* Bitmap) {
  if (!Bitmap || fill_->Style() == sfNone) return;
  const int w = Bitmap->Width(), h = Bitmap->Height();
  // The fill is painted on a bitmap of the same size, which then lies pixel for pixel over the
  // picture during the blend.
  auto fill = std::make_unique<TBitmap>(w, h, vcl::pf24bit);
  fill_->Fill(fill->Canvas(), TRect(0, 0, w, h), vcl::clWhite);
  if (!fill_->Bitmap()->Empty()) fill->SetTransparentColor(fill_->Bitmap()->TransparentColor());
  // Both bitmaps are brought to 24 bits before blending, so the caller's bitmap keeps that format
  // afterwards.
  Bitmap->SetPixelFormat(vcl::pf24bit);
  fill->SetPixelFormat(vcl::pf24bit);
  SknEffectAlphaBlend(Bitmap, fill.get(), TRect(0, 0, w, h), TPoint{0, 0}, strength_, Bitmap,
                      TPoint{0, 0});
}

void TSknAlphaObject::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TSknAlphaObject*>(Source);
  if (!src) {
    TSknObject::Assign(Source);
    return;
  }
  fill_->Assign(src->fill_);
  // The fields are set directly, without the setters, so these lines neither fetch the picture
  // again nor raise a change for each value.
  transparent_ = src->transparent_;
  strength_ = src->strength_;
  index_[0] = src->index_[0];
  index_[1] = src->index_[1];
  // The copy follows the list too, so it learns when the list goes and never keeps a freed one.
  if (src->imageList_ != imageList_) {
    if (imageList_ && link_->Sender) imageList_->UnregisterChanges(link_);
    imageList_ = src->imageList_;
    if (imageList_) imageList_->RegisterChanges(link_);
  }
}

// Gives a short text for display, for example "{Enabled (grad), strength: 0.600}" for a gradient
// at 0.6.
std::string TSknAlphaObject::GetDisplayText() {
  if (fill_->Style() == sfNone) return "{Disabled}";
  std::string kind;
  switch (fill_->Style()) {
    case sfBrush: kind = "brush"; break;
    case sfBitmap:
    case sfBitmapList: kind = "bmp"; break;
    case sfGradient: kind = "grad"; break;
    default: break;
  }
  return "{Enabled (" + kind + "), strength: " + Fixed(strength_, 3) + "}";
}

void TSknAlphaObject::DefineProperties(vcl::TFiler* Filer) {
  // A list of the form (not one of the global container's) by its component name.
  Filer->DefineProperty(
      "ImageList",
      [this](vcl::TReader* Reader) { SetImageList(SknReadFormListRef(Reader)); },
      [this](vcl::TWriter* Writer) { Writer->WriteString(ImageList()->Name()); },
      ImageList() && !SknIsGlobalList(ImageList()) && !ImageList()->Name().empty());
  // At most one of the two properties is written, because the first requires a list that is not
  // global and this one requires a global list. A form list without a name is not written, as
  // there would be nothing to find it by.
  Filer->DefineProperty(
      "Internal",
      [this](vcl::TReader* Reader) {
        TSknCustomImageList* list = SknReadGlobalListRef(Reader);
        // Raised before SetImageList, so a bad reference leaves the present list in place.
        if (!list) throw vcl::EReadError("Internal: not a reference to a default list");
        SetImageList(list);
      },
      [this](vcl::TWriter* Writer) { SknWriteGlobalListRef(Writer, ImageList()); },
      SknIsGlobalList(ImageList()));
}

// ---- TSknBitmapEffectObject

TSknBitmapEffectObject::TSknBitmapEffectObject() : alpha_(new TSknAlphaObject()) {
  // Changes in the alpha object arrive here as if they were this object's own, and so also
  // invalidate the buffer.
  alpha_->OnChange = [this](TObject* s) { ObjectChanged(s); };
}

TSknBitmapEffectObject::~TSknBitmapEffectObject() {
  delete buffer_;
  alpha_->OnChange = nullptr;
  delete alpha_;
}

// These numbers are shared with SetFlag and with the property registration below, so all three
// must be changed together.
bool TSknBitmapEffectObject::Flag(int Index) const {
  switch (Index) {
    case 0: return flipV_;
    case 1: return flipH_;
    case 2: return gray_;
    case 3: return invert_;
    case 4: return buffered_;
    case 5: return mono_;
    default: return false;
  }
}

void TSknBitmapEffectObject::SetFlag(int Index, bool Value) {
  // An unknown index or an unchanged value ends here, so no change is raised and a kept result
  // stays usable.
  if (Index < 0 || Index > 5 || Flag(Index) == Value) return;
  switch (Index) {
    case 0: flipV_ = Value; break;
    case 1: flipH_ = Value; break;
    case 2: gray_ = Value; break;
    case 3: invert_ = Value; break;
    case 4:
      buffered_ = Value;
      // A buffer that was just switched on holds nothing yet; it becomes valid when the next
      // ApplyTo or ApplyToRect has stored its result. Switching off frees the bitmap.
      bufferValid_ = false;
      if (Value) {
        if (!buffer_) buffer_ = new TBitmap();
      } else {
        delete buffer_;
        buffer_ = nullptr;
      }
      break;
    case 5: mono_ = Value; break;
  }
  ObjectChanged(this);
}

void TSknBitmapEffectObject::SetBrightness(TSknBrightness Value) {
  // A value out of range is ignored, not clamped: 300 leaves the old brightness.
  if (Value < -255 || Value > 255 || Value == brightness_) return;
  brightness_ = Value;
  ObjectChanged(this);
}

void TSknBitmapEffectObject::ObjectChanged(TObject* Sender) {
  TSknObject::ObjectChanged(Sender);
  InvalidateBuffer();
}

bool TSknBitmapEffectObject::IsActive() const {
  return flipV_ || flipH_ || gray_ || invert_ || alpha_->IsActive() || brightness_ != 0;
}

// Without buffering this does nothing, so both apply methods can end with it unconditionally.
void TSknBitmapEffectObject::KeepResult(TBitmap* Bitmap) {
  if (!buffered_ || !buffer_) return;
  buffer_->Assign(Bitmap);
  bufferValid_ = true;
}

void TSknBitmapEffectObject::ApplyTo(TBitmap* Bitmap) {
  if (!Bitmap) return;
  // A valid buffer is drawn without looking at what Bitmap holds. It stands for the last result,
  // so a caller that brings a different picture has to invalidate the buffer first.
  if (buffered_ && bufferValid_ && buffer_) {
    Bitmap->Canvas()->Draw(0, 0, buffer_);
    return;
  }
  const TRect whole(0, 0, Bitmap->Width(), Bitmap->Height());
  const TPoint origin{0, 0};
  // Each step works on the result of the one before, in place, so the order is part of the look:
  // brightness comes after the inversion, which would otherwise turn added light into darkness.
  if (flipV_) SknEffectFlipVertical(Bitmap, whole, Bitmap, origin);
  if (flipH_) SknEffectFlipHorizontal(Bitmap, whole, Bitmap, origin);
  if (gray_) SknEffectGrayScale(Bitmap, whole, Bitmap, origin);
  if (invert_) SknEffectInvert(Bitmap, whole, Bitmap, origin);
  if (mono_) Bitmap->SetMonochrome(true);
  if (brightness_ != 0) SknEffectBrightness(Bitmap, whole, Bitmap, brightness_, origin);
  alpha_->ApplyTo(Bitmap);
  KeepResult(Bitmap);
}

void TSknBitmapEffectObject::ApplyToRect(TBitmap* Source, const TRect& SourceRect,
                                         const TRect& DestRect, TBitmap* Dest) {
  if (!Source || !Dest) return;
  // KeepResult stores the whole of Dest, not just the rectangle, which is why the buffer is drawn
  // at the origin here.
  if (buffered_ && bufferValid_ && buffer_) {
    Dest->Canvas()->Draw(0, 0, buffer_);
    return;
  }
  const int w = SourceRect.Width(), h = SourceRect.Height();
  Dest->Canvas()->CopyRect(TRect(0, 0, w, h), Source->Canvas(), SourceRect);
  const TPoint at = DestRect.TopLeft();
  if (flipV_) SknEffectFlipVertical(Dest, DestRect, Dest, at);
  if (flipH_) SknEffectFlipHorizontal(Dest, DestRect, Dest, at);
  if (gray_) SknEffectGrayScale(Dest, DestRect, Dest, at);
  if (invert_) SknEffectInvert(Dest, DestRect, Dest, at);
  if (brightness_ != 0) SknEffectBrightness(Dest, DestRect, Dest, brightness_, at);
  // The blend is done here and not by the alpha object's ApplyTo, which would treat the whole of
  // Dest instead of DestRect. The size test keeps a reversed source rectangle from asking for a
  // bitmap of negative size. The fill is 2 pixels larger each way: a 10 x 8 source gets 12 x 10.
  if (alpha_->FillObject()->Style() != sfNone && w >= 0 && h >= 0) {
    auto fill = std::make_unique<TBitmap>(w + 2, h + 2, vcl::pf24bit);
    alpha_->FillObject()->Fill(fill->Canvas(), TRect(0, 0, w + 2, h + 2), vcl::clWhite);
    SknEffectAlphaBlend(Dest, fill.get(), DestRect, at, alpha_->Strength(), Dest, at);
  }
  KeepResult(Dest);
}

void TSknBitmapEffectObject::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TSknBitmapEffectObject*>(Source);
  if (!src) {
    TSknObject::Assign(Source);
    return;
  }
  flipV_ = src->flipV_;
  flipH_ = src->flipH_;
  gray_ = src->gray_;
  invert_ = src->invert_;
  brightness_ = src->brightness_;
  // The setter is used so that this object makes or frees a buffer of its own; copying the pointer
  // would have two objects delete the same bitmap.
  SetBuffered(src->buffered_);
  alpha_->Assign(src->alpha_);
  // The fields above were set without ObjectChanged, so a result from the old settings has to be
  // dropped explicitly.
  InvalidateBuffer();
}

// Lists the effects in use by short marks: a horizontal flip with a brightness of 10 gives
// "{FH,B}", and none at all gives "{Disabled}".
std::string TSknBitmapEffectObject::GetDisplayText() {
  std::string s;
  auto add = [&s](const char* part) {
    if (!s.empty()) s += ",";
    s += part;
  };
  if (alpha_->FillObject()->Style() != sfNone) add("alpha");
  if (flipV_) add("FV");
  if (flipH_) add("FH");
  if (gray_) add("GS");
  if (invert_) add("INV");
  if (brightness_ != 0) add("B");
  return "{" + (s.empty() ? std::string("Disabled") : s) + "}";
}

// ---- Stored properties

void SknRegisterEffectClasses() {
  // Runs once, however many alpha objects are created, since a static local is initialised only
  // the first time.
  static const bool done = [] {
    using stored::Ordinal;
    using A = TSknAlphaObject;
    using E = TSknBitmapEffectObject;
    SknRegisterFillClasses();
    // Describes a property that is itself an object. It has a getter and no setter, so loading
    // fills the object that already exists and its ownership stays as it is.
    auto object = [](const char* Name, std::function<TObject*(TObject*)> Get) {
      vcl::TPropInfo p;
      p.Name = Name;
      p.Kind = vcl::pkObject;
      p.GetObject = std::move(Get);
      return p;
    };
    // The strength is a number with a "." in the form's text; the default 0.6 is judged by its
    // millionths, so a value that only prints as 0.6 is not written either.
    vcl::TPropInfo strength;
    strength.Name = "Strength";
    strength.Kind = vcl::pkString;
    strength.GetStr = [](TObject* o) { return Fixed(static_cast<A*>(o)->Strength(), 6); };
    strength.SetStr = [](TObject* o, const std::string& text) {
      float v = 0;
      auto r = std::from_chars(text.data(), text.data() + text.size(), v);
      // The whole text must be a finite number: "0.5x" stops before its end and "inf" parses but
      // is not finite. Both raise the error before the strength is touched.
      if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v))
        throw vcl::EReadError("Invalid property value " + text + " for Strength");
      static_cast<A*>(o)->SetStrength(v);
    };
    strength.Stored = [](TObject* o) {
      // As a float 0.6 is about 0.60000002, which gives 600000 after truncation and is not
      // written; 0.61 gives 610000 and is.
      return std::trunc(double(static_cast<A*>(o)->Strength()) * 1000000.0) != 600000.0;
    };
    strength.HasDefault = true;
    strength.DefaultStr = "\x01";  // never equal: Stored alone decides
    vcl::RegisterClass(
        "TSknAlphaObject", "", nullptr,
        {strength,
         Ordinal<A>("ImageIndex", vcl::pkInteger, 0, -2147483648LL, 2147483647LL,
                    [](A* a) -> long long { return a->ImageIndex(); },
                    [](A* a, long long v) { a->SetImageIndex(int(v)); }),
         Ordinal<A>("ListIndex", vcl::pkInteger, 0, -2147483648LL, 2147483647LL,
                    [](A* a) -> long long { return a->ListIndex(); },
                    [](A* a, long long v) { a->SetListIndex(int(v)); }),
         object("FillObject", [](TObject* o) -> TObject* { return static_cast<A*>(o)->FillObject(); })});
    // Builds a Boolean property on Flag and SetFlag. The index is captured by value because the
    // accessors outlive this call.
    auto flag = [](const char* Name, int Index) {
      return Ordinal<E>(Name, vcl::pkBoolean, 0, 0, 1,
                        [Index](E* e) -> long long { return e->Flag(Index); },
                        [Index](E* e, long long v) { e->SetFlag(Index, v != 0); });
    };
    vcl::RegisterClass(
        "TSknBitmapEffectObject", "", nullptr,
        {object("AlphaBlend", [](TObject* o) -> TObject* { return static_cast<E*>(o)->AlphaBlend(); }),
         flag("Invert", 3), flag("Buffered", 4), flag("GrayScale", 2), flag("FlipVertical", 0),
         flag("FlipHorizontal", 1),
         Ordinal<E>("Brightness", vcl::pkInteger, 0, -255, 255,
                    [](E* e) -> long long { return e->Brightness(); },
                    [](E* e, long long v) { e->SetBrightness(TSknBrightness(v)); })});
    return true;
  }();
  (void)done;
}

}  // namespace korvane::widgets
