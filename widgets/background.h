// How a control finds the picture behind it. A control or component that can give its children
// a background implements ISknBackground; on a form, the first non-visual component the form
// owns that implements it is the form's background provider (a form itself never is).
#pragma once

#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"

namespace korvane::widgets {

using vcl::TControl;
using vcl::TPoint;

// The interfaces of the library are abstract classes; an object supports one when it derives
// from it. Their identifiers are kept as names only.
constexpr const char* IID_ISknBackground = "{0068598D-C5C6-488F-8E00-D813525C9163}";

class ISknBackground {
 public:
  virtual ~ISknBackground() = default;
  // The bitmap to copy background pixels from, or nullptr.
  virtual vcl::TBitmap* GetBackgroundBitmap() = 0;
  virtual bool HasBackground() = 0;
  // Copies the background under Rect to Canvas; Offset is in the control's own coordinates.
  virtual bool PaintBackground(vcl::TCanvas* Canvas, const vcl::TRect& Rect, TPoint Offset) = 0;
  virtual bool IsTransparent() = 0;
  // A point of the control in the coordinates of the background bitmap.
  virtual TPoint MapToBackground(TPoint P) = 0;
  virtual vcl::HPALETTE GetBackgroundPalette() = 0;
  // The background behind the control changed.
  virtual void BackgroundChanged() = 0;
  // The children that may draw from this control's background.
  virtual TControl* GetBackgroundChild(int Index) = 0;
  virtual int GetBackgroundChildCount() = 0;
};

// True (and Intf set) when Component implements the interface I; False for nullptr.
template <class I> bool SknComponentSupports(const vcl::TObject* Component, I*& Intf) {
  Intf = dynamic_cast<I*>(const_cast<vcl::TObject*>(Component));
  return Intf != nullptr;
}

// The first component owned by Form that is not a control and supports ISknBackground.
bool SknFindFormBackground(const vcl::TCustomForm* Form, ISknBackground*& Provider);
// The background bitmap the control's parent (or its form's provider) offers, or nullptr.
vcl::TBitmap* SknParentBackgroundBitmap(const TControl* Control);
// On a form: the provider has a background (the control's transparency does not matter).
// In another parent: the parent offers one and the control is transparent.
bool SknHasParentBackground(const TControl* Control);
void SknMapToParentBackground(const TControl* Control, TPoint Point, TPoint& Result);
// Our bitmaps are true colour and carry no palette: always nullptr.
vcl::HPALETTE SknParentBackgroundPalette(const TControl* Control);
// Tells every background-aware child of Provider (or of Except) except Except itself.
void SknNotifyBackgroundChildren(vcl::TObject* Except, vcl::TObject* Provider);
// Tells the control's background-aware children, never the control itself.
void SknBackgroundChanged(TControl* Control);

}  // namespace korvane::widgets
