// TSknCaret (unit SknBuffer): the platform caret of a self-drawn edit, with its shape (line,
// block, underline, overline, bitmap), size and blink rate. The edit places it; the caret sets
// its own blink time while shown and gives the saved one back when hidden.
#pragma once

#include <memory>

#include "platform/vcl/controls.h"
#include "platform/vcl/graphics.h"
#include "widgets/object.h"

namespace korvane::widgets {

class TSknCustomImageList;
using vcl::TBitmap;

enum TSknCaretStyles { csDefault, csBlock, csUnder, csOver, csBitmap, csUnderBlock };
enum TSknCaretBitmap { cbBmpSize, cbTile, cbStretch };

class TSknCaret : public TSknObject {
 public:
  // The owner is the edit whose window gets the caret (may be null: then nothing is shown).
  explicit TSknCaret(vcl::TWinControl* Owner);
  ~TSknCaret() override;
  TSknCaret(const TSknCaret&) = delete;
  TSknCaret& operator=(const TSknCaret&) = delete;

  // Copies BlinkRate, Width, Height and Style from another caret; other sources are ignored.
  void Assign(vcl::TPersistent* Source) override;
  void DefineProperties(vcl::TFiler* Filer) override;

  // Published settings: stored only; the shape follows at the next CreateShape.
  int BlinkRate() const { return blinkRate_; }
  void SetBlinkRate(int Value) { blinkRate_ = vcl::Word(Value); }
  TSknCaretStyles Style() const { return style_; }
  void SetStyle(TSknCaretStyles Value) { style_ = Value; }
  int Width() const { return width_; }
  void SetWidth(int Value) { width_ = vcl::Word(Value); }
  int Height() const { return height_; }
  void SetHeight(int Value) { height_ = vcl::Word(Value); }
  TSknCustomImageList* ImageList() const { return imageList_; }
  void SetImageList(TSknCustomImageList* Value) { imageList_ = Value; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int Value) { imageIndex_ = Value; }
  int ListIndex() const { return listIndex_; }
  void SetListIndex(int Value) { listIndex_ = vcl::Word(Value); }
  TSknCaretBitmap CaretBmpMode() const { return bmpMode_; }
  void SetCaretBmpMode(TSknCaretBitmap Value) { bmpMode_ = Value; }
  // The picture of csBitmap; created on first assignment (null until then).
  TBitmap* Bitmap() const { return bitmap_.get(); }
  void SetBitmap(vcl::TGraphic* Value);

  // The height of the edit's text: the csDefault caret's height.
  int FontHeight() const { return fontHeight_; }
  void SetFontHeight(int Value) { fontHeight_ = vcl::Word(Value); }
  // Where the edit put the caret (index 0: Y, index 1: X).
  int X() const { return x_; }
  int Y() const { return y_; }
  void SetPosition(int Index, int Value) { (Index == 0 ? y_ : x_) = Value; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value) { enabled_ = Value; }
  bool Created() const { return created_; }
  bool Shown() const { return shown_; }
  // The blink time the caret gives back when hidden or destroyed.
  int SavedBlinkRate() const { return savedBlinkRate_; }

  // Creates the platform caret for the owner's window in the shape of Style and sets the blink
  // time to BlinkRate.
  void CreateShape();
  void ShowCaret();
  void HideCaret();
  void DestroyShape();

 private:
  bool OwnsPlatformCaret() const;
  vcl::TWinControl* owner_;
  int x_ = 1, y_ = 0;
  std::unique_ptr<TBitmap> work_;    // the tiled or stretched shape
  std::unique_ptr<TBitmap> bitmap_;
  TSknCustomImageList* imageList_ = nullptr;
  vcl::Word fontHeight_ = 0;
  vcl::Word savedBlinkRate_;
  vcl::Word width_ = 2, height_ = 10;
  int imageIndex_ = -1;
  vcl::Word listIndex_ = 0;
  vcl::Word blinkRate_;
  TSknCaretStyles style_ = csDefault;
  bool enabled_ = true, created_ = false, shown_ = false;
  TSknCaretBitmap bmpMode_ = cbBmpSize;
};

// Registers the caret's published properties for stored forms (done by its constructor).
void SknRegisterCaretClass();

}  // namespace korvane::widgets
