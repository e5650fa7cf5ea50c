// TSknFormStyler: hooks its owner form and paints the form's caption bar itself (a gradient, the
// saved icon and the caption with 3D effects, or owner drawing).
//
// Forms here have no non-client area: the window manager draws the frame and caption, and the
// platform offers no canvas for them. The styler still hooks the form, answers the text
// messages, saves and restores the caption and reacts to the non-client messages when they are
// sent; PaintCaption stops where it would take the window's canvas. PaintCaptionBar is the
// painting itself, on any canvas, with the rectangles of SknGetCaptionRects.
#pragma once

#include <cstdint>
#include <string>

#include "widgets/captions.h"
#include "widgets/form_fill.h"
#include "widgets/wndproc_component.h"

namespace korvane::widgets {

enum TSknFormStyleOption : unsigned {
  fsAdjustRect = 0x01,           // owner drawing may use the adjusted caption rectangle
  fsUseDefaultFont = 0x02,       // the system's caption font, not Font
  fsUseFontColor = 0x04,         // an active caption keeps Font's colour
  fsInactiveGradient = 0x08,     // inactive captions are painted too
  fsDrawCaptionEvent = 0x10,     // the text is drawn by OnCaptionPaint
  fsUseFormCaption = 0x20,       // the form's caption text stays the system's
  fsCheckSystemGradient = 0x40,  // stand back when the system draws styled captions
};
using TSknFormStyleOptions = unsigned;

class TSknFormStyler : public TSknWndProcComponent {
 public:
  explicit TSknFormStyler(TComponent* AOwner);
  ~TSknFormStyler() override;

  vcl::TAlignment Alignment() const { return alignment_; }
  void SetAlignment(vcl::TAlignment Value);
  TSknColorCount Colors() const { return colors_; }
  void SetColors(TSknColorCount Value);
  vcl::TFont* Font() const { return font_; }
  void SetFont(vcl::TFont* Value) { font_->Assign(*Value); }
  TSkn3DCaption* Font3D() const { return font3D_; }
  void SetFont3D(TSkn3DCaption* Value) { font3D_->Assign(Value); }
  TSknPaintMode PaintMode() const { return paintMode_; }
  void SetPaintMode(TSknPaintMode Value);
  TSknFormStyleOptions Options() const { return options_; }
  void SetOptions(TSknFormStyleOptions Value);
  TSknPaintEvent OnPaint, OnCaptionPaint;

  // The caption the styler draws, whether the owner's caption is active, whether the last
  // caption was a small one, the copy of the icon area.
  const std::string& SavedCaption() const { return savedCaption_; }
  bool CaptionActive() const { return active_; }
  bool SmallCaption() const { return smallCaption_; }
  vcl::TBitmap* IconBitmap() const { return icon_; }

  void PaintCaption(bool CaptureIcon);
  // The layout flags PaintCaption hands to SknGetCaptionRects.
  std::uint16_t CaptionLayoutFlags() const;
  // Paints the caption bar on Canvas: CaptionRect and TextRect with Flags as SknGetCaptionRects
  // gave them.
  void PaintCaptionBar(vcl::TCanvas* Canvas, const vcl::TRect& CaptionRect,
                       const vcl::TRect& TextRect, std::uint16_t Flags, bool CaptureIcon);
  void RestoreFrame();

  void StartHook() override;
  void StopHook() override;
  void EnabledSwitched() override;
  void WndProc(TMessage& Message) override;

 protected:
  void ObjectChanged(TObject* Sender) override;

 private:
  bool stylesActive_ = false;
  vcl::TAlignment alignment_ = vcl::taLeftJustify;
  TSknColorCount colors_ = 32;
  vcl::TFont* font_;
  TSkn3DCaption* font3D_;
  TSknPaintMode paintMode_ = pcControl;
  TSknFormStyleOptions options_ =
      fsAdjustRect | fsUseDefaultFont | fsUseFormCaption | fsCheckSystemGradient;
  bool smallCaption_ = false;
  std::string savedCaption_;
  vcl::TBitmap* icon_;
  bool painting_ = false, active_ = false;
};

}  // namespace korvane::widgets
