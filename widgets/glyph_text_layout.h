// Where a caption stands relative to its glyph, and where the block stands in the control.
#pragma once

#include "widgets/graph.h"
#include "widgets/object.h"

namespace korvane::widgets {

class TSknGlyphTextLayout : public TSknObject {
 public:
  TSknGlyphTextLayout() = default;

  TSknTextArrange AlignText2Glyph() const { return alignText2Glyph_; }
  void SetAlignText2Glyph(TSknTextArrange Value);
  int OffsetX() const { return offsetX_; }
  void SetOffsetX(int Value) { SetOffset(0, Value); }
  int OffsetY() const { return offsetY_; }
  void SetOffsetY(int Value) { SetOffset(1, Value); }
  int Spacing() const { return spacing_; }
  void SetSpacing(int Value);
  TSknAlignment Alignment() const { return alignment_; }
  void SetAlignment(TSknAlignment Value);

  // Copies the five values from another layout with one change notification.
  void Assign(TPersistent* Source) override;

 protected:
  // Index 0 OffsetX, 1 OffsetY; any other index only notifies.
  void SetOffset(int Index, int Value);

 private:
  TSknTextArrange alignText2Glyph_ = taRight;
  int offsetX_ = 0;
  int offsetY_ = 0;
  int spacing_ = 2;
  TSknAlignment alignment_ = agTopLeft;
};

}  // namespace korvane::widgets
