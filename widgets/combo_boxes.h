// Combo boxes (units SknCustomComboBox, SknCustomImageComboBox, SknImageComboBox): a flat border
// that lights up while hot, a drop-down width, OnSelect and the focus hand-over after a pick;
// and the owner-drawn image combo box whose items show a picture of an image list beside an
// optional caption.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/stdctrls.h"
#include "widgets/captions.h"
#include "widgets/controller.h"
#include "widgets/glyph_text_layout.h"
#include "widgets/image_list.h"
#include "widgets/object.h"

namespace korvane::widgets {

using vcl::TOwnerDrawState;
using vcl::TWinControl;

class TSknCustomComboBox : public vcl::TCustomComboBox {
 public:
  explicit TSknCustomComboBox(TComponent* AOwner);
  ~TSknCustomComboBox() override;

  TSknAboutVar About;

  bool Flat() const { return flat_; }
  void SetFlat(bool Value);
  int DropDownWidth() const { return dropDownWidth_; }
  void SetDropDownWidth(int Value);
  TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* Value);

  // Visual styles are not available: always False, so the border is always painted.
  bool IsThemed() const;
  void Dispatch(vcl::TMessage& Message) override;

 protected:
  void Select() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, vcl::TOperation Operation) override;
  void ComboWndProc(vcl::TMessage& Message) override;
  void KeyDown(Word& Key, vcl::TShiftState Shift) override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  // The border over the whole control, quiet or hot by the mouse, focus and list state.
  void PaintBorder(TCanvas* Canvas);
  void RepaintBorder();
  // The focus moves on to FocusControl (directly within one window, else by posted messages);
  // after Enter (FromKey) only FocusControl's own window is told.
  void HandOver(bool FromKey);
  void LeaveStep();

  bool editFocused_ = false;
  bool navigationKey_ = false;
  bool mouseInside_ = false;
  bool leaving_ = false;

 private:
  bool flat_ = false;
  int dropDownWidth_ = 0;
  TWinControl* focusControl_ = nullptr;
};

// One bit each, in this order.
enum TSknImageBoxOption : std::uint8_t {
  lboImageListOrder, lboCheckImageNr, lboCalcHeight, lboTransparentImages
};
class TSknImageBoxOptions {
 public:
  constexpr TSknImageBoxOptions() = default;
  constexpr TSknImageBoxOptions(std::initializer_list<TSknImageBoxOption> l) {
    for (auto o : l) bits_ |= std::uint8_t(1u << o);
  }
  constexpr bool Contains(TSknImageBoxOption o) const { return bits_ & (1u << o); }
  constexpr std::uint8_t Bits() const { return bits_; }
  static constexpr TSknImageBoxOptions FromBits(unsigned b) {
    TSknImageBoxOptions s;
    s.bits_ = std::uint8_t(b & 0x0F);
    return s;
  }
  friend constexpr bool operator==(TSknImageBoxOptions, TSknImageBoxOptions) = default;

 private:
  std::uint8_t bits_ = 0;
};

class TSknCustomImageComboBox : public TSknCustomComboBox {
 public:
  explicit TSknCustomImageComboBox(TComponent* AOwner);
  ~TSknCustomImageComboBox() override;

  TSknCustomImageList* ImageList() const { return imageList_; }
  void SetImageList(TSknCustomImageList* Value);
  int ListIndex() const { return listIndex_; }
  void SetListIndex(int Value);
  char Delimiter() const { return delimiter_; }
  void SetDelimiter(char Value);
  int DefaultItem() const { return defaultItem_; }
  void SetDefaultItem(int Value);
  TSknImageBoxOptions Options() const { return options_; }
  void SetOptions(TSknImageBoxOptions Value);
  TSkn3DCaption* Font3D() { return font3D_; }
  void SetFont3D(TSkn3DCaption* Value) { font3D_->Assign(Value); }
  TSknGlyphTextLayout* Layout() { return layout_; }
  void SetLayout(TSknGlyphTextLayout* Value) { layout_->Assign(Value); }
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool Value);
  bool ImagesOnly() const { return imagesOnly_; }
  void SetImagesOnly(bool Value);

  // The item drawn while the control paints a copy of itself (never done here): -1.
  virtual int GetPaintCopyIndex() { return -1; }
  virtual void GetItemText(int Index, std::string& Text);
  virtual void ImageListChanged(TObject* Sender);
  // The picture of an item, -1 for none.
  int PictureOf(int Index);
  // The number of pictures items can show.
  int PictureCount();

  void Dispatch(vcl::TMessage& Message) override;
  void DefineProperties(vcl::TFiler* Filer) override;

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, vcl::TOperation Operation) override;
  void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
  void MeasureItem(int Index, int& Height) override;
  void RebuildItems();

 private:
  TSknCustomImageList* imageList_ = nullptr;
  int listIndex_ = 0;
  TSknChangeLink* imageLink_;
  char delimiter_ = '|';
  int defaultItem_ = -1;
  TSknImageBoxOptions options_{lboImageListOrder, lboCheckImageNr};
  TSkn3DCaption* font3D_;
  TSknGlyphTextLayout* layout_;
  bool multiLine_ = false;
  bool imagesOnly_ = false;
  TCanvas* drawCanvas_ = nullptr;  // the item's canvas while CN_DRAWITEM is handled
};

class TSknImageComboBox : public TSknCustomImageComboBox {
 public:
  explicit TSknImageComboBox(TComponent* AOwner);
};

// Registers the stored-form properties of the image combo box (the constructor calls it).
void SknRegisterComboBoxClasses();

}  // namespace korvane::widgets
