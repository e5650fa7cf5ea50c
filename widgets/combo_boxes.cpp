// Combo boxes: the flat border and focus hand-over, and the image combo box.
#include "widgets/combo_boxes.h"

#include <algorithm>
#include <charconv>

#include "platform/vcl/filer.h"
#include "platform/vcl/forms.h"
#include "widgets/application.h"
#include "widgets/lists.h"
#include "widgets/procs.h"
#include "widgets/text_glyph.h"

namespace korvane::widgets {

using vcl::TMessage;

// ---- TSknCustomComboBox

TSknCustomComboBox::TSknCustomComboBox(TComponent* AOwner) : vcl::TCustomComboBox(AOwner) {
  ControlStyle |= vcl::csReplicatable;
}

TSknCustomComboBox::~TSknCustomComboBox() = default;

void TSknCustomComboBox::SetFlat(bool Value) {
  if (flat_ == Value) return;
  flat_ = Value;
  RepaintBorder();
}

// The width is posted, not sent, so the list takes it when the message is processed and not yet on
// return.
void TSknCustomComboBox::SetDropDownWidth(int Value) {
  if (dropDownWidth_ == Value) return;
  dropDownWidth_ = Value;
  vcl::PostMessage(Handle(), vcl::CB_SETDROPPEDWIDTH, vcl::WPARAM(Value), 0);
}

// The free notification makes Notification run when the target is destroyed, which clears the
// pointer. The old target is released first, so the box does not stay registered with it.
void TSknCustomComboBox::SetFocusControl(TWinControl* Value) {
  if (focusControl_ == Value) return;
  if (focusControl_) RemoveFreeNotification(focusControl_);
  focusControl_ = Value;
  if (focusControl_) FreeNotification(focusControl_);
}

bool TSknCustomComboBox::IsThemed() const {
  // The themed path would need visual styles, which the platform does not offer.
  return SknAppInstance && SknAppInstance->ThemesEnabled() && SknAppInstance->ComboTheming;
}

void TSknCustomComboBox::Loaded() {
  vcl::TCustomComboBox::Loaded();
  // Posted again after loading, so that the window gets the width that was read from the stream.
  vcl::PostMessage(Handle(), vcl::CB_SETDROPPEDWIDTH, vcl::WPARAM(dropDownWidth_), 0);
}

void TSknCustomComboBox::Notification(TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TCustomComboBox::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && AComponent == focusControl_) focusControl_ = nullptr;
}

void TSknCustomComboBox::Select() {
  if (OnSelect) OnSelect(this);
}

// Tracks the focus of the inner window whose messages pass through here. PaintBorder and LeaveStep
// treat it as focus in its own right, next to Focused().
void TSknCustomComboBox::ComboWndProc(TMessage& Message) {
  vcl::TCustomComboBox::ComboWndProc(Message);
  if (Message.Msg == vcl::WM_SETFOCUS) editFocused_ = true;
  else if (Message.Msg == vcl::WM_KILLFOCUS) editFocused_ = false;
}

// Records whether the last key was a browsing key. The selection change it causes must not hand
// the focus over, or arrowing through the items would leave the box at the first step.
void TSknCustomComboBox::KeyDown(Word& Key, vcl::TShiftState Shift) {
  vcl::TCustomComboBox::KeyDown(Key, Shift);
  // Paging and arrow keys browse; End and Home do not count.
  navigationKey_ = Key == 33 || Key == 34 || (Key >= 37 && Key <= 40);
  // Return accepts the current item: the focus moves on and the border then falls back to its
  // resting look.
  if (Key == vcl::VK_RETURN && focusControl_) {
    HandOver(true);
    LeaveStep();
  }
}

void TSknCustomComboBox::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
  vcl::TCustomComboBox::MouseDown(Button, Shift, X, Y);
  // A selection made with the mouse after some browsing by key may hand the focus over again.
  navigationKey_ = false;
}

// Moves the focus to focusControl_, which must not be null; both callers test it. SetFocus serves
// a target on the same form. For one on another form WM_SETFOCUS is posted, and after a selection
// change the target's parent gets one first.
void TSknCustomComboBox::HandOver(bool FromKey) {
  TWinControl* target = focusControl_;
  vcl::TCustomForm* mine = GetParentForm();
  if (mine && mine == target->GetParentForm()) {
    target->SetFocus();
    return;
  }
  // Cleared by hand, since LeaveStep runs right after this and would return early while the flag
  // is set.
  editFocused_ = false;
  if (!FromKey && target->Parent())
    vcl::PostMessage(target->Parent()->Handle(), vcl::WM_SETFOCUS, 0, 0);
  vcl::PostMessage(target->Handle(), vcl::WM_SETFOCUS, 0, 0);
}

// Paints the resting border while the box may still count as focused. leaving_ overrides that test
// in PaintBorder, and works because Repaint paints before it returns. A mouse inside the box or
// focus in the inner window keeps the active look.
void TSknCustomComboBox::LeaveStep() {
  if (mouseInside_ || editFocused_) return;
  leaving_ = true;
  RepaintBorder();
  leaving_ = false;
}

void TSknCustomComboBox::RepaintBorder() {
  // The border is drawn after every paint of the widget; painting now shows the current look.
  Repaint();
}

// Draws one of two borders over the painted widget. A flat box that is idle gets the quiet one; a
// non-flat box gets the sunken one whatever its state.
void TSknCustomComboBox::PaintBorder(TCanvas* Canvas) {
  if (!Canvas || IsThemed()) return;
  TRect r = vcl::Rect(0, 0, Width(), Height());
  // The canvas is shared with the widget's own painting, so brush colour and style are put back at
  // the end.
  const TColor brushWas = Canvas->Brush()->Color();
  const vcl::TBrushStyle styleWas = Canvas->Brush()->Style();
  Canvas->Brush()->SetStyle(vcl::bsSolid);
  const bool quiet =
      (!IsDesigning() && flat_ && !mouseInside_ && !Focused() && !editFocused_) ||
      (leaving_ && flat_);
  if (quiet) {
    // Two rings in the button colour and one in the window colour cover a three-pixel border, so
    // the box looks flat.
    Canvas->Brush()->SetColor(vcl::clBtnFace);
    Canvas->FrameRect(r);
    vcl::InflateRect(r, -1, -1);
    Canvas->FrameRect(r);
    vcl::InflateRect(r, -1, -1);
    Canvas->Brush()->SetColor(vcl::clWindow);
    Canvas->FrameRect(r);
  } else {
    // For a box 100 by 21 the two frames are (1, 1, 100, 21) and (0, 0, 99, 20). The edge drawn
    // last covers the outermost ring, which leaves the dark colour on the left and top of the
    // second ring and the button colour on its right and bottom.
    Canvas->Brush()->SetColor(vcl::clWindowFrame);
    Canvas->FrameRect(vcl::Rect(r.Left + 1, r.Top + 1, r.Right, r.Bottom));
    Canvas->Brush()->SetColor(vcl::clBtnFace);
    Canvas->FrameRect(vcl::Rect(r.Left, r.Top, r.Right - 1, r.Bottom - 1));
    vcl::DrawEdge(Canvas->Handle(), r, vcl::BDR_SUNKENOUTER, vcl::BF_RECT | vcl::BF_ADJUST);
  }
  Canvas->Brush()->SetColor(brushWas);
  Canvas->Brush()->SetStyle(styleWas);
}

void TSknCustomComboBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case vcl::CN_COMMAND: {
      vcl::TCustomComboBox::Dispatch(m);  // the selection change calls Select
      if (vcl::HIWORD(m.WParam) != vcl::CBN_SELCHANGE) return;
      // Waits until the list is closed, and ignores selections made by browsing keys. Select has
      // already run in the inherited call, so its handler finishes before the focus moves.
      if (!DroppedDown() && !navigationKey_ && focusControl_) HandOver(false);
      LeaveStep();
      return;
    }
    case vcl::WM_PAINT:
      vcl::TCustomComboBox::Dispatch(m);
      // WParam carries the canvas here; PaintBorder returns on null. The border comes after the
      // inherited paint, which would otherwise draw over it.
      if (!IsThemed()) PaintBorder(reinterpret_cast<TCanvas*>(m.WParam));
      return;
    case vcl::CM_MOUSEENTER:
      vcl::TCustomComboBox::Dispatch(m);
      if (IsDesigning()) return;
      mouseInside_ = true;
      // Hovering alters the look just of a flat box without focus, so other boxes are not
      // repainted.
      if (flat_ && !Focused()) RepaintBorder();
      return;
    case vcl::CM_MOUSELEAVE:
      vcl::TCustomComboBox::Dispatch(m);
      if (IsDesigning()) return;
      mouseInside_ = false;
      // An open list or focus in the inner window keeps the active border after the mouse has
      // left.
      if (flat_ && !Focused() && !DroppedDown() && !editFocused_) RepaintBorder();
      return;
    case vcl::CM_ENTER:
      vcl::TCustomComboBox::Dispatch(m);
      RepaintBorder();
      return;
    case vcl::CM_EXIT:
      vcl::TCustomComboBox::Dispatch(m);
      // The box may still report itself focused at this point, which is why LeaveStep forces the
      // resting look.
      LeaveStep();
      return;
    case vcl::WM_THEMECHANGED:
      vcl::TCustomComboBox::Dispatch(m);
      if (!IsDesigning()) RecreateWnd();
      return;
    default: break;
  }
  vcl::TCustomComboBox::Dispatch(m);
}

// ---- TSknCustomImageComboBox

TSknCustomImageComboBox::TSknCustomImageComboBox(TComponent* AOwner)
    : TSknCustomComboBox(AOwner), imageLink_(new TSknChangeLink), font3D_(new TSkn3DCaption),
      layout_(new TSknGlyphTextLayout) {
  // Creating the first box registers the class for streaming; later calls find the work done.
  SknRegisterComboBoxClasses();
  // All three helpers report to one handler, which tells them apart by the sender.
  imageLink_->OnChange = [this](TObject* s) { ImageListChanged(s); };
  font3D_->OnChange = [this](TObject* s) { ImageListChanged(s); };
  layout_->OnChange = [this](TObject* s) { ImageListChanged(s); };
  SetStyle(vcl::csOwnerDrawFixed);
}

TSknCustomImageComboBox::~TSknCustomImageComboBox() {
  imageLink_->OnChange = nullptr;
  font3D_->OnChange = nullptr;
  layout_->OnChange = nullptr;
  // Sender is set while the link is attached to a list. It has to be detached before it is
  // deleted, or the list would keep a dangling pointer.
  if (imageList_ && imageLink_->Sender) imageList_->UnregisterChanges(imageLink_);
  delete imageLink_;
  delete font3D_;
  delete layout_;
}

void TSknCustomImageComboBox::SetImageList(TSknCustomImageList* Value) {
  // The link is moved from the old list to the new one, so this must run while imageList_ still
  // holds the old pointer.
  SknRelink(this, imageList_, Value, imageLink_);
  imageList_ = Value;
  ImageListChanged(nullptr);
}

void TSknCustomImageComboBox::SetListIndex(int Value) {
  // Negative values are ignored, so the index stays usable as a list position.
  if (Value < 0 || Value == listIndex_) return;
  listIndex_ = Value;
  if (imageList_) ImageListChanged(nullptr);
}

void TSknCustomImageComboBox::SetDelimiter(char Value) {
  if (delimiter_ == Value) return;
  delimiter_ = Value;
  Invalidate();
}

void TSknCustomImageComboBox::SetDefaultItem(int Value) {
  if (defaultItem_ == Value) return;
  defaultItem_ = Value;
  Invalidate();
}

void TSknCustomImageComboBox::SetMultiLine(bool Value) {
  if (multiLine_ == Value) return;
  multiLine_ = Value;
  if (!IsDesigning()) Invalidate();
}

// Switching on replaces the items with generated blanks, and switching off clears those blanks.
// Texts entered before are not kept in either case.
void TSknCustomImageComboBox::SetImagesOnly(bool Value) {
  if (imagesOnly_ == Value) return;
  imagesOnly_ = Value;
  if (Value) RebuildItems();
  else Items()->Clear();
}

void TSknCustomImageComboBox::SetOptions(TSknImageBoxOptions Value) {
  if (options_ == Value) return;
  options_ = Value;
  // The variable style makes the window ask for the height of each item, which leads to
  // MeasureItem. The window is recreated so that heights already taken are asked for again.
  SetStyle(Value.Contains(lboCalcHeight) ? vcl::csOwnerDrawVariable : vcl::csOwnerDrawFixed);
  if (!IsLoading()) RecreateWnd();
}

void TSknCustomImageComboBox::Loaded() {
  TSknCustomComboBox::Loaded();
  // RebuildItems does nothing during loading, so the generated items are made here, when list and
  // index are known.
  if (imagesOnly_) RebuildItems();
}

void TSknCustomImageComboBox::Notification(TComponent* AComponent, vcl::TOperation Operation) {
  TSknCustomComboBox::Notification(AComponent, Operation);
  // Going through SetImageList also detaches the link and refreshes the items, which clearing the
  // pointer alone would not do.
  if (Operation == vcl::opRemove && AComponent == imageList_) SetImageList(nullptr);
}

void TSknCustomImageComboBox::ImageListChanged(TObject* Sender) {
  // Changes to the 3D font or the layout just repaint; the items and the window stay as they are.
  if (Sender == font3D_ || Sender == layout_) {
    Invalidate();
    return;
  }
  if (options_.Contains(lboCalcHeight)) RecreateWnd();  // the heights are measured again
  else Invalidate();
  if (imagesOnly_) RebuildItems();
}

// In a TSknBitmapList each entry is one picture, so the entries are counted. Other lists hold
// several images per entry, and listIndex_ selects the entry to count in.
int TSknCustomImageComboBox::PictureCount() {
  if (!imageList_ || imageList_->Count() == 0) return 0;
  if (dynamic_cast<TSknBitmapList*>(imageList_)) return imageList_->Count();
  return imageList_->GetImageCount(listIndex_);
}

void TSknCustomImageComboBox::RebuildItems() {
  if (IsLoading() || !imagesOnly_) return;
  vcl::TStrings* items = Items();
  items->BeginUpdate();
  items->Clear();
  const int n = PictureCount();
  // Each blank stands for one picture. GetItemText returns an empty caption for these rows, so the
  // blank itself is not drawn.
  for (int i = 0; i < n; ++i) items->Add(" ");
  items->EndUpdate();
}

// Gives an empty text for an index out of range and for picture-only boxes.
void TSknCustomImageComboBox::GetItemText(int Index, std::string& Text) {
  Text.clear();
  if (imagesOnly_ || Index < 0 || Index >= Items()->Count()) return;
  Text = Items()->Get(Index);
  if (options_.Contains(lboCheckImageNr)) Text = SknTextBefore(Text, delimiter_);
}

// Returns the picture number for a row, or a negative value for none. The number comes either from
// the row's position or from the digits after the delimiter in its text.
int TSknCustomImageComboBox::PictureOf(int Index) {
  if (!imageList_ || imageList_->Count() == 0 || Index < 0 || Index >= Items()->Count()) return -1;
  // Position decides here and the text is not read. With 3 pictures, row 2 shows picture 2 and row
  // 3 shows none.
  if (options_.Contains(lboImageListOrder)) return Index < PictureCount() ? Index : -1;
  const std::string text = Items()->Get(Index);
  const std::string after = SknTextAfter(text, delimiter_);
  // An unchanged text means that there was no delimiter, so the default picture applies.
  if (after == text) return defaultItem_;
  // A number that is no integer is no picture.
  int n = -1;
  const char* end = after.data() + after.size();
  auto [p, ec] = std::from_chars(after.data(), end, n);
  // The whole remainder must be a number. With ';' as delimiter, "Open;3" gives 3, while
  // "Open;3x", "Open; 3" and "Open;" give -1, as does a number too large for int.
  if (ec != std::errc() || p != end) return -1;
  return n;
}

void TSknCustomImageComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  (void)State;
  // Dispatch sets drawCanvas_ for the length of one draw message; a direct call falls back to the
  // box's own canvas.
  TCanvas* canvas = drawCanvas_ ? drawCanvas_ : Canvas();
  TRect r = Rect;
  r.Left += 1;
  r.Bottom -= 1;
  std::string caption;
  GetItemText(Index, caption);
  const int picture = PictureOf(Index);
  const Word flags = Enabled() ? 0x0002 : 0x0001;
  // An ampersand in an item is drawn as it stands and does not underline the next letter.
  const vcl::UINT textFlags = vcl::DT_NOPREFIX;
  const bool transparent = options_.Contains(lboTransparentImages);
  TRect glyphRect;
  auto* bitmaps = dynamic_cast<TSknBitmapList*>(imageList_);
  auto* images = dynamic_cast<TSknImageList*>(imageList_);
  // Bitmap lists are addressed as (picture, 0) and other lists as (listIndex_, picture);
  // MeasureItem uses the same pairs. Without a valid picture the caption is drawn alone.
  if (picture < 0 || !imageList_ || !imageList_->IsValidImage(bitmaps ? picture : listIndex_,
                                                              bitmaps ? 0 : picture)) {
    SknDrawTextAndGlyph(canvas, caption, font3D_, r, nullptr, glyphRect, nullptr, vcl::clNone,
                        layout_, multiLine_, false, transparent, flags, textFlags);
  } else if (bitmaps || images) {
    const int item = bitmaps ? picture : listIndex_, image = bitmaps ? 0 : picture;
    // Yields the part of the list's shared canvas that holds the picture, so it can be drawn from
    // there without a copy.
    imageList_->GetImageRect(item, image, glyphRect);
    SknDrawTextAndGlyph(canvas, caption, font3D_, r, imageList_->GetCanvas(item), glyphRect,
                        nullptr, imageList_->GetTransparentColor(item, image), layout_,
                        multiLine_, false, transparent, flags, textFlags);
  } else {
    TBitmap bitmap;
    imageList_->GetBitmap(picture, 0, &bitmap);
    SknDrawTextAndGlyphBitmap(canvas, caption, font3D_, r, &bitmap, nullptr, layout_, multiLine_,
                              false, transparent, flags, textFlags);
  }
}

// Raises Height to fit picture and wrapped caption and does not lower it. Index -1 and the
// selected item keep the height they came with.
void TSknCustomImageComboBox::MeasureItem(int Index, int& Height) {
  if (Index == -1 || Index == ItemIndex()) return;
  const int picture = PictureOf(Index);
  int needed = -1, room = -1;
  if (picture >= 0 && imageList_) {
    auto* bitmaps = dynamic_cast<TSknBitmapList*>(imageList_);
    const int item = bitmaps ? picture : listIndex_, image = bitmaps ? 0 : picture;
    room = 0;
    if (imageList_->IsValidImage(item, image)) {
      TRect pr;
      imageList_->GetImageRect(item, image, pr);
      // A 16 by 16 picture with spacing 4 needs a height of 16 + 2 = 18 and takes 16 + 4 + 2 = 22
      // of the width.
      needed = pr.Height() + 2;
      room = pr.Width() + layout_->Spacing() + 2;
    }
  }
  if (multiLine_) {
    std::string caption;
    GetItemText(Index, caption);
    if (!caption.empty()) {
      // In a box 150 wide that leaves 150 - 22 - 14 = 114 for the caption to wrap in. The limit of
      // 0 guards a box narrower than picture and margin.
      TRect r = vcl::Rect(0, 0, std::max(0, Width() - room - 14), 0);
      SknGetCaptionRect(caption, font3D_, vcl::DT_WORDBREAK | vcl::DT_EXPANDTABS, 0, false, true,
                        Font(), r);
      // The taller of picture and text counts: a caption 26 high beside that picture gives 26.
      needed = std::max(needed, r.Bottom);
    }
  }
  if (needed > Height) Height = needed;
}

void TSknCustomImageComboBox::Dispatch(TMessage& m) {
  if (m.Msg == vcl::CN_DRAWITEM) {
    auto* dis = reinterpret_cast<vcl::TDrawItemStruct*>(m.LParam);
    if (!dis || !dis->hDC) return;
    TCanvas* canvas = dis->hDC;
    const TOwnerDrawState state = vcl::OwnerDrawStateOf(dis->itemState);
    // Font and colours are set for each item, since the canvas may still carry the highlight of
    // the one before. The selection colours must follow, or this assignment would undo them.
    canvas->Font()->Assign(*Font());
    canvas->Brush()->SetStyle(vcl::bsSolid);
    canvas->Brush()->SetColor(Color());
    // A negative itemID means that there is no item: the area is filled and DrawItem is skipped.
    if (dis->itemID >= 0 && state.Contains(vcl::odSelected)) {
      canvas->Brush()->SetColor(vcl::clHighlight);
      canvas->Font()->SetColor(vcl::clHighlightText);
    }
    canvas->FillRect(dis->rcItem);
    TCanvas* was = drawCanvas_;
    // The previous canvas is put back on the normal path and after an exception, as this one is
    // valid just for the current message.
    drawCanvas_ = canvas;
    try {
      if (dis->itemID >= 0) DrawItem(dis->itemID, dis->rcItem, state);
    } catch (...) {
      drawCanvas_ = was;
      throw;
    }
    drawCanvas_ = was;
    // Drawn last, as it inverts what is already there and DrawItem would paint over it.
    if (state.Contains(vcl::odFocused)) canvas->DrawFocusRect(dis->rcItem);
    m.Result = 1;
    return;
  }
  if (m.Msg == vcl::WM_NCHITTEST && IsDesigning()) {
    // At design time every point of the box reports as client area, and the inherited hit test is
    // skipped.
    m.Result = vcl::HTCLIENT;
    return;
  }
  TSknCustomComboBox::Dispatch(m);
}

// A list of the global container is stored by its reference string, any other by name.
void TSknCustomImageComboBox::DefineProperties(vcl::TFiler* Filer) {
  TSknCustomComboBox::DefineProperties(Filer);
  // A list found on loading goes through SetImageList, so it is linked and the items are refreshed
  // as with any assignment.
  SknDefineImageListProperties(Filer, imageList_,
                               [this](TSknCustomImageList* List) { SetImageList(List); });
}

TSknImageComboBox::TSknImageComboBox(TComponent* AOwner) : TSknCustomImageComboBox(AOwner) {}

void SknRegisterComboBoxClasses() {
  // The static makes the lambda run once. It must not create such a box itself: the constructor
  // calls this function, and re-entering the initialisation of a static is undefined.
  static const bool done = [] {
    using vcl::TPropInfo;
    // The cast is unchecked, so these accessors may be registered only for classes derived from
    // TSknCustomImageComboBox.
    auto box = [](TObject* o) { return static_cast<TSknCustomImageComboBox*>(o); };
    // Builds a property stored as a number. Streaming leaves out a value equal to its default, so
    // each default must match what a newly built box holds, or that value is lost on reload.
    auto ord = [](std::string name, vcl::TPropKind kind, std::function<long long(TObject*)> get,
                  std::function<void(TObject*, long long)> set, long long def) {
      TPropInfo p;
      p.Name = std::move(name);
      p.Kind = kind;
      p.GetOrd = std::move(get);
      p.SetOrd = std::move(set);
      p.HasDefault = true;
      p.Default = def;
      return p;
    };
    TPropInfo options = ord(
        "Options", vcl::pkSet, [box](TObject* o) { return box(o)->Options().Bits(); },
        [box](TObject* o, long long v) {
          // The set travels as a bit mask, so changing the order of its members would change the
          // meaning of stored values.
          box(o)->SetOptions(TSknImageBoxOptions::FromBits(unsigned(v)));
        },
        TSknImageBoxOptions{lboImageListOrder, lboCheckImageNr}.Bits());
    options.Names = {"lboImageListOrder", "lboCheckImageNr", "lboCalcHeight",
                     "lboTransparentImages"};
    TPropInfo imagesOnly = ord(
        "ImagesOnly", vcl::pkBoolean, [box](TObject* o) { return box(o)->ImagesOnly(); },
        [box](TObject* o, long long v) { box(o)->SetImagesOnly(v != 0); }, 0);
    TPropInfo items;
    items.Name = "Items";
    items.Kind = vcl::pkStrings;
    items.GetList = [box](TObject* o) {
      std::vector<std::string> lines;
      vcl::TStrings* s = box(o)->Items();
      for (int i = 0; i < s->Count(); ++i) lines.push_back(s->Get(i));
      return lines;
    };
    items.SetList = [box](TObject* o, const std::vector<std::string>& lines) {
      vcl::TStrings* s = box(o)->Items();
      // Cleared first, so that reading a list replaces the lines instead of adding to them.
      s->Clear();
      for (const auto& l : lines) s->Add(l);
    };
    // Generated items are not stored.
    items.Stored = [box](TObject* o) { return !box(o)->ImagesOnly(); };
    vcl::RegisterComponentClass<TSknImageComboBox>(
        "TSknImageComboBox", "TComponent",
        {options,
         ord("DefaultItem", vcl::pkInteger, [box](TObject* o) { return box(o)->DefaultItem(); },
             [box](TObject* o, long long v) { box(o)->SetDefaultItem(int(v)); }, -1),
         imagesOnly,
         ord("ListIndex", vcl::pkInteger, [box](TObject* o) { return box(o)->ListIndex(); },
             [box](TObject* o, long long v) { box(o)->SetListIndex(int(v)); }, 0),
         items,
         ord("DropDownCount", vcl::pkInteger, [box](TObject* o) { return box(o)->DropDownCount(); },
             [box](TObject* o, long long v) { box(o)->SetDropDownCount(int(v)); }, 8),
         ord("Flat", vcl::pkBoolean, [box](TObject* o) { return box(o)->Flat(); },
             [box](TObject* o, long long v) { box(o)->SetFlat(v != 0); }, 0),
         ord("ItemHeight", vcl::pkInteger, [box](TObject* o) { return box(o)->ItemHeight(); },
             [box](TObject* o, long long v) { box(o)->SetItemHeight(int(v)); }, 16)});
    return true;
  }();
  (void)done;
}

}  // namespace korvane::widgets
