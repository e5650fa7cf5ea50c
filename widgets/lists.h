// Bitmap, string and wave lists (units SknBitmapList, SknStringList, SknWaveList) and the
// container of one list of each kind (unit SknCont), which exists once as the library's global
// container. A bitmap list is also an image list: each item is one picture.
//
// An empty bitmap item of a container whose source is not "stored" fetches its picture on first
// use: 1 from item Ident of a bitmap-list container file, 2 from the program's bitmap resource
// Ident, 4 from the single file <folder><first three letters of the file name><Ident>.bmp.
// Source 3 (a library of pictures) is not available here and leaves the item empty.
#pragma once

#include <functional>
#include <string>

#include "platform/vcl/classes.h"
#include "platform/vcl/filer.h"
#include "widgets/image_list.h"
#include "widgets/wave.h"

namespace korvane::widgets {

class TSknBitmapListItem : public TSknListItem {
 public:
  explicit TSknBitmapListItem(TComponent* AOwner);
  ~TSknBitmapListItem() override;
  // The picture; an empty one is fetched from the container's source first (not while designed
  // or loading). A missing file or resource raises and the item stays empty.
  TBitmap* Bitmap();
  void SetBitmap(TBitmap* Value);
  // The picture as held, without fetching.
  TBitmap* StoredBitmap() const { return bitmap_; }
  TSknSavePixelFormat PixelFormat() const { return pixelFormat_; }
  void SetPixelFormat(TSknSavePixelFormat Value) { pixelFormat_ = Value; }

  void Clear() override;
  bool IsEmpty() override { return bitmap_->Empty(); }
  Byte GetFlags() override;
  // Without 0x08 the held picture stays; a broken blob raises and keeps the item as it was.
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;
  void Assign(TPersistent* Source) override;

 private:
  void Fetch();
  TBitmap* bitmap_;
  TSknSavePixelFormat pixelFormat_ = spfDefault;
};

class TSknStringListItem : public TSknListItem {
 public:
  explicit TSknStringListItem(TComponent* AOwner) : TSknListItem(AOwner) {}
  vcl::TStringList* Items() { return &items_; }
  void SetItems(vcl::TStrings* Value);
  void Clear() override { items_.Clear(); }
  bool IsEmpty() override { return items_.Count() == 0; }
  Byte GetFlags() override;
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;
  void Assign(TPersistent* Source) override;

 private:
  vcl::TStringList items_;
};

class TSknWaveListItem : public TSknListItem {
 public:
  explicit TSknWaveListItem(TComponent* AOwner) : TSknListItem(AOwner) {}
  TSknWave* Wave() { return &wave_; }
  void SetWave(TSknWave* Value) { wave_.Assign(Value); }
  void Clear() override { wave_.Clear(); }
  bool IsEmpty() override { return wave_.IsEmpty(); }
  Byte GetFlags() override;
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;
  void Assign(TPersistent* Source) override;

 private:
  TSknWave wave_;
};

class TSknBitmapList : public TSknCustomImageList {
 public:
  explicit TSknBitmapList(TComponent* AOwner);
  TSknBitmapListItem* Items(int Index) override;

  TCanvas* GetCanvas(int ListIndex) override;
  void GetImageRect(int ListIndex, int ImageIndex, TRect& Rect) override;
  int GetDimension(int ListIndex, int Which) override;
  int GetImageCount(int ListIndex) override;
  bool IsValidImage(int ListIndex, int ImageIndex) override;
  void GetBitmap(int ListIndex, int ImageIndex, TBitmap* Bitmap) override;
  bool GetMasked(int ListIndex) override { (void)ListIndex; return false; }
  vcl::HPALETTE GetPalette(int ListIndex) override;
  TColor GetTransparentColor(int ListIndex, int ImageIndex) override;
  TColor GetPixel(TPoint Point, int ListIndex, int ImageIndex) override;
  void Draw(TCanvas* Canvas, int X, int Y, int ListIndex, int ImageIndex) override;
  void DrawGlyph(TCanvas* Canvas, const TRect& Rect, Word Flags, int ListIndex, int ImageIndex,
                 TRect& OutRect) override;
  void DrawClipped(TCanvas* Canvas, const TRect& Rect, Word Flags, TColor TransparentColor,
                   int Offset, int ListIndex, int ImageIndex) override;
};

class TSknStringList : public TSknCustomContainer {
 public:
  explicit TSknStringList(TComponent* AOwner);
  TSknStringListItem* Items(int Index);
};

class TSknWaveList : public TSknCustomContainer {
 public:
  explicit TSknWaveList(TComponent* AOwner);
  TSknWaveListItem* Items(int Index);
};

class TSknContainer : public TSknBaseController {
 public:
  explicit TSknContainer(TComponent* AOwner);
  ~TSknContainer() override;
  TSknBitmapList* BitmapList() { return bitmapList_; }
  TSknImageList* ImageList() { return imageList_; }
  TSknWaveList* WaveList() { return waveList_; }
  TSknStringList* StringList() { return stringList_; }
  // While designed (and not the global container), a changed list is copied into the global
  // container's list of that kind; then the usual notification.
  void ObjectChanged(TObject* Sender) override;

 private:
  TSknBitmapList* bitmapList_;
  TSknImageList* imageList_;
  TSknWaveList* waveList_;
  TSknStringList* stringList_;
};

// The global container, made by SknLibraryStartup and freed by SknLibraryShutdown.
extern TSknContainer* SknGlobalContainer;
void SknCreateGlobalContainer();
void SknFreeGlobalContainer();

// "SKNBML30" for the global bitmap list, "SKNIML30" for the global image list, nothing else.
void SknWriteGlobalListRef(vcl::TWriter* Writer, TSknCustomImageList* List);
// The global list a reference string names, nullptr for any other string.
TSknCustomImageList* SknReadGlobalListRef(vcl::TReader* Reader);
// The image list of the form being read that the reader's next string names; EReadError when the
// form holds none of that name.
TSknCustomImageList* SknReadFormListRef(vcl::TReader* Reader);
// A control's image list as stored properties: a list of the global container by its reference
// string ("Internal"), any other by its component name ("ImageList"); Set takes what is read.
void SknDefineImageListProperties(vcl::TFiler* Filer, TSknCustomImageList* Current,
                                  const std::function<void(TSknCustomImageList*)>& Set);
bool SknIsGlobalList(TSknCustomImageList* List);
bool SknIsBitmapList(TSknCustomImageList* List);
bool SknAssignedList(TSknCustomImageList* List);
// Item Index of a bitmap-list container file into Bitmap.
bool SknLoadBitmapFromContainerFile(const std::string& FileName, int Index, TBitmap* Bitmap);
// This platform loads no libraries of pictures: always False, Bitmap untouched.
bool SknLoadBitmapFromLibrary(const std::string& LibraryName, int Ident, TBitmap* Bitmap);

}  // namespace korvane::widgets
