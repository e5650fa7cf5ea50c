// Two further labels: TSknSimpleLabel, a label with a 3D caption that can act as a link (a click
// hands an address, a "mailto:" address or a program name to the desktop), and TSknGlyphLabel,
// a picture from an image list beside, above or below the caption inside an optional bevel.
#pragma once

#include <string>

#include "widgets/glyph_text_layout.h"
#include "widgets/labels.h"

namespace korvane::widgets {

enum TSknJumpModes : std::uint8_t { jmInternet, jmApplication, jmNone, jmCustom };

class TSknCustomSimpleLabel : public TSknBaseLabel {
 public:
  explicit TSknCustomSimpleLabel(TComponent* AOwner);
  ~TSknCustomSimpleLabel() override;

  TSkn3DCaption* Font3D() const { return font3D_; }
  void SetFont3D(TSkn3DCaption* Value) { font3D_->Assign(Value); }
  const std::string& Jump() const { return jump_; }
  void SetJump(const std::string& Value) { jump_ = Value; }
  TColor ActiveColor() const { return activeColor_; }
  void SetActiveColor(TColor Value) { activeColor_ = Value; }
  TColor InActiveColor() const { return inActiveColor_; }
  void SetInActiveColor(TColor Value);
  bool JumpUnderline() const { return jumpUnderline_; }
  void SetJumpUnderline(bool Value);
  TSknJumpModes JumpMode() const { return jumpMode_; }
  void SetJumpMode(TSknJumpModes Value);
  void ApplyLinkLook();
  // Hands Target to the desktop as one argument; 33 when it was taken, 2 when not (results
  // above 32 mean success).
  virtual int OpenTarget(const std::string& Target);

 protected:
  void Click() override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void Loaded() override;
  void AdjustSize() override;
  void Paint() override;
  void DefineProperties(vcl::TFiler* Filer) override;
  using TSknBaseLabel::FontChanged;

 private:
  std::string JumpTarget();
  TSkn3DCaption* font3D_;
  std::string jump_;
  TColor activeColor_ = 0x800080, inActiveColor_ = 0xFF0000;
  bool legacyJump_ = false, jumpUnderline_ = true;
  TSknJumpModes jumpMode_ = jmNone;
  bool painting_ = false;
};

class TSknSimpleLabel : public TSknCustomSimpleLabel {
 public:
  using TSknCustomSimpleLabel::TSknCustomSimpleLabel;
};

class TSknCustomGlyphLabel : public TSknBaseLabel {
 public:
  explicit TSknCustomGlyphLabel(TComponent* AOwner);
  ~TSknCustomGlyphLabel() override;

  TSknGlyphTextLayout* Alignment() const { return layout_; }
  void SetAlignment(TSknGlyphTextLayout* Value) { layout_->Assign(Value); }
  TSkn3DCaption* Font3D() const { return font3D_; }
  void SetFont3D(TSkn3DCaption* Value) { font3D_->Assign(Value); }
  TSknBevel* Bevel() const { return bevel_; }
  void SetBevel(TSknBevel* Value) { bevel_->Assign(Value); }
  vcl::HPALETTE GetPalette();

 protected:
  void AdjustSize() override;
  void Paint() override;

 private:
  TSknGlyphTextLayout* layout_;
  TSkn3DCaption* font3D_;
  TSknBevel* bevel_;
};

class TSknGlyphLabel : public TSknCustomGlyphLabel {
 public:
  using TSknCustomGlyphLabel::TSknCustomGlyphLabel;
};

}  // namespace korvane::widgets
