/*
 * Runs the platform caret for the window of one edit. ShowCaret makes the shape when there is none
 * or when another window has taken the caret since, HideCaret keeps the shape for the next
 * showing, and DestroyShape gives it up. The blink time is a setting outside this object, so it is
 * set on showing and put back on hiding and destroying. The remaining settings are only stored and
 * are read when CreateShape runs.
 */
#include "widgets/edit_caret.h"

#include "platform/vcl/caret.h"
#include "platform/vcl/filer.h"
#include "platform/vcl/sysutils.h"
#include "widgets/bitmap_draw.h"
#include "widgets/stored_props.h"

namespace korvane::widgets {

// Both rates start as the current one: savedBlinkRate_ is what gets restored, while blinkRate_ is
// the caret's own and may be changed, so an untouched caret blinks as before.
TSknCaret::TSknCaret(vcl::TWinControl* Owner)
    : owner_(Owner),
      savedBlinkRate_(vcl::Word(vcl::GetCaretBlinkTime())),
      blinkRate_(vcl::Word(vcl::GetCaretBlinkTime())) {
  SknRegisterCaretClass();
}

TSknCaret::~TSknCaret() {
  DestroyShape();
  // DestroyShape returns early without an owner, so the rate is restored here in either case.
  vcl::SetCaretBlinkTime(savedBlinkRate_);
}

void TSknCaret::Assign(vcl::TPersistent* Source) {
  auto* other = dynamic_cast<TSknCaret*>(Source);
  if (!other) return;
  blinkRate_ = other->blinkRate_;
  width_ = other->width_;
  height_ = other->height_;
  style_ = other->style_;
}

// Null empties the picture but keeps the object, so a pointer taken from Bitmap() stays valid.
void TSknCaret::SetBitmap(vcl::TGraphic* Value) {
  if (!bitmap_) bitmap_ = std::make_unique<TBitmap>();
  if (Value) bitmap_->Assign(Value);
  else bitmap_->SetSize(0, 0);
}

void TSknCaret::DefineProperties(vcl::TFiler* Filer) {
  Filer->DefineBinaryProperty(
      "Bitmap",
      [this](vcl::TStream& s) {
        // Loading into a local bitmap leaves the current picture as it was when the data is bad.
        TBitmap picture;
        try {
          picture.LoadFromStream(s);
        } catch (const std::exception& e) {
          throw vcl::EReadError(std::string("Bitmap: ") + e.what());
        }
        SetBitmap(&picture);
      },
      [this](vcl::TStream& s) { bitmap_->SaveToStream(s); }, bitmap_ && !bitmap_->Empty());
}

// A window system caret is shared, so created_ alone does not tell whether the present one is
// still ours; the window that has it is compared instead.
bool TSknCaret::OwnsPlatformCaret() const {
  return owner_ && vcl::GetCaretInfo().Owner == owner_->Handle();
}

void TSknCaret::CreateShape() {
  if (!owner_) return;
  const TBitmap* shape = nullptr;
  // Width and Height are the starting size and the styles override parts of it. With 2 x 10 and a
  // font height of 16, csDefault gives 1 x 16, csBlock 2 x 10 and csUnder 2 x 1.
  int w = width_, h = height_;
  switch (style_) {
    case csDefault: w = 1; h = fontHeight_; break;
    case csBlock: case csUnderBlock: break;
    case csUnder: case csOver: h = 1; break;
    case csBitmap:
      if (!bitmap_ || bitmap_->Empty()) break;  // no picture: a Width x Height block
      if (bmpMode_ == cbBmpSize) {
        shape = bitmap_.get();
      } else {
        // The present caret may still use the old work_ bitmap, so it goes before that bitmap is
        // replaced. work_ is a member because the new shape must outlive this call.
        if (OwnsPlatformCaret()) vcl::DestroyCaret();
        work_ = std::make_unique<TBitmap>(width_, height_);
        TRect drawn;
        SknDrawBitmapRect(work_->Canvas(), TRect(0, 0, width_, height_), bitmap_.get(), drawn,
                          vcl::clBlack, bmpMode_ == cbTile ? sdfTile : sdfStretch);
        shape = work_.get();
      }
      break;
  }
  vcl::CreateCaret(owner_->Handle(), shape, w, h);
  created_ = true;
  vcl::SetCaretBlinkTime(blinkRate_);
}

void TSknCaret::ShowCaret() {
  if (!owner_ || owner_->IsDesigning() || !enabled_) return;
  shown_ = true;
  if (!created_ || !OwnsPlatformCaret()) CreateShape();
  // Needed even when the shape already exists, because HideCaret put the saved rate back.
  vcl::SetCaretBlinkTime(blinkRate_);
  vcl::ShowCaret(owner_->Handle());
}

void TSknCaret::HideCaret() {
  shown_ = false;
  if (owner_) vcl::HideCaret(owner_->Handle());
  vcl::SetCaretBlinkTime(savedBlinkRate_);
}

void TSknCaret::DestroyShape() {
  if (!owner_) return;
  vcl::SetCaretBlinkTime(savedBlinkRate_);
  // Only the caret of this edit: another edit may already have made its own.
  if (OwnsPlatformCaret()) vcl::DestroyCaret();
  created_ = false;
}

void SknRegisterCaretClass() {
  // The static initialiser runs once, so each constructor can call this without registering the
  // class again.
  static const bool done = [] {
    using C = TSknCaret;
    using stored::Enum;
    using stored::Ordinal;
    vcl::TPropInfo blink = Ordinal<C>(
        "BlinkRate", vcl::pkInteger, 0, 0, 65535, [](C* c) -> long long { return c->BlinkRate(); },
        [](C* c, long long v) { c->SetBlinkRate(int(v)); });
    blink.HasDefault = false;  // the system's rate at creation: always stored
    // The defaults given here, such as 2 for Width and 10 for Height, must match the initial
    // values of the fields: a value equal to its default may be left out of a stored form. The
    // upper bound 65535 is the largest a Word holds.
    vcl::RegisterClass(
        "TSknCaret", "", nullptr,
        {blink,
         Enum<C>("Style", csDefault,
                 {"csDefault", "csBlock", "csUnder", "csOver", "csBitmap", "csUnderBlock"},
                 [](C* c) -> long long { return c->Style(); },
                 [](C* c, long long v) { c->SetStyle(TSknCaretStyles(v)); }),
         Ordinal<C>("Width", vcl::pkInteger, 2, 0, 65535,
                    [](C* c) -> long long { return c->Width(); },
                    [](C* c, long long v) { c->SetWidth(int(v)); }),
         Ordinal<C>("Height", vcl::pkInteger, 10, 0, 65535,
                    [](C* c) -> long long { return c->Height(); },
                    [](C* c, long long v) { c->SetHeight(int(v)); }),
         Ordinal<C>("ImageIndex", vcl::pkInteger, -1, -2147483648LL, 2147483647LL,
                    [](C* c) -> long long { return c->ImageIndex(); },
                    [](C* c, long long v) { c->SetImageIndex(int(v)); }),
         Ordinal<C>("ListIndex", vcl::pkInteger, 0, 0, 65535,
                    [](C* c) -> long long { return c->ListIndex(); },
                    [](C* c, long long v) { c->SetListIndex(int(v)); }),
         Enum<C>("CaretBmpMode", cbBmpSize, {"cbBmpSize", "cbTile", "cbStretch"},
                 [](C* c) -> long long { return c->CaretBmpMode(); },
                 [](C* c, long long v) { c->SetCaretBmpMode(TSknCaretBitmap(v)); })});
    return true;
  }();
  (void)done;
}

}  // namespace korvane::widgets
