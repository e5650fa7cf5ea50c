// Special buttons (unit SknSBtn): a collection of speed buttons that a windowed control owns and
// places inside itself; each item creates and drives one TSknSpeedButton.
#pragma once

#include <functional>
#include <string>

#include "widgets/speed_button.h"

namespace korvane::widgets {

// The click of an item: Sender is the item, Index its position.
using TSknOnCustomBtnClick = std::function<void(vcl::TObject* Sender, int Index)>;

class TSknSpecialButtons;

class TSknSpecialButton : public vcl::TCollectionItem {
 public:
  explicit TSknSpecialButton(vcl::TCollection* Collection);
  ~TSknSpecialButton() override;

  TSknSpeedButton* Button() const { return button_; }
  const std::string& Caption() const { return caption_; }
  const std::string& Hint() const { return hint_; }
  // Index 0 Caption, 1 Hint.
  void SetText(int Index, const std::string& Value);
  void SetCaption(const std::string& Value) { SetText(0, Value); }
  void SetHint(const std::string& Value) { SetText(1, Value); }
  TBitmap* Glyph() const { return glyph_; }
  void SetGlyph(TBitmap* Value);
  vcl::TCursor Cursor() const { return cursor_; }
  void SetCursor(vcl::TCursor Value);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int Value);
  bool AllowAllUp() const { return button_->AllowAllUp(); }
  void SetAllowAllUp(bool Value) { button_->SetAllowAllUp(Value); }
  bool CtlXP() const { return button_->GetCtlXP(); }
  void SetCtlXP(bool Value) { button_->SetCtlXP(Value); }
  bool ParentFont() const { return button_->ParentFont(); }
  void SetParentFont(bool Value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  TSknButtonLayout* Layout() const { return layout_; }
  void SetLayout(TSknButtonLayout* Value) { layout_->Assign(Value); }
  vcl::TFont* Font() const { return font_; }
  void SetFont(vcl::TFont* Value) { font_->Assign(*Value); }
  TSknFxCaption* FontFX() const { return fontFX_; }
  void SetFontFX(TSknFxCaption* Value) { fontFX_->Assign(Value); }
  TSknOnCustomBtnClick OnClick;

  void Assign(vcl::TPersistent* Source) override;
  std::string DisplayName() const override;

 private:
  // Glyph, layout, font and FX caption go to the button; the item is marked changed.
  void CopyToButton();
  void ButtonClick();

  std::string hint_, caption_;
  TBitmap* glyph_;
  vcl::TCursor cursor_ = vcl::crHandPoint;
  vcl::TWinControl* host_ = nullptr;
  TSknSpeedButton* button_ = nullptr;
  int groupIndex_ = 0;
  bool enabled_ = true;
  TSknButtonLayout* layout_;
  vcl::TFont* font_;
  TSknFxCaption* fontFX_;
};

class TSknSpecialButtons : public vcl::TCollection {
 public:
  // Owner holds the buttons (as their owner and parent).
  TSknSpecialButtons(vcl::TWinControl* Owner, bool ArrangeInOwner);

  vcl::TWinControl* Owner() const { return owner_; }
  bool ArrangeInOwner() const { return arrangeInOwner_; }
  TSknSpecialButton* Items(int Index) const;
  TSknSpecialButton* Add();
  vcl::TPersistent* GetOwner() const override;

  vcl::TNotifyEvent OnChange;
  // Set by the owning edit: its handler of a button's click, after the item's OnClick.
  std::function<void(TSknSpeedButton* Button, int Index)> OnButtonClick;

 protected:
  // OnChange, then, when arranging in the owner and its window exists, WM_SIZE (0, 0) posted to
  // it so that it lays its buttons out again.
  void Update(vcl::TCollectionItem* Item) override;

 private:
  vcl::TWinControl* owner_;
  bool arrangeInOwner_;
};

}  // namespace korvane::widgets
