// Special buttons.
#include "widgets/special_buttons.h"

#include "platform/vcl/forms.h"

namespace korvane::widgets {

// ---- TSknSpecialButton

TSknSpecialButton::TSknSpecialButton(vcl::TCollection* Collection)
    : vcl::TCollectionItem(nullptr),
      glyph_(new TBitmap()),
      layout_(new TSknButtonLayout),
      font_(new vcl::TFont),
      fontFX_(new TSknFxCaption) {
  // These handlers use button_, which is created further down, so nothing may change the four
  // objects before then.
  glyph_->OnChange = [this](vcl::TObject*) { CopyToButton(); };
  layout_->OnChange = [this](vcl::TObject*) { CopyToButton(); };
  font_->OnChange = [this](vcl::TObject*) { CopyToButton(); };
  fontFX_->OnChange = [this](vcl::TObject*) { CopyToButton(); };
  auto* owner = Collection ? dynamic_cast<TSknSpecialButtons*>(Collection) : nullptr;
  // Without a TSknSpecialButtons collection there is no host, and the button gets neither owner
  // nor parent.
  host_ = owner ? owner->Owner() : nullptr;
  button_ = new TSknSpeedButton(host_);
  if (host_) button_->SetParent(host_);
  button_->SetCtlXP(false);
  button_->OnClick = [this](vcl::TObject*) { ButtonClick(); };
  button_->SetEnabled(true);
  button_->SetColor(vcl::clBtnFace);
  button_->SetCursor(cursor_);
  button_->SetHideHint(false);
  // Joins the collection last, so that its change handlers see a complete item.
  SetCollection(Collection);
  // The index has a meaning only once the item has joined its collection.
  button_->SetTag(Index());
}

TSknSpecialButton::~TSknSpecialButton() {
  // Detached first, because button_ may be deleted before these objects and a late change notice
  // would still reach it through CopyToButton.
  glyph_->OnChange = nullptr;
  layout_->OnChange = nullptr;
  font_->OnChange = nullptr;
  fontFX_->OnChange = nullptr;
  // A host that is being freed frees its buttons itself.
  if (!(host_ && host_->IsDestroying())) delete button_;
  delete glyph_;
  delete layout_;
  delete font_;
  delete fontFX_;
}

// Keeps the value in the item and passes it to the button; an index other than 0 or 1 is ignored.
void TSknSpecialButton::SetText(int Index, const std::string& Value) {
  if (Index == 0) {
    caption_ = Value;
    button_->SetCaption(Value);
  } else if (Index == 1) {
    hint_ = Value;
    button_->SetHint(Value);
  }
}

void TSknSpecialButton::SetGlyph(TBitmap* Value) {
  // Assigns into the item's own bitmap, so the pointer and its OnChange handler stay in place;
  // null empties the glyph.
  if (Value)
    glyph_->Assign(*Value);
  else
    glyph_->SetSize(0, 0);
  button_->SetGlyph(glyph_);
}

void TSknSpecialButton::SetCursor(vcl::TCursor Value) {
  cursor_ = Value;
  button_->SetCursor(Value);
}

void TSknSpecialButton::SetGroupIndex(int Value) {
  groupIndex_ = Value;
  button_->SetGroupIndex(Value);
}

void TSknSpecialButton::SetParentFont(bool Value) { button_->SetParentFont(Value); }

void TSknSpecialButton::SetEnabled(bool Value) {
  enabled_ = Value;
  button_->SetEnabled(Value);
}

// Runs when any of the four objects changes and hands all of them over. Changed(false) then
// reports this one item to the collection, whose Update does the rest.
void TSknSpecialButton::CopyToButton() {
  button_->SetGlyph(glyph_);
  button_->SetButtonLayout(layout_);
  button_->Font()->Assign(*font_);
  button_->SetFontFX(fontFX_);
  Changed(false);
}

void TSknSpecialButton::ButtonClick() {
  // Read once before the handlers run, so both get the same position even if OnClick moves the
  // item. The item's handler receives the item, the collection's handler the button.
  const int index = Index();
  if (OnClick) OnClick(this, index);
  if (auto* owner = dynamic_cast<TSknSpecialButtons*>(Collection()))
    if (owner->OnButtonClick) owner->OnButtonClick(button_, index);
}

void TSknSpecialButton::Assign(vcl::TPersistent* Source) {
  auto* other = dynamic_cast<TSknSpecialButton*>(Source);
  if (!other) {
    vcl::TCollectionItem::Assign(Source);
    return;
  }
  // Goes through the setters so that this item's button follows the new values.
  SetCaption(other->caption_);
  SetHint(other->hint_);
  SetGlyph(other->glyph_);
  SetEnabled(other->enabled_);
  SetCursor(other->cursor_);
  SetGroupIndex(other->groupIndex_);
  SetLayout(other->layout_);
  SetFont(other->font_);
  SetFontFX(other->fontFX_);
  // Comes after SetFont, whose change handler assigns the button's font.
  SetParentFont(other->ParentFont());
  OnClick = other->OnClick;
}

std::string TSknSpecialButton::DisplayName() const {
  return caption_.empty() ? vcl::TCollectionItem::DisplayName() : caption_;
}

// ---- TSknSpecialButtons

TSknSpecialButtons::TSknSpecialButtons(vcl::TWinControl* Owner, bool ArrangeInOwner)
    : vcl::TCollection(vcl::TCollection::ItemClassOf<TSknSpecialButton>()),
      owner_(Owner),
      arrangeInOwner_(ArrangeInOwner) {}

TSknSpecialButton* TSknSpecialButtons::Items(int Index) const {
  // The cast holds because the constructor names TSknSpecialButton as the collection's item class.
  return static_cast<TSknSpecialButton*>(vcl::TCollection::Items(Index));
}

TSknSpecialButton* TSknSpecialButtons::Add() {
  return static_cast<TSknSpecialButton*>(vcl::TCollection::Add());
}

vcl::TPersistent* TSknSpecialButtons::GetOwner() const { return owner_; }

void TSknSpecialButtons::Update(vcl::TCollectionItem*) {
  if (OnChange) OnChange(this);
  // Posted rather than sent, so the owner handles it from its message queue after the current
  // change has finished.
  if (arrangeInOwner_ && owner_ && owner_->Handle())
    vcl::PostMessage(owner_->Handle(), vcl::WM_SIZE, 0, 0);
}

}  // namespace korvane::widgets
