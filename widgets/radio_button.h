// TSknRadioButton: the skinned radio button. Checking one unchecks every other radio button of
// the same parent; a button that takes the focus checks itself. Its glyphs are the platform's
// round radio cells or a strip from an image list. Themed glyphs are never drawn: there are no
// visual styles.
#pragma once

#include "widgets/check_box.h"

namespace korvane::widgets {

class TSknRadioButton : public TSknButtonControl {
 public:
  explicit TSknRadioButton(TComponent* AOwner);

  bool Checked() const { return checked_; }
  // Glyphs in the strip: 4 (normal, disabled, checked, checked and disabled), twice with Flat.
  int GlyphCount() const { return Flat() ? 8 : 4; }
  // The strip cell for the current look; State other than 0 picks the pair 2 x State - 2.
  // -1 when the strip holds no such glyph.
  int GlyphIndex(int State = 0);

  // Rebuilds the glyph strip and repaints.
  void RecreateGlyphCache() override;
  bool GetChecked() override { return checked_; }
  void SetChecked(bool Value) override;
  // Whether Control belongs to this button's group: any other radio button.
  virtual bool IsGroupSibling(vcl::TControl* Control);
  void Dispatch(vcl::TMessage& Message) override;

 protected:
  void FlatChanged() override;
  void BuildGlyphCache() override;
  // A new strip: the image list's picture, else the platform's cells.
  virtual void CreateGlyphBitmap();
  void DrawContent(vcl::TCanvas* Canvas, bool WithFocus, vcl::TRect& GlyphRect) override;
  void Paint() override;
  void DrawGlyph(vcl::TCanvas* Canvas) override;
  void DoEnter() override;
  void ImageListChanged(TObject* Sender) override;

 private:
  vcl::TRect CellRect(int Index) const;
  void SetCellWidth();

  bool checked_ = false;
};

}  // namespace korvane::widgets
