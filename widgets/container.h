// Containers and list items (unit SknCustomContainer): a container is a non-visual component
// holding an ordered list of items of one kind (image strips, bitmaps, waves, string lists).
// Each item stores its payload as a list-item record, in stored forms as the binary property
// "Internal" and in container files behind a signature, a count and an offset table.
//
// List-item record: Flags byte; the description (length byte + up to 255 characters) when
// Flags has 0x02; the ident (Int32) when 0x04; then the kind-specific part (one blob when 0x08).
// Container file: signature (length byte 8 + 8 characters), Int32 Count, Count Int32 absolute
// offsets of the records, the records.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/classes.h"
#include "platform/vcl/filer.h"
#include "widgets/controller.h"
#include "widgets/graph.h"
#include "widgets/procs.h"

namespace korvane::widgets {

using vcl::Byte;
using vcl::TStream;

// Flag bits of a list-item record.
constexpr Byte sknfCompressed = 0x01, sknfDescription = 0x02, sknfIdent = 0x04,
               sknfPayload = 0x08, sknfMono = 0x10, sknf4bit = 0x20, sknf8bit = 0x40,
               sknf16bit = 0x80;

// The pixel format a record's flags announce (the first of 0x10, 0x20, 0x40, 0x80 set decides),
// its flag bit, and the colour count it hands the bitmap writer (-1, 2, 16, 256, 65536).
TSknSavePixelFormat SknPixelFormatFromFlags(Byte Flags);
Byte SknPixelFormatFlag(TSknSavePixelFormat Format);
int SknPixelFormatColors(TSknSavePixelFormat Format);

class TSknCustomContainer;

class TSknListItem : public TSknCustomComponent {
 public:
  explicit TSknListItem(TComponent* AOwner);

  const std::string& Description() const { return description_; }
  void SetDescription(const std::string& Value);
  vcl::Word Ident() const { return ident_; }
  void SetIdent(vcl::Word Value);
  bool Compressed() const { return compressed_; }
  void SetCompressed(bool Value);

  virtual void Clear() {}
  virtual bool IsEmpty() { return false; }
  // One record; the descendants read and write their part after the header.
  virtual void LoadFromStream(TStream& Stream) { (void)Stream; }
  virtual void SaveToStream(TStream& Stream) { (void)Stream; }
  // 0x01 when compressed, 0x02 with a description, 0x04 with an ident.
  virtual Byte GetFlags();
  // Reads the flags, description and ident; returns the flags for the descendant's part.
  Byte ReadHeader(TStream& Stream);
  void WriteHeader(TStream& Stream);
  void AssignHeader(TSknListItem* Source);
  // Another item's header (descendants copy their payload as well).
  void Assign(TPersistent* Source) override;

  // The inherited notification, then the container's OnChange with this item as sender (the
  // container's update lock is not consulted).
  void Change() override;
  // After reading its properties, an item read as a container's child joins its list.
  void ReadState(vcl::TReader* Reader) override;
  // The record, as the binary property "Internal" (always stored).
  void DefineProperties(vcl::TFiler* Filer) override;
  // The container that owns this item, or nullptr.
  TSknCustomContainer* Container() const;

 private:
  std::string description_;
  vcl::Word ident_ = 0;
  bool compressed_ = false;
};

using TSknListItemClass = std::function<TSknListItem*(TComponent* AOwner)>;

class TSknCustomContainer : public TSknBaseController {
 public:
  explicit TSknCustomContainer(TComponent* AOwner);
  ~TSknCustomContainer() override;

  bool DefaultCompressed() const { return defaultCompressed_; }
  void SetDefaultCompressed(bool Value) { defaultCompressed_ = Value; }
  TSknPathPrefix PathPrefix() const { return pathPrefix_; }
  void SetPathPrefix(TSknPathPrefix Value) { pathPrefix_ = Value; }
  Byte SourceKind() const { return sourceKind_; }
  void SetSourceKind(Byte Value) { sourceKind_ = Value; }
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& Value) { fileName_ = Value; }
  // The index of the container-file signature of this kind of container.
  Byte ContainerKind() const { return kind_; }

  virtual int Count() { return int(items_.size()); }
  virtual bool IsEmpty() { return Count() == 0; }
  // The item at Index; EListError outside the list.
  virtual TSknListItem* Items(int Index);
  // Count, the offset table when WithOffsets, then the records. A broken stream raises and
  // leaves the container as it was.
  virtual void LoadFromStream(TStream& Stream, bool WithOffsets);
  virtual void SaveToStream(TStream& Stream, bool WithOffsets);

  // Appends Item (a new one of the item class when nullptr) and returns its index.
  int AddItem(TSknListItem* Item);
  void InsertItem(int Index, TSknListItem* Item);
  void Clear();
  void CopyItems(TSknCustomContainer* Source);
  void Assign(TPersistent* Source) override;

  // Stored forms keep the items as unnamed children owned by the container.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  TComponent* GetChildOwner() override { return this; }

 protected:
  TSknListItemClass ItemClass;
  void SetContainerKind(Byte Kind) { kind_ = Kind; }
  // An item freed elsewhere leaves the list.
  void Notification(TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  TSknListItem* NewItem();
  void Adopt(TSknListItem* Item);
  bool defaultCompressed_ = false;
  TSknPathPrefix pathPrefix_ = ppProgram;
  Byte sourceKind_ = 0;
  std::string fileName_;
  Byte kind_ = 0;
  std::vector<TSknListItem*> items_;
};

// ---- Container files
constexpr int SknContainerKindCount = 6;  // a header of no known kind reads as this
// "SKNIML30", "SKNBML30", "SKNWVL30", "SKNSLL30", "SKNGLL50", "SKNRTL50" (kinds 0..5).
std::string SknContainerSignature(int Kind);
// "iml", "bmp", "wav", "txt", "*", "rtf"; with a leading "." when WithDot.
std::string SknContainerExtension(int Kind, bool WithDot);
// Reads the signature and Count; with a known kind and Offsets given, the offsets. A Count the
// file cannot hold or an offset outside the record area raises EReadError before anything is
// allocated.
int SknReadContainerHeader(const std::string& FileName, int& Count,
                           std::vector<std::int32_t>* Offsets);
// Loads record Index into Item; False without offsets. An Index outside the list raises
// EListError, an offset beyond the stream EReadError, before anything is read.
bool SknLoadContainerItem(TStream& Stream, const std::vector<std::int32_t>* Offsets, int Index,
                          TSknListItem* Item);
// Reads the header when Offsets is nullptr (Exception when the kind differs), then loads item
// Index from the file.
bool SknLoadItemFromFile(const std::string& FileName, int Kind,
                         const std::vector<std::int32_t>* Offsets, TSknListItem* Item, int Index);

}  // namespace korvane::widgets
