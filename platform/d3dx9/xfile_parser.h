// The reader of text .x files: templates, data objects and references, read from a byte
// buffer into a tree. It knows nothing of COM or meshes; the file-parser interface
// (dxfile.h) and the mesh loader sit on top of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvane::d3dx9::xfile {

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};
  bool operator==(const Guid& other) const;
  bool operator!=(const Guid& other) const { return !(*this == other); }
  bool IsNull() const { return *this == Guid(); }
};

// Parses "3D82AB44-62DA-11CF-AB39-0020AF71E433" (no angle brackets); false when malformed.
bool ParseGuid(const std::string& text, Guid& out);
std::string FormatGuid(const Guid& guid);

// Why a parse failed; the file-parser interface maps these to its error codes.
enum class Error {
  None,
  BadFileType,         // not "xof "
  BadFileVersion,      // not 0302 / 0303
  BadFileFormat,       // binary or compressed (only text is read)
  BadFloatSize,        // not 0032 / 0064
  Parse,               // a token where another was expected, an unterminated brace or string
  NoTemplate,          // a data object or member of an undeclared template
  BadArraySize,        // a count that is negative, not a number or beyond what the file holds
  TooDeep,             // nesting beyond the limit
};

enum class Primitive : uint8_t {
  None,  // the member is a template
  Word, DWord, Float, Double, Char, UChar, Byte, SWord, SDWord, String,
};

// Bytes a primitive takes in an object's data; a string is a pointer to its text.
size_t PrimitiveSize(Primitive type);

struct Template;

// One array dimension: a fixed number or the name of an earlier member holding the count.
struct Dimension {
  uint32_t fixed = 0;
  int member = -1;  // index of the member in the same template, -1 for a fixed size
};

struct Member {
  std::string name;
  Primitive type = Primitive::None;
  std::shared_ptr<const Template> structType;  // when type is None
  std::vector<Dimension> dims;                 // empty for a single value
  bool isCount = false;                        // a later array's size
};

struct Template {
  std::string name;
  Guid guid;
  std::vector<Member> members;
  enum class Children { Closed, Open, Restricted } children = Children::Closed;
  std::vector<std::string> allowed;  // names in a restricted list
  int depth = 1;                     // template nesting of the members, bounded on definition
};

// The known templates, by name; later definitions of a name replace earlier ones.
class TemplateSet {
 public:
  std::shared_ptr<const Template> Find(const std::string& name) const;
  std::shared_ptr<const Template> FindByGuid(const Guid& guid) const;
  void Add(std::shared_ptr<const Template> t);
  void Merge(const TemplateSet& other);
  size_t Count() const { return byName_.size(); }

 private:
  std::map<std::string, std::shared_ptr<const Template>> byName_;
};

struct DataObject;

// A child of a data object: a nested object or a reference to a named one.
struct Child {
  std::unique_ptr<DataObject> object;  // set for a nested object
  std::string refName;                 // a reference: the name ...
  Guid refGuid;                        // ... and/or the id it gave
  const DataObject* target = nullptr;  // the object it names, null when none has that name
  bool IsReference() const { return !object; }
};

struct DataObject {
  std::shared_ptr<const Template> type;
  std::string name;  // empty when the object has none
  Guid id;           // the object's own id, when the file gives one
  // The members laid out as the template says: packed, no padding, FLOAT 4 bytes,
  // arrays inline, nested templates inline, strings as pointers into `strings`.
  std::vector<uint8_t> data;
  std::deque<std::string> strings;
  std::vector<Child> children;

  // Byte offset and size of a top-level member in `data`; false when there is no such member.
  bool FindMember(const std::string& member, size_t& offset, size_t& size) const;
};

struct Document {
  uint32_t major = 3, minor = 3;
  uint32_t floatSize = 32;
  TemplateSet templates;  // what the file declared, over the set it was read with
  std::vector<std::unique_ptr<DataObject>> objects;  // top-level data objects in file order
};

struct ParseResult {
  Error error = Error::None;
  std::string message;  // "line N: ..." for a person
  bool ok() const { return error == Error::None; }
};

// Limits on outside input.
constexpr int kMaxNesting = 64;          // data objects inside data objects
constexpr int kMaxTemplateDepth = 32;    // templates inside templates (members)
constexpr size_t kMaxNameLength = 255;   // longer names are cut

// Reads a whole text .x file. `known` are the templates registered before reading; the
// file's own definitions are added to doc.templates. On failure doc is left empty.
ParseResult ParseDocument(const void* bytes, size_t size, const TemplateSet& known, Document& doc);

// Reads only template definitions (a file of "template" blocks, with or without the
// "xof" header) into `into`.
ParseResult ParseTemplates(const void* bytes, size_t size, TemplateSet& into);

// The standard templates (Header, Vector, ..., Mesh, Frame, the skinning and animation
// ones) as .x text, and the set read from it.
extern const char kStandardTemplates[];
extern const size_t kStandardTemplatesSize;
const TemplateSet& StandardTemplates();

}  // namespace korvane::d3dx9::xfile
