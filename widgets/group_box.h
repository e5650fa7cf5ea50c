// Group boxes (units SknCustomGroupBox and SknGroupBox): a container panel that frames its
// children and sets a caption into the frame on any side, in twelve positions; captions on the
// left and right sides are turned. The caption has its own font, which follows the parent's
// font by default, and a 3D text effect.
#pragma once

#include <cstdint>

#include "widgets/panels.h"

namespace korvane::widgets {

// 0-2 top side, 3-5 left, 6-8 bottom, 9-11 right.
enum TSknGroupCaptionAlign : std::uint8_t { gcaTopLeft, gcaTopCenter, gcaTopRight,
    gcaLeftBottom, gcaLeftCenter, gcaLeftTop, gcaBottomLeft, gcaBottomCenter, gcaBottomRight,
    gcaRightTop, gcaRightCenter, gcaRightBottom };

class TSknCustomGroupBox : public TSknCustomParentPanel {
 public:
  explicit TSknCustomGroupBox(TComponent* AOwner);
  ~TSknCustomGroupBox() override;

  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool Value);
  TSknGroupCaptionAlign Alignment() const { return alignment_; }
  void SetAlignment(TSknGroupCaptionAlign Value);
  // Distance of the caption from the frame's corner where the position starts or ends there.
  int CaptionOffset() const { return captionOffset_; }
  void SetCaptionOffset(int Value);
  TFont* CaptionFont() const { return captionFont_; }
  // Copies the font's settings; the caption then no longer follows the parent's font.
  void SetCaptionFont(const TFont& Value) { captionFont_->Assign(Value); }
  // The caption font follows the parent's font; switching it on takes that font at once.
  bool CaptionParentFont() const { return captionParentFont_; }
  void SetCaptionParentFont(bool Value);
  TSkn3DCaption* CaptionFont3D() const { return captionFont3D_; }
  void SetCaptionFont3D(TSkn3DCaption* Value) { captionFont3D_->Assign(Value); }
  // Only used when themed, which this platform never is.
  bool CtlXPCaptionColor() const { return ctlXPCaptionColor_; }
  void SetCtlXPCaptionColor(bool Value);
  // Thickness of the caption band: the line height of the caption font with its effect.
  int CaptionBand() const { return band_; }

  bool SupportsThemes() override { return true; }
  void Dispatch(vcl::TMessage& Message) override;

 protected:
  using TSknCustomParentPanel::Changed;
  void Changed(TObject* Sender) override;
  vcl::TRect AlignClientRect() const override;
  void CreateParams(vcl::TCreateParams& Params) override;
  void Paint() override;

 private:
  int Side() const { return alignment_ / 3; }  // 0 top, 1 left, 2 bottom, 3 right
  void ComputeBand();
  void DrawFrame(const vcl::TRect& Frame);

  bool showAccelChar_ = true;
  TSknGroupCaptionAlign alignment_ = gcaTopLeft;
  int captionOffset_ = 8;
  TFont* captionFont_;
  bool captionParentFont_ = true;
  TSkn3DCaption* captionFont3D_;
  bool ctlXPCaptionColor_ = true;
  int band_ = 0;
  TSknFxCaption* rotated_;  // CaptionFont3D turned to the caption's side
};

class TSknGroupBox : public TSknCustomGroupBox {
 public:
  using TSknCustomGroupBox::TSknCustomGroupBox;
};

}  // namespace korvane::widgets
