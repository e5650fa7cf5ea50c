/*
 * Holds the five settings that place a caption against its glyph; a setter given the value already
 * held returns before Change().
 */
#include "widgets/glyph_text_layout.h"

namespace korvane::widgets {

void TSknGlyphTextLayout::SetAlignText2Glyph(TSknTextArrange Value) {
  if (Value == alignText2Glyph_) return;
  alignText2Glyph_ = Value;
  Change();
}

void TSknGlyphTextLayout::SetSpacing(int Value) {
  if (Value == spacing_) return;
  spacing_ = Value;
  Change();
}

void TSknGlyphTextLayout::SetAlignment(TSknAlignment Value) {
  if (Value == alignment_) return;
  alignment_ = Value;
  Change();
}

void TSknGlyphTextLayout::SetOffset(int Index, int Value) {
  int* field = Index == 0 ? &offsetX_ : Index == 1 ? &offsetY_ : nullptr;
  if (field) {
    if (*field == Value) return;
    *field = Value;
  }
  Change();
}

void TSknGlyphTextLayout::Assign(TPersistent* Source) {
  if (Source == this) return;
  // The fields are written directly, since going through the setters could call Change() up to
  // five times. A Source of another class, or null, goes to the base class.
  if (auto* other = dynamic_cast<TSknGlyphTextLayout*>(Source)) {
    alignText2Glyph_ = other->alignText2Glyph_;
    offsetX_ = other->offsetX_;
    offsetY_ = other->offsetY_;
    spacing_ = other->spacing_;
    alignment_ = other->alignment_;
    Change();
    return;
  }
  TSknObject::Assign(Source);
}

}  // namespace korvane::widgets
