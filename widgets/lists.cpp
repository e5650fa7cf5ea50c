/*
 * Implements the bitmap, string and wave lists with their items, and the container that owns one
 * list of each kind plus an image list. A bitmap item fetches its picture only when Bitmap() is
 * first asked for it, from the source its list names, so most list queries can trigger a load.
 * Items are stored as a header followed by an optional payload, and the header's flags tell the
 * reader whether a payload follows and whether it is compressed. One global container is shared by
 * all; stored forms refer to its picture lists by fixed marker strings and to other image lists by
 * component name.
 */
#include "widgets/lists.h"

#include <memory>

#include "platform/vcl/sysutils.h"
#include "widgets/bitmap_draw.h"
#include "widgets/procs.h"
#include "widgets/sknstreams.h"

namespace korvane::widgets {

// Null before SknCreateGlobalContainer and after SknFreeGlobalContainer; the reference routines
// below check for that.
TSknContainer* SknGlobalContainer = nullptr;

namespace {

// These markers are written into stored forms and compared on reading. If one is changed,
// SknReadGlobalListRef answers null for forms stored with the old text.
const char* const kBitmapListRef = "SKNBML30";
const char* const kImageListRef = "SKNIML30";

void RegisterListClasses() {
  // The static initialiser makes the registration run once, however many lists are created.
  static const bool done = [] {
    auto stringItem = [](TObject* o) { return static_cast<TSknStringListItem*>(o); };
    vcl::TPropInfo description;
    description.Name = "Description";
    description.Kind = vcl::pkString;
    description.GetStr = [=](TObject* o) { return stringItem(o)->Description(); };
    description.SetStr = [=](TObject* o, const std::string& v) { stringItem(o)->SetDescription(v); };
    vcl::TPropInfo ident;
    ident.Name = "Ident";
    ident.Kind = vcl::pkInteger;
    ident.HasDefault = true;
    ident.GetOrd = [=](TObject* o) -> long long { return stringItem(o)->Ident(); };
    // The streamed value is narrowed to 16 bits, the width of an item's Ident.
    ident.SetOrd = [=](TObject* o, long long v) { stringItem(o)->SetIdent(vcl::Word(v)); };
    vcl::RegisterComponentClass<TSknBitmapListItem>("TSknBitmapListItem", "TSknListItem");
    vcl::RegisterComponentClass<TSknStringListItem>("TSknStringListItem", "TSknListItem",
                                                    {description, ident});
    vcl::RegisterComponentClass<TSknWaveListItem>("TSknWaveListItem", "TSknListItem");
    vcl::RegisterComponentClass<TSknBitmapList>("TSknBitmapList", "TSknCustomImageList");
    vcl::RegisterComponentClass<TSknStringList>("TSknStringList", "TSknCustomContainer");
    vcl::RegisterComponentClass<TSknWaveList>("TSknWaveList", "TSknCustomContainer");
    vcl::RegisterComponentClass<TSknContainer>("TSknContainer", "TComponent");
    return true;
  }();
  (void)done;
}

// The slash stays on the folder so that a file name can be appended directly: "pics/buttons.dat"
// gives "pics/", and a path without a slash gives an empty string.
std::string FolderOf(const std::string& Path) {
  const auto slash = Path.find_last_of('/');
  return slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
}

std::string NameOf(const std::string& Path) {
  const auto slash = Path.find_last_of('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

}  // namespace

// ---- TSknBitmapListItem

TSknBitmapListItem::TSknBitmapListItem(TComponent* AOwner)
    : TSknListItem(AOwner), bitmap_(new TBitmap()) {}

TSknBitmapListItem::~TSknBitmapListItem() { delete bitmap_; }

// Outside the designer and outside loading, an empty picture is fetched on demand. A fetch that
// yields nothing leaves the bitmap empty, so the next call tries again. The pointer still belongs
// to the item.
TBitmap* TSknBitmapListItem::Bitmap() {
  if (!IsDesigning() && !IsLoading() && bitmap_->Empty()) {
    // An update already begun by the caller must stay open, so only an update opened here is
    // closed, on success as well as on an exception.
    const bool wasUpdating = Updating();
    BeginUpdate();
    try {
      Fetch();
    } catch (...) {
      if (!wasUpdating) EndUpdate(false);
      throw;
    }
    if (!wasUpdating) EndUpdate(false);
  }
  return bitmap_;
}

// The container's SourceKind picks the source: 1 a container file, 2 a program resource, 3 a
// library, 4 single bitmap files. The item's Ident selects the picture in each case. An item
// without a container, or with another kind, fetches nothing.
void TSknBitmapListItem::Fetch() {
  TSknCustomContainer* c = Container();
  if (!c) return;
  const int ident = Ident();
  const TSknPathPrefix prefix = c->PathPrefix();
  switch (c->SourceKind()) {
    case 1:
      SknLoadBitmapFromContainerFile(SknPathForPrefix(prefix, true) + c->FileName(), ident,
                                     bitmap_);
      break;
    case 2:
      bitmap_->LoadFromResourceID(ident);
      break;
    case 3: {
      std::string name = c->FileName();
      if (prefix == ppProgram || prefix == ppFixed) {
        const std::string folder =
            prefix == ppFixed ? FolderOf(name) : SknPathForPrefix(prefix, true);
        // The name is built from the first three letters of the file name and the Ident: with
        // ppFixed, "pics/buttons.dll" and Ident 12 give "pics/but12.bmp". A shorter name is used
        // whole.
        name = folder + NameOf(name).substr(0, 3) + std::to_string(ident) + ".bmp";
      }
      SknLoadBitmapFromLibrary(name, ident, bitmap_);
      break;
    }
    case 4: {
      const std::string folder =
          prefix == ppFixed ? FolderOf(c->FileName()) : SknPathForPrefix(prefix, true);
      // The same naming as for libraries, here for every prefix; only ppFixed takes the folder
      // from FileName itself.
      bitmap_->LoadFromFile(folder + NameOf(c->FileName()).substr(0, 3) + std::to_string(ident) +
                            ".bmp");
      break;
    }
    default:
      break;
  }
}

void TSknBitmapListItem::SetBitmap(TBitmap* Value) {
  // The picture is copied, so the caller keeps its bitmap; null empties the item.
  if (Value) bitmap_->Assign(*Value);
  else bitmap_->Assign(TBitmap());
  Change();
}

void TSknBitmapListItem::Clear() {
  // The bitmap object itself is replaced, so pointers obtained earlier from Bitmap(), and their
  // canvases, are invalid after this.
  delete bitmap_;
  bitmap_ = new TBitmap();
}

Byte TSknBitmapListItem::GetFlags() {
  Byte f = Byte(TSknListItem::GetFlags() | SknPixelFormatFlag(pixelFormat_));
  // LoadFromStream expects a picture exactly when this flag is set, so the test must agree with
  // the one in SaveToStream.
  if (!bitmap_->Empty()) f |= sknfPayload;
  return f;
}

void TSknBitmapListItem::LoadFromStream(TStream& Stream) {
  // The backup holds the header fields, so a record that breaks off cannot leave the item with a
  // half-read header.
  TSknBitmapListItem backup(nullptr);
  backup.AssignHeader(this);
  try {
    const Byte flags = ReadHeader(Stream);
    if (flags & sknfPayload) SknReadBitmap(Stream, *bitmap_, flags & sknfCompressed);
    // Taken over only after the picture has been read, so a failed read keeps the old format.
    pixelFormat_ = SknPixelFormatFromFlags(flags);
  } catch (...) {
    AssignHeader(&backup);
    throw;
  }
}

void TSknBitmapListItem::SaveToStream(TStream& Stream) {
  WriteHeader(Stream);
  // The stored bitmap is tested directly, not through Bitmap(), so saving does not pull in a
  // picture that lives in an outside source.
  if (!bitmap_->Empty())
    SknWriteBitmap(Stream, *bitmap_, Compressed(), SknPixelFormatColors(pixelFormat_));
}

void TSknBitmapListItem::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TSknBitmapListItem*>(Source)) {
    if (other == this) return;
    AssignHeader(other);
    // Going through the source's Bitmap() lets it fetch its picture first, so the copy also works
    // for a source that has not been used yet.
    bitmap_->Assign(*other->Bitmap());
    pixelFormat_ = other->pixelFormat_;
    return;
  }
  TSknListItem::Assign(Source);
}

// ---- TSknStringListItem

void TSknStringListItem::SetItems(vcl::TStrings* Value) {
  if (Value) items_.Assign(*Value);
  else items_.Clear();
}

Byte TSknStringListItem::GetFlags() {
  return Byte(TSknListItem::GetFlags() | (IsEmpty() ? 0 : sknfPayload));
}

void TSknStringListItem::LoadFromStream(TStream& Stream) {
  TSknStringListItem backup(nullptr);
  backup.AssignHeader(this);
  try {
    const Byte flags = ReadHeader(Stream);
    // The lines are read into a local list first, so an error leaves items_ untouched, and a
    // record without payload ends as an empty list.
    vcl::TStringList lines;
    if (flags & sknfPayload) SknReadStrings(Stream, lines, flags & sknfCompressed);
    items_.Assign(lines);
  } catch (...) {
    AssignHeader(&backup);
    throw;
  }
}

void TSknStringListItem::SaveToStream(TStream& Stream) {
  WriteHeader(Stream);
  if (!IsEmpty()) SknWriteStrings(Stream, items_, Compressed());
}

void TSknStringListItem::Assign(TPersistent* Source) {
  // Any string list can be the source; it replaces the lines and leaves the header as it is. Only
  // another string item passes on its header too.
  if (auto* strings = dynamic_cast<vcl::TStrings*>(Source)) {
    items_.Assign(*strings);
    return;
  }
  if (auto* other = dynamic_cast<TSknStringListItem*>(Source)) {
    if (other == this) return;
    AssignHeader(other);
    items_.Assign(other->items_);
    return;
  }
  TSknListItem::Assign(Source);
}

// ---- TSknWaveListItem

Byte TSknWaveListItem::GetFlags() {
  return Byte(TSknListItem::GetFlags() | (IsEmpty() ? 0 : sknfPayload));
}

void TSknWaveListItem::LoadFromStream(TStream& Stream) {
  TSknWaveListItem backup(nullptr);
  backup.AssignHeader(this);
  try {
    const Byte flags = ReadHeader(Stream);
    // No payload means an empty wave, so the old sound must go.
    if (!(flags & sknfPayload)) {
      wave_.Clear();
      return;
    }
    // The record's own flag chooses the reader, as the data may have been stored under another
    // setting than the item's present one.
    if (flags & sknfCompressed) wave_.LoadCompressed(Stream);
    else wave_.ReadRaw(Stream);
  } catch (...) {
    AssignHeader(&backup);
    throw;
  }
}

void TSknWaveListItem::SaveToStream(TStream& Stream) {
  WriteHeader(Stream);
  if (IsEmpty()) return;
  if (Compressed()) wave_.SaveCompressed(Stream);
  else wave_.SaveRaw(Stream);
}

void TSknWaveListItem::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TSknWaveListItem*>(Source)) {
    if (other == this) return;
    AssignHeader(other);
    wave_.Assign(&other->wave_);
    return;
  }
  TSknListItem::Assign(Source);
}

// ---- TSknBitmapList

TSknBitmapList::TSknBitmapList(TComponent* AOwner) : TSknCustomImageList(AOwner) {
  // The image-list classes come first, because RegisterListClasses names TSknCustomImageList as
  // the parent of TSknBitmapList.
  SknRegisterImageListClasses();
  RegisterListClasses();
  // The container makes its items through this factory, and the unchecked cast in Items relies on
  // it: a factory for another item type would break that cast.
  ItemClass = [](TComponent* o) { return new TSknBitmapListItem(o); };
  // The lists built here use distinct kinds: 1 for bitmaps, 2 for waves, 3 for strings.
  SetContainerKind(1);
}

TSknBitmapListItem* TSknBitmapList::Items(int Index) {
  return static_cast<TSknBitmapListItem*>(TSknCustomContainer::Items(Index));
}

TCanvas* TSknBitmapList::GetCanvas(int ListIndex) { return Items(ListIndex)->Bitmap()->Canvas(); }

// An item holds one whole picture, so the rectangle covers the full bitmap, and ImageIndex plays
// no part here or in the other methods of this list.
void TSknBitmapList::GetImageRect(int ListIndex, int ImageIndex, TRect& Rect) {
  (void)ImageIndex;
  TBitmap* b = Items(ListIndex)->Bitmap();
  Rect = TRect(0, 0, b->Width(), b->Height());
}

int TSknBitmapList::GetDimension(int ListIndex, int Which) {
  if (!ListIndexInRange(ListIndex)) return 0;
  TBitmap* b = Items(ListIndex)->Bitmap();
  // A Which other than 0 or 1 answers 0, as does a list index past the end.
  return Which == 0 ? b->Width() : Which == 1 ? b->Height() : 0;
}

int TSknBitmapList::GetImageCount(int ListIndex) {
  if (!ListIndexInRange(ListIndex)) return 0;
  // Bitmap() tries to load the picture first, so 0 means that none could be obtained, not merely
  // that none has been loaded yet.
  return Items(ListIndex)->Bitmap()->Empty() ? 0 : 1;
}

bool TSknBitmapList::IsValidImage(int ListIndex, int ImageIndex) {
  (void)ImageIndex;
  if (!ListIndexInRange(ListIndex)) return false;
  return !Items(ListIndex)->Bitmap()->Empty();
}

void TSknBitmapList::GetBitmap(int ListIndex, int ImageIndex, TBitmap* Bitmap) {
  (void)ImageIndex;
  TBitmap* b = Items(ListIndex)->Bitmap();
  // The caller gets a copy in its own bitmap and may change it freely; a null target is accepted.
  if (Bitmap) Bitmap->Assign(*b);
}

vcl::HPALETTE TSknBitmapList::GetPalette(int ListIndex) {
  // True-colour bitmaps carry no palette handle.
  (void)ListIndexInRange(ListIndex);
  return nullptr;
}

TColor TSknBitmapList::GetTransparentColor(int ListIndex, int ImageIndex) {
  (void)ImageIndex;
  // White is the answer for a list index past the end, as in GetPixel.
  if (!ListIndexInRange(ListIndex)) return 0xFFFFFF;
  return Items(ListIndex)->Bitmap()->TransparentColor();
}

TColor TSknBitmapList::GetPixel(TPoint Point, int ListIndex, int ImageIndex) {
  (void)ImageIndex;
  if (!ListIndexInRange(ListIndex)) return 0xFFFFFF;
  return Items(ListIndex)->Bitmap()->Canvas()->Pixels(Point.X, Point.Y);
}

void TSknBitmapList::Draw(TCanvas* Canvas, int X, int Y, int ListIndex, int ImageIndex) {
  (void)ImageIndex;
  TBitmap* b = Items(ListIndex)->Bitmap();
  TRect drawn;
  // The target has the picture's own size: a 16 by 16 picture at (10, 20) gets the rectangle (10,
  // 20, 26, 36). The rectangle reported back is not needed.
  SknDrawBitmapRect(Canvas, TRect(X, Y, X + b->Width(), Y + b->Height()), b, drawn, 0, 0);
}

void TSknBitmapList::DrawGlyph(TCanvas* Canvas, const TRect& Rect, Word Flags, int ListIndex,
                               int ImageIndex, TRect& OutRect) {
  (void)ImageIndex;
  TBitmap* b = Items(ListIndex)->Bitmap();
  // The transparent colour comes from the bitmap itself, whereas DrawClipped takes it from its
  // caller.
  SknDrawBitmapRect(Canvas, Rect, b, OutRect, b->TransparentColor(), Flags);
}

void TSknBitmapList::DrawClipped(TCanvas* Canvas, const TRect& Rect, Word Flags,
                                 TColor TransparentColor, int Offset, int ListIndex,
                                 int ImageIndex) {
  (void)ImageIndex;
  SknDrawBitmap(Canvas, Rect, Items(ListIndex)->Bitmap(), TransparentColor, Offset, Flags);
}

// ---- TSknStringList, TSknWaveList

TSknStringList::TSknStringList(TComponent* AOwner) : TSknCustomContainer(AOwner) {
  RegisterListClasses();
  ItemClass = [](TComponent* o) { return new TSknStringListItem(o); };
  SetContainerKind(3);
}

TSknStringListItem* TSknStringList::Items(int Index) {
  return static_cast<TSknStringListItem*>(TSknCustomContainer::Items(Index));
}

TSknWaveList::TSknWaveList(TComponent* AOwner) : TSknCustomContainer(AOwner) {
  RegisterListClasses();
  ItemClass = [](TComponent* o) { return new TSknWaveListItem(o); };
  SetContainerKind(2);
}

TSknWaveListItem* TSknWaveList::Items(int Index) {
  return static_cast<TSknWaveListItem*>(TSknCustomContainer::Items(Index));
}

// ---- TSknContainer

TSknContainer::TSknContainer(TComponent* AOwner)
    : TSknBaseController(AOwner),
      bitmapList_(new TSknBitmapList(this)),
      imageList_(new TSknImageList(this)),
      waveList_(new TSknWaveList(this)),
      stringList_(new TSknStringList(this)) {
  // One handler serves all four lists; ObjectChanged works out from the sender which one changed.
  // It is attached after the lists exist, so their construction is not reported.
  auto handler = [this](TObject* Sender) { ObjectChanged(Sender); };
  bitmapList_->OnChange = handler;
  imageList_->OnChange = handler;
  waveList_->OnChange = handler;
  stringList_->OnChange = handler;
}

TSknContainer::~TSknContainer() {
  // All handlers are detached before the first list is deleted, so no list can report a change to
  // a container that is partly gone.
  bitmapList_->OnChange = nullptr;
  imageList_->OnChange = nullptr;
  waveList_->OnChange = nullptr;
  stringList_->OnChange = nullptr;
  delete bitmapList_;
  delete imageList_;
  delete waveList_;
  // The string list goes with the container as its owner.
}

void TSknContainer::ObjectChanged(TObject* Sender) {
  // In the designer, a change to a form's container is copied into the global one. The comparison
  // with this keeps the global container from copying its lists onto themselves when those copies
  // make it report changes in turn.
  if (IsDesigning() && SknGlobalContainer && SknGlobalContainer != this) {
    // The sender is a list, or an item reporting through its list's OnChange.
    TObject* list = Sender;
    if (auto* item = dynamic_cast<TSknListItem*>(Sender)) list = item->Container();
    // Only the list that changed is copied; the other three global lists stay as they are.
    if (list == bitmapList_) SknGlobalContainer->bitmapList_->Assign(bitmapList_);
    else if (list == imageList_) SknGlobalContainer->imageList_->Assign(imageList_);
    else if (list == waveList_) SknGlobalContainer->waveList_->Assign(waveList_);
    else if (list == stringList_) SknGlobalContainer->stringList_->Assign(stringList_);
  }
  Change();
}

void SknCreateGlobalContainer() {
  // A second call keeps the existing container. It has no owner, so SknFreeGlobalContainer has to
  // delete it.
  if (!SknGlobalContainer) SknGlobalContainer = new TSknContainer(nullptr);
}

void SknFreeGlobalContainer() {
  delete SknGlobalContainer;
  // Resetting the pointer makes a repeated call harmless and lets the container be created again
  // later.
  SknGlobalContainer = nullptr;
}

// ---- Reference routines

void SknWriteGlobalListRef(vcl::TWriter* Writer, TSknCustomImageList* List) {
  // Nothing is written for a list that is not global, so a caller must check with SknIsGlobalList
  // before it promises a value to the filer.
  if (!Writer || !List || !SknGlobalContainer) return;
  if (List == SknGlobalContainer->BitmapList()) Writer->WriteString(kBitmapListRef);
  else if (List == SknGlobalContainer->ImageList()) Writer->WriteString(kImageListRef);
}

TSknCustomImageList* SknReadGlobalListRef(vcl::TReader* Reader) {
  // The string is read before the container is checked, so the reader moves past the value even
  // when the answer is null.
  const std::string ref = Reader->ReadString();
  if (!SknGlobalContainer) return nullptr;
  if (ref == kBitmapListRef) return SknGlobalContainer->BitmapList();
  if (ref == kImageListRef) return SknGlobalContainer->ImageList();
  return nullptr;
}

TSknCustomImageList* SknReadFormListRef(vcl::TReader* Reader) {
  const std::string name = Reader->ReadString();
  vcl::TComponent* root = Reader->Root();
  // A missing root, an unknown name and a component of another type all end as null here, and so
  // raise the error below.
  auto* list = dynamic_cast<TSknCustomImageList*>(root ? root->FindComponent(name) : nullptr);
  if (!list) throw vcl::EReadError("ImageList: no image list named " + name);
  return list;
}

// Stores a control's list reference under one of two names: "Internal" for a global list,
// "ImageList" for a named one. The conditions exclude each other, so at most one is written, and a
// null or unnamed list writes neither. The readers hold Set by reference, so they may run only
// while the caller's function object exists.
void SknDefineImageListProperties(vcl::TFiler* Filer, TSknCustomImageList* Current,
                                  const std::function<void(TSknCustomImageList*)>& Set) {
  Filer->DefineProperty(
      "Internal", [&Set](vcl::TReader* Reader) { Set(SknReadGlobalListRef(Reader)); },
      [Current](vcl::TWriter* Writer) { SknWriteGlobalListRef(Writer, Current); },
      Current && SknIsGlobalList(Current));
  Filer->DefineProperty(
      "ImageList", [&Set](vcl::TReader* Reader) { Set(SknReadFormListRef(Reader)); },
      [Current](vcl::TWriter* Writer) { Writer->WriteString(Current->Name()); },
      Current && !SknIsGlobalList(Current) && !Current->Name().empty());
}

bool SknIsGlobalList(TSknCustomImageList* List) {
  return List && SknGlobalContainer &&
         (List == SknGlobalContainer->BitmapList() || List == SknGlobalContainer->ImageList());
}

// Tests the type alone, so it is true for any bitmap list, global or not, and false for null.
bool SknIsBitmapList(TSknCustomImageList* List) {
  return dynamic_cast<TSknBitmapList*>(List) != nullptr;
}

bool SknAssignedList(TSknCustomImageList* List) { return List != nullptr; }

bool SknLoadBitmapFromContainerFile(const std::string& FileName, int Index, TBitmap* Bitmap) {
  // A temporary item without owner or container receives the record, and its picture is then
  // copied out. On failure Bitmap stays unchanged and the result is false.
  TSknBitmapListItem item(nullptr);
  const bool ok = SknLoadItemFromFile(FileName, 1, nullptr, &item, Index);
  if (ok && Bitmap) Bitmap->Assign(*item.StoredBitmap());
  return ok;
}

bool SknLoadBitmapFromLibrary(const std::string& LibraryName, int Ident, TBitmap* Bitmap) {
  // No library of pictures can be loaded here; reporting success would pass an empty picture
  // off as loaded.
  (void)LibraryName;
  (void)Ident;
  (void)Bitmap;
  return false;
}

}  // namespace korvane::widgets
