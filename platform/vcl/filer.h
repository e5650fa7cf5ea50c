// Stored forms: writing a component with its properties and children to a stream and reading it
// back (TWriter, TReader), the class registry by name, and the published-property tables the
// standard property writer and reader walk.
//
// The stored form (our own format; all integers little-endian):
//   form       := "KVF0" component
//   component  := class name (short string, not empty), component name (short string, may be
//                 empty), property*, 00, child component*, 00
//   property   := name (short string, not empty), value
//   short str  := length byte, then that many bytes (UTF-8)
//   value      := tag byte, then:
//     00 end      closes a property, child, list, object or collection sequence
//     01 list     value* 00
//     02 integer  Int64
//     03 string   Int32 length, then the bytes
//     04 false    nothing            05 true  nothing
//     06 ident    short string (an enumeration value's name)
//     07 set      short string* (the names of the members), then an empty short string
//     08 collection  per item: 01, property*, 00; then 00
//     09 binary   Int32 length, then the bytes (the content belongs to the defining class)
//     0A object   property*, 00 (the published properties of a nested object such as a Font)
// A child component's end-of-properties 00 is followed by its own children and their 00. The
// reader refuses unknown classes and properties, wrong tags, values cut off and lengths beyond
// the stream with EReadError; components it created for a form that fails are freed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/classes.h"

namespace korvane::vcl {

enum TValueType : Byte {
  vaNull = 0, vaList = 1, vaInt = 2, vaString = 3, vaFalse = 4, vaTrue = 5, vaIdent = 6,
  vaSet = 7, vaCollection = 8, vaBinary = 9, vaObject = 10
};

using TReaderProc = std::function<void(TReader* Reader)>;
using TWriterProc = std::function<void(TWriter* Writer)>;
using TStreamProc = std::function<void(TStream& Stream)>;

// What TReader and TWriter share: the stream, the root, and the defined (unpublished)
// properties an object declares in DefineProperties.
class TFiler : public TObject {
 public:
  explicit TFiler(TStream& Stream) : stream_(Stream) {}
  TStream& Stream() { return stream_; }
  TComponent* Root() const { return root_; }
  // A property with its own reader and writer of one value; written only when HasData.
  virtual void DefineProperty(const std::string& Name, const TReaderProc& ReadData,
                              const TWriterProc& WriteData, bool HasData) = 0;
  // A binary property: an Int32 length followed by the bytes the procedures read and write.
  virtual void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                                    const TStreamProc& WriteData, bool HasData) = 0;

 protected:
  TStream& stream_;
  TComponent* root_ = nullptr;
};

// ---- Published properties
enum TPropKind { pkInteger, pkString, pkBoolean, pkEnum, pkSet, pkObject, pkCollection, pkStrings };

// One published property of a class. Ordinal kinds (integer, Boolean, enumeration, set as bit
// mask) use GetOrd/SetOrd; Names are the enumeration's identifiers or the set's members (bit i).
// pkObject and pkCollection hand out the nested object (a collection must be a TCollection);
// pkStrings the list of lines. A property is written when Stored says so (always when unset)
// and its value differs from the default (when HasDefault).
struct TPropInfo {
  std::string Name;
  TPropKind Kind = pkInteger;
  std::vector<std::string> Names;
  std::function<long long(TObject*)> GetOrd;
  std::function<void(TObject*, long long)> SetOrd;
  std::function<std::string(TObject*)> GetStr;
  std::function<void(TObject*, const std::string&)> SetStr;
  std::function<TObject*(TObject*)> GetObject;
  std::function<std::vector<std::string>(TObject*)> GetList;
  std::function<void(TObject*, const std::vector<std::string>&)> SetList;
  bool HasDefault = false;
  long long Default = 0;
  std::string DefaultStr;
  std::function<bool(TObject*)> Stored;
};

using TComponentClass = std::function<TComponent*(TComponent* AOwner)>;

// Registers a class by the name ClassName() gives its objects, with its parent's name (whose
// properties come first), a factory for components the reader creates by name (may be empty)
// and its published properties in declared order. Registering a name again replaces it.
void RegisterClass(const std::string& Name, const std::string& Parent, TComponentClass Create,
                   std::vector<TPropInfo> Properties = {});
template <class T>
void RegisterComponentClass(const std::string& Name, const std::string& Parent,
                            std::vector<TPropInfo> Properties = {}) {
  RegisterClass(Name, Parent, [](TComponent* AOwner) -> TComponent* { return new T(AOwner); },
                std::move(Properties));
}
bool IsClassRegistered(const std::string& Name);
// True when Name is Ancestor or one of its registered parents is.
bool ClassInheritsFrom(const std::string& Name, const std::string& Ancestor);
// The factory of a registered component class; EFilerError "Class X not found" otherwise.
TComponentClass FindClass(const std::string& Name);
// All published properties of a class, its ancestors' first; empty for an unknown class.
std::vector<const TPropInfo*> GetPropList(const std::string& ClassName);

// ---- Writer
class TWriter : public TFiler {
 public:
  explicit TWriter(TStream& Stream) : TFiler(Stream) {}
  // The form signature, then Root with its properties and children.
  void WriteRootComponent(TComponent* Root);
  void WriteComponent(TComponent* Component);
  // The published properties of Instance (its class's table), then its defined properties.
  void WriteProperties(TObject* Instance);

  void WriteInteger(long long Value);
  void WriteString(const std::string& Value);
  void WriteBoolean(bool Value);
  void WriteIdent(const std::string& Ident);
  void WriteListBegin() { WriteValue(vaList); }
  void WriteListEnd() { WriteValue(vaNull); }
  void WriteValue(TValueType Value);
  void WriteName(const std::string& Name);

  void DefineProperty(const std::string& Name, const TReaderProc& ReadData,
                      const TWriterProc& WriteData, bool HasData) override;
  void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                            const TStreamProc& WriteData, bool HasData) override;

 private:
  void WriteProperty(TObject* Instance, const TPropInfo& Prop);
  void WriteShort(const std::string& S);
  void WriteInt32(std::int32_t V);
};

// ---- Reader
class TReader : public TFiler {
 public:
  explicit TReader(TStream& Stream) : TFiler(Stream) {}
  // Reads a form into Root, whose class must be the stored one. Children are created by class
  // name. On failure every component created so far is freed and EReadError raised.
  void ReadRootComponent(TComponent* Root);
  // While a child is read: the component whose children are being read.
  TComponent* Parent() const { return parent_; }
  TComponent* Owner() const { return owner_; }
  // The component's properties up to their end mark, then its children.
  void ReadData(TComponent* Instance);
  void ReadProperties(TObject* Instance);

  TValueType NextValue();  // the next tag, not consumed
  TValueType ReadValue();
  bool EndOfList() { return NextValue() == vaNull; }
  long long ReadInteger();
  std::string ReadString();
  bool ReadBoolean();
  std::string ReadIdent();
  void ReadListBegin() { CheckValue(vaList); }
  void ReadListEnd() { CheckValue(vaNull); }
  std::string ReadName();  // a non-empty short string

  void DefineProperty(const std::string& Name, const TReaderProc& ReadData,
                      const TWriterProc& WriteData, bool HasData) override;
  void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                            const TStreamProc& WriteData, bool HasData) override;

 private:
  void ReadProperty(TObject* Instance, const std::string& Name);
  void ReadChild(TComponent* Parent);
  void CheckValue(TValueType Expected);
  std::string ReadShort();
  std::int64_t ReadLength();
  void ReadBytes(void* Buffer, std::int64_t Count);
  std::string propName_;  // the property DefineProperty is asked about
  bool propFound_ = false;
  TComponent* parent_ = nullptr;
  TComponent* owner_ = nullptr;
  int depth_ = 0;
  std::vector<TComponent*> created_;  // in creation order, freed in reverse on failure
  std::vector<TComponent*> loaded_;   // Loaded is called on these once the form is read
};

}  // namespace korvane::vcl
