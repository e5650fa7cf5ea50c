/*
 * Reads text .x files: a sixteen-byte header, then template definitions and data objects whose
 * layout those templates give. A Parser moves one cursor over the bytes; templates go into a
 * TemplateSet as they are read, so a template must stand before whatever uses it. Each object's
 * member values are packed into one byte array without padding, and FindMember later finds a
 * member by walking that array with the same template. References between objects are resolved
 * only after the whole text is read, so they may point forward. The first error stops the reading,
 * and ParseDocument then hands back an empty document.
 */
#include "platform/d3dx9/xfile_parser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace korvane::d3dx9::xfile {

bool Guid::operator==(const Guid& o) const {
  return data1 == o.data1 && data2 == o.data2 && data3 == o.data3 &&
         std::memcmp(data4, o.data4, sizeof data4) == 0;
}

namespace {

// The value of a hex digit in either case, or -1, which ParseGuid takes as malformed.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Digits, '-' and '.' belong to names, so a name may start with a digit and NumberEndsHere can
// spot text stuck to a number. The parameter is unsigned so that bytes from 0x80 up pass; as a
// signed char they would be negative.
bool IsNameChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c >= 0x80;
}

// Compares without regard to case, so "Template", "ARRAY" and "float" are recognised as keywords.
bool SameWord(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// None means that the word is no primitive; ReadMember then looks it up as a template.
Primitive PrimitiveByName(const std::string& name) {
  static const struct {
    const char* name;
    Primitive type;
  } table[] = {{"WORD", Primitive::Word},     {"DWORD", Primitive::DWord},   {"FLOAT", Primitive::Float},
               {"DOUBLE", Primitive::Double}, {"CHAR", Primitive::Char},     {"UCHAR", Primitive::UChar},
               {"BYTE", Primitive::Byte},     {"SWORD", Primitive::SWord},   {"SDWORD", Primitive::SDWord},
               {"STRING", Primitive::String}, {"LPSTR", Primitive::String}, {"CSTRING", Primitive::String}};
  for (const auto& e : table)
    if (SameWord(name, e.name)) return e.type;
  return Primitive::None;
}

// The types whose members may give the size of an array.
bool IsInteger(Primitive t) {
  switch (t) {
    case Primitive::Word: case Primitive::DWord: case Primitive::Char: case Primitive::UChar:
    case Primitive::Byte: case Primitive::SWord: case Primitive::SDWord:
      return true;
    default:
      return false;
  }
}

// A cursor over the text with the error it met first.
class Parser {
 public:
  Parser(const char* bytes, size_t size) : begin_(bytes), p_(bytes), end_(bytes + size) {
    // Every value and array element costs one step; a file cannot make us loop far beyond its size.
    budget_ = size * 8 + (1u << 20);
  }

  ParseResult result;

  // Keeps only the first error, since later ones tend to follow from it, and returns false so that
  // callers can write "return Fail(...)". The line is taken from p_, so a reader that has moved on
  // steps back before it fails.
  bool Fail(Error e, const std::string& what) {
    if (result.error == Error::None) {
      result.error = e;
      result.message = "line " + std::to_string(LineAt(p_)) + ": " + what;
    }
    return false;
  }
  bool failed() const { return result.error != Error::None; }

  // The four fields are four characters each: "xof 0303txt 0032" gives version 3.3, text, 32-bit
  // floats. The float size is recorded in the document but does not change how numbers are read.
  // `doc` is null when only the check is wanted.
  bool ReadHeader(Document* doc) {
    if (end_ - p_ < 16 || std::memcmp(p_, "xof ", 4) != 0)
      return Fail(Error::BadFileType, "not a .x file (no \"xof \" header)");
    std::string version(p_ + 4, 4), format(p_ + 8, 4), floats(p_ + 12, 4);
    if (version != "0302" && version != "0303")
      return Fail(Error::BadFileVersion, "unsupported version " + version);
    if (format == "bin " || format == "tzip" || format == "bzip")
      return Fail(Error::BadFileFormat, "the format \"" + format + "\" is not read, only text (\"txt \")");
    if (format != "txt ") return Fail(Error::BadFileType, "unknown format \"" + format + "\"");
    if (floats != "0032" && floats != "0064")
      return Fail(Error::BadFloatSize, "unsupported float size " + floats);
    if (doc) {
      doc->major = 3;
      doc->minor = version == "0302" ? 2 : 3;
      doc->floatSize = floats == "0032" ? 32 : 64;
    }
    p_ += 16;
    return true;
  }

  // Top level: template definitions and data objects until the end.
  bool ReadBody(TemplateSet& templates, std::vector<std::unique_ptr<DataObject>>* objects) {
    // Templates are registered at once, so later definitions and objects in the same text can use
    // them. With `objects` null anything but a template is an error.
    for (;;) {
      SkipSpace();
      if (p_ >= end_) return true;
      std::string word;
      if (!ReadName(word)) return false;
      if (SameWord(word, "template")) {
        if (!ReadTemplate(templates)) return false;
      } else if (objects) {
        auto obj = ReadObject(word, templates, 1);
        if (!obj) return false;
        objects->push_back(std::move(obj));
      } else {
        return Fail(Error::Parse, "expected a template definition, found \"" + word + "\"");
      }
    }
  }

 private:
  // The cursor p_ stays between begin_ and end_. The text need not end in a zero byte, so each
  // read through p_ is preceded by a test against end_.
  const char* begin_;
  const char* p_;
  const char* end_;
  size_t budget_;

  // Counts newlines from the start, which is affordable because Fail asks only once per parse.
  int LineAt(const char* where) const {
    return 1 + static_cast<int>(std::count(begin_, std::min(where, end_), '\n'));
  }

  size_t Remaining() const { return static_cast<size_t>(end_ - p_); }

  // The check in ReadMembers bounds one array by the text left, but elements of a template without
  // members consume no text, so nested arrays of them could multiply without end. This total stops
  // them: 100 bytes of text allow 800 + 1048576 steps.
  bool Spend() {
    if (budget_ == 0) return Fail(Error::BadArraySize, "arrays larger than the file's data");
    --budget_;
    return true;
  }

  void SkipSpace() {
    while (p_ < end_) {
      char c = *p_;
      // Zero bytes count as blanks, so zero padding after the last object is accepted, and a '\0'
      // from Peek can only mean the end of the text.
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == '\0') {
        ++p_;
      } else if (c == '#' || (c == '/' && p_ + 1 < end_ && p_[1] == '/')) {
        while (p_ < end_ && *p_ != '\n') ++p_;
      } else {
        break;
      }
    }
  }

  // Writers put commas and semicolons between values in varying ways; any run of them is a separator.
  void SkipSeparators() {
    for (;;) {
      SkipSpace();
      if (p_ < end_ && (*p_ == ',' || *p_ == ';')) ++p_;
      else break;
    }
  }

  // Skips blanks and comments but consumes nothing else; returns '\0' at the end.
  char Peek() {
    SkipSpace();
    return p_ < end_ ? *p_ : '\0';
  }

  bool Expect(char c) {
    if (Peek() == c) {
      ++p_;
      return true;
    }
    if (p_ >= end_) return Fail(Error::Parse, std::string("unexpected end of file, expected '") + c + "'");
    return Fail(Error::Parse, std::string("expected '") + c + "', found '" + *p_ + "'");
  }

  // The cursor passes the whole run of name characters, but only the first kMaxNameLength are
  // kept, so longer names that agree that far become the same name. At least one character is
  // required.
  bool ReadName(std::string& out) {
    SkipSpace();
    const char* start = p_;
    while (p_ < end_ && IsNameChar(static_cast<unsigned char>(*p_))) ++p_;
    if (p_ == start) {
      if (p_ >= end_) return Fail(Error::Parse, "unexpected end of file, expected a name");
      return Fail(Error::Parse, std::string("unexpected character '") + *p_ + "'");
    }
    out.assign(start, std::min<size_t>(p_ - start, kMaxNameLength));
    return true;
  }

  // <XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX>, the '<' not yet read.
  bool ReadGuidInBrackets(Guid& out) {
    if (!Expect('<')) return false;
    SkipSpace();
    // An id has 32 digits and 4 hyphens, 36 characters; the limit of 40 leaves room for a few
    // trailing blanks and keeps a missing '>' from swallowing the rest of the text.
    const char* start = p_;
    while (p_ < end_ && *p_ != '>' && p_ - start < 40) ++p_;
    if (p_ >= end_ || *p_ != '>') return Fail(Error::Parse, "unterminated id (missing '>')");
    std::string text(start, p_);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    ++p_;
    if (!ParseGuid(text, out)) return Fail(Error::Parse, "malformed id <" + text + ">");
    return true;
  }

  // Called right after a number. It refuses "12abc", and also "1.5" where an integer is wanted,
  // because from_chars stops at the '.' and that is a name character.
  bool NumberEndsHere() {
    if (p_ < end_ && (IsNameChar(static_cast<unsigned char>(*p_)) || *p_ == '"'))
      return Fail(Error::Parse, "malformed number");
    return true;
  }

  bool ReadInteger(int64_t& out) {
    SkipSpace();
    const char* start = p_;
    // std::from_chars accepts a leading '-' but no '+', so the plus is passed by hand.
    if (p_ < end_ && *p_ == '+') ++p_;
    auto [ptr, ec] = std::from_chars(p_, end_, out);
    if (ec != std::errc() || ptr == p_) {
      // Back to the first character of the value, so that the tests below and the reported line
      // concern the value itself.
      p_ = start;
      if (p_ >= end_) return Fail(Error::Parse, "unexpected end of file, expected a number");
      if (*p_ == '}') return Fail(Error::Parse, "object ends before its data is complete");
      return Fail(Error::Parse, "expected an integer");
    }
    p_ = ptr;
    return NumberEndsHere();
  }

  bool ReadReal(double& out) {
    SkipSpace();
    const char* start = p_;
    if (p_ < end_ && *p_ == '+') ++p_;
    auto [ptr, ec] = std::from_chars(p_, end_, out);
    // Tested first because from_chars also moves its pointer past a number it cannot represent;
    // the other failures leave it where it was.
    if (ec == std::errc::result_out_of_range) return Fail(Error::Parse, "number out of range");
    if (ec != std::errc() || ptr == p_) {
      p_ = start;
      if (p_ >= end_) return Fail(Error::Parse, "unexpected end of file, expected a number");
      if (*p_ == '}') return Fail(Error::Parse, "object ends before its data is complete");
      return Fail(Error::Parse, "expected a number");
    }
    p_ = ptr;
    return NumberEndsHere();
  }

  // There are no escapes: a backslash is an ordinary character, the string ends at the next quote,
  // and it may span lines.
  bool ReadString(std::string& out) {
    if (Peek() != '"') return Fail(Error::Parse, "expected a string");
    const char* start = ++p_;
    while (p_ < end_ && *p_ != '"') ++p_;
    if (p_ >= end_) return Fail(Error::Parse, "unterminated string");
    out.assign(start, p_);
    ++p_;
    return true;
  }

  // The template is added only after its closing brace. While its members are read its own name is
  // therefore still unknown, or stands for an earlier template, so no template can contain itself
  // and the recursion over member types ends.
  bool ReadTemplate(TemplateSet& templates) {
    auto t = std::make_shared<Template>();
    if (!ReadName(t->name) || !Expect('{')) return false;
    if (Peek() == '<' && !ReadGuidInBrackets(t->guid)) return false;
    for (;;) {
      char c = Peek();
      if (c == '}') {
        ++p_;
        break;
      }
      // The restriction must come last: only the closing brace may follow it.
      if (c == '[') {
        ++p_;
        if (!ReadRestriction(*t) || !Expect('}')) return false;
        break;
      }
      if (c == '\0') return Fail(Error::Parse, "unterminated template " + t->name);
      if (!ReadMember(*t, templates)) return false;
    }
    templates.Add(std::move(t));
    return true;
  }

  bool ReadRestriction(Template& t) {
    // The dots must be tested before ReadName, which would take "..." for a name because '.' is a
    // name character.
    if (Peek() == '.') {
      while (p_ < end_ && *p_ == '.') ++p_;
      t.children = Template::Children::Open;
      return Expect(']');
    }
    t.children = Template::Children::Restricted;
    for (;;) {
      std::string name;
      if (!ReadName(name)) return false;
      t.allowed.push_back(name);
      if (Peek() == '<') {
        // An id after an allowed name is checked for form and dropped; the names alone are kept.
        Guid ignored;
        if (!ReadGuidInBrackets(ignored)) return false;
      }
      char c = Peek();
      if (c == ',') {
        ++p_;
        continue;
      }
      return Expect(']');
    }
  }

  bool ReadMember(Template& t, const TemplateSet& templates) {
    Member m;
    std::string word;
    if (!ReadName(word)) return false;
    // "array" is a prefix to the type, as in "array FLOAT matrix[16]", so the type is the next
    // word.
    bool isArray = SameWord(word, "array");
    if (isArray && !ReadName(word)) return false;
    m.type = PrimitiveByName(word);
    if (m.type == Primitive::None) {
      m.structType = templates.Find(word);
      if (!m.structType) return Fail(Error::NoTemplate, "unknown member type \"" + word + "\" in template " + t.name);
      // One more than the deepest member type. The limit also bounds the recursion of ReadMembers
      // and SkipInstance, which descend once for each level.
      t.depth = std::max(t.depth, m.structType->depth + 1);
      if (t.depth > kMaxTemplateDepth) return Fail(Error::TooDeep, "templates nested too deeply in " + t.name);
    }
    // A member may have no name, as in "DWORD;".
    if (Peek() != ';' && Peek() != '[' && !ReadName(m.name)) return false;
    if (isArray) {
      if (Peek() != '[') return Fail(Error::Parse, "array member " + m.name + " has no size");
      while (Peek() == '[') {
        ++p_;
        Dimension d;
        SkipSpace();
        if (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
          int64_t n;
          if (!ReadInteger(n)) return false;
          if (n < 0 || n > std::numeric_limits<uint32_t>::max())
            return Fail(Error::BadArraySize, "bad array size in template " + t.name);
          d.fixed = static_cast<uint32_t>(n);
        } else {
          std::string countName;
          if (!ReadName(countName)) return false;
          // Only members already read are searched, because ReadMembers must know the count before
          // it reaches the array. The member has to be a single integer; of several with the same
          // name the last is taken.
          for (size_t i = 0; i < t.members.size(); ++i)
            if (t.members[i].name == countName && t.members[i].dims.empty() && IsInteger(t.members[i].type))
              d.member = static_cast<int>(i);
          // Makes ReadValue report an out-of-range value of this member as a bad array size
          // instead of a plain parse error.
          if (d.member >= 0) t.members[d.member].isCount = true;
          if (d.member < 0)
            return Fail(Error::Parse, "array size \"" + countName + "\" is no integer member of " + t.name);
        }
        m.dims.push_back(d);
        if (!Expect(']')) return false;
      }
    }
    t.members.push_back(std::move(m));
    return Expect(';');
  }

  // Reads an object from after its type name through its closing brace: optional name, optional
  // id, the members in template order, then children. Returns null after an error, which Fail has
  // recorded. `depth` is 1 at the top level and grows with each nested object, so kMaxNesting
  // bounds the recursion.
  std::unique_ptr<DataObject> ReadObject(const std::string& typeName, const TemplateSet& templates, int depth) {
    if (depth > kMaxNesting) {
      Fail(Error::TooDeep, "objects nested deeper than " + std::to_string(kMaxNesting));
      return nullptr;
    }
    auto obj = std::make_unique<DataObject>();
    obj->type = templates.Find(typeName);
    if (!obj->type) {
      Fail(Error::NoTemplate, "unknown template \"" + typeName + "\"");
      return nullptr;
    }
    char c = Peek();
    if (c != '{' && c != '<' && !ReadName(obj->name)) return nullptr;
    if (Peek() == '<' && !ReadGuidInBrackets(obj->id)) return nullptr;
    if (!Expect('{')) return nullptr;
    // The id may stand before or after the opening brace; if both are given, the second one is
    // kept.
    if (Peek() == '<' && !ReadGuidInBrackets(obj->id)) return nullptr;
    if (!ReadMembers(*obj->type, *obj)) return nullptr;
    for (;;) {
      SkipSeparators();
      c = Peek();
      if (c == '}') {
        ++p_;
        return obj;
      }
      if (p_ >= end_) {
        Fail(Error::Parse, "unexpected end of file inside " + typeName + " (missing '}')");
        return nullptr;
      }
      Child child;
      // A brace without a type name is a reference to another object: "{name}", "{<id>}" or "{name
      // <id>}". Only the name and id are stored here; ResolveReferences finds the target.
      if (c == '{') {
        ++p_;
        if (Peek() != '<' && !ReadName(child.refName)) return nullptr;
        if (Peek() == '<' && !ReadGuidInBrackets(child.refGuid)) return nullptr;
        if (!Expect('}')) return nullptr;
      } else {
        std::string childType;
        if (!ReadName(childType)) return nullptr;
        child.object = ReadObject(childType, templates, depth + 1);
        if (!child.object) return nullptr;
      }
      obj->children.push_back(std::move(child));
    }
  }

  template <typename T>
  static void Put(std::vector<uint8_t>& data, T value) {
    // Bytes go in the machine's own order and without padding, so a DWORD after one WORD lies at
    // offset 2. Readers must copy values out instead of casting pointers into the data.
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    data.insert(data.end(), bytes, bytes + sizeof(T));
  }

  // One instance of a template's members, appended to obj.data.
  bool ReadMembers(const Template& t, DataObject& obj) {
    // The values of single members by member index, for the array sizes that refer to them. This
    // runs once per struct element, so up to 16 members use the stack and only larger templates
    // allocate. For a MeshFace written "3;0,1,2;", counts[0] becomes 3 and the next member reads
    // three values, 16 bytes in all.
    uint64_t few[16] = {};
    std::vector<uint64_t> many;
    uint64_t* counts = few;
    if (t.members.size() > 16) {
      many.assign(t.members.size(), 0);
      counts = many.data();
    }
    for (size_t i = 0; i < t.members.size(); ++i) {
      const Member& m = t.members[i];
      uint64_t n = 1;
      for (const Dimension& d : m.dims) {
        // The division keeps the product from overflowing. With 100 bytes left, sizes [20][10]
        // fail at the second: 20 is more than 100 / 10. A size of 0 skips the division and makes
        // the array empty.
        uint64_t dim = d.member >= 0 ? counts[d.member] : d.fixed;
        // Each element takes at least a byte of text; check before reading or reserving anything.
        if (dim > Remaining() || (dim && n > Remaining() / dim))
          return Fail(Error::BadArraySize, "array " + m.name + " of " + std::to_string(dim) +
                                               " elements is larger than the rest of the file");
        n *= dim;
      }
      for (uint64_t k = 0; k < n; ++k) {
        if (!Spend()) return false;
        if (m.type == Primitive::None) {
          // A nested template appends to the same data and keeps its own counts, so its array
          // sizes cannot refer to members of the enclosing template.
          if (!ReadMembers(*m.structType, obj)) return false;
          continue;
        }
        int64_t value = 0;
        if (!ReadValue(m, obj, value)) return false;
        if (m.dims.empty()) counts[i] = value < 0 ? 0 : static_cast<uint64_t>(value);
      }
    }
    return true;
  }

  // Reads one value and appends it to obj.data in exactly PrimitiveSize(m.type) bytes. `value` is
  // set for integers only; for numbers with a fraction and for strings it stays at the caller's 0.
  bool ReadValue(const Member& m, DataObject& obj, int64_t& value) {
    auto range = [&](int64_t lo, int64_t hi) {
      if (value < lo || value > hi)
        return Fail(m.isCount ? Error::BadArraySize : Error::Parse, "value " + std::to_string(value) + " of " + m.name + " out of range");
      return true;
    };
    switch (m.type) {
      case Primitive::Float:
      case Primitive::Double: {
        double d;
        if (!ReadReal(d)) return false;
        // 1e39 fits a double but not a float, so it is refused. Infinity and NaN, which from_chars
        // also reads, are let through to the cast.
        if (m.type == Primitive::Float && std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
          return Fail(Error::Parse, "number out of range for FLOAT");
        if (m.type == Primitive::Float) Put(obj.data, static_cast<float>(d));
        else Put(obj.data, d);
        break;
      }
      case Primitive::String: {
        std::string s;
        if (!ReadString(s)) return false;
        obj.strings.push_back(std::move(s));
        // The data holds a pointer into the string kept in obj.strings, so it is good only while
        // that string lives and stays in place.
        Put(obj.data, obj.strings.back().c_str());
        break;
      }
      default: {
        if (!ReadInteger(value)) return false;
        switch (m.type) {
          case Primitive::Word: if (!range(0, 0xFFFF)) return false; Put(obj.data, static_cast<uint16_t>(value)); break;
          case Primitive::SWord: if (!range(-0x8000, 0x7FFF)) return false; Put(obj.data, static_cast<int16_t>(value)); break;
          case Primitive::DWord: if (!range(0, 0xFFFFFFFFll)) return false; Put(obj.data, static_cast<uint32_t>(value)); break;
          case Primitive::SDWord:
            if (!range(-0x80000000ll, 0x7FFFFFFF)) return false;
            Put(obj.data, static_cast<int32_t>(value));
            break;
          // CHAR, UCHAR and BYTE share one range, since files may write the same byte signed or
          // unsigned: -1 and 255 both store 0xFF.
          default: if (!range(-128, 255)) return false; Put(obj.data, static_cast<uint8_t>(value)); break;
        }
      }
    }
    // The separators after a value are optional and may be repeated, so the caller continues at
    // the next value or at the brace.
    SkipSeparators();
    return true;
  }
};

// Lists the object and everything nested in it, parents before children. emplace keeps the first
// entry, so a name used twice refers to the object that comes first in the file.
void Collect(const DataObject& obj, std::map<std::string, const DataObject*>& byName,
             std::vector<const DataObject*>& all) {
  if (!obj.name.empty()) byName.emplace(obj.name, &obj);
  all.push_back(&obj);
  for (const Child& c : obj.children)
    if (c.object) Collect(*c.object, byName, all);
}

// A name takes precedence, and the id is tried only when no name was written. A reference that
// matches nothing gets no target and is not an error.
void ResolveReferences(DataObject& obj, const std::map<std::string, const DataObject*>& byName,
                       const std::vector<const DataObject*>& all) {
  for (Child& c : obj.children) {
    if (c.object) {
      ResolveReferences(*c.object, byName, all);
      continue;
    }
    if (!c.refName.empty()) {
      auto it = byName.find(c.refName);
      if (it != byName.end()) c.target = it->second;
    } else if (!c.refGuid.IsNull()) {
      for (const DataObject* o : all)
        if (o->id == c.refGuid) {
          c.target = o;
          break;
        }
    }
  }
}

}  // namespace

// Returns false on a wrong length, a misplaced hyphen or a character that is no hex digit; `out`
// is written only on success. Brackets are not accepted, as ReadGuidInBrackets has already removed
// them.
bool ParseGuid(const std::string& text, Guid& out) {
  // 8-4-4-4-12 hex digits.
  static const int groups[] = {8, 4, 4, 4, 12};
  uint8_t bytes[16];
  size_t pos = 0;
  int nibble = 0;
  for (int g = 0; g < 5; ++g) {
    if (g > 0) {
      if (pos >= text.size() || text[pos] != '-') return false;
      ++pos;
    }
    for (int k = 0; k < groups[g]; ++k, ++pos, ++nibble) {
      if (pos >= text.size()) return false;
      int h = HexDigit(text[pos]);
      if (h < 0) return false;
      // Even digits fill the high half of a byte and odd ones the low half: "3D" becomes 0x30,
      // then 0x3D.
      if (nibble % 2 == 0) bytes[nibble / 2] = static_cast<uint8_t>(h << 4);
      else bytes[nibble / 2] |= static_cast<uint8_t>(h);
    }
  }
  if (pos != text.size()) return false;
  // The first three fields are numbers written with the highest digit first, so "3D82AB44" gives
  // 0x3D82AB44 on any machine. The last eight bytes are kept in text order.
  out.data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
  out.data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  out.data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  std::memcpy(out.data4, bytes + 8, 8);
  return true;
}

// The inverse of ParseGuid, in capitals and without brackets: 36 characters and the terminator,
// which fit in the buffer.
std::string FormatGuid(const Guid& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.data1, g.data2, g.data3,
                g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return buf;
}

// Must agree with what ReadValue appends for each type, or every later offset would be wrong. A
// string takes the size of a pointer, so the layout differs between 32-bit and 64-bit builds.
size_t PrimitiveSize(Primitive type) {
  switch (type) {
    case Primitive::Word: case Primitive::SWord: return 2;
    case Primitive::DWord: case Primitive::SDWord: case Primitive::Float: return 4;
    case Primitive::Double: return 8;
    case Primitive::Char: case Primitive::UChar: case Primitive::Byte: return 1;
    case Primitive::String: return sizeof(const char*);
    case Primitive::None: return 0;
  }
  return 0;
}

std::shared_ptr<const Template> TemplateSet::Find(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

std::shared_ptr<const Template> TemplateSet::FindByGuid(const Guid& guid) const {
  for (const auto& [name, t] : byName_)
    if (t->guid == guid) return t;
  return nullptr;
}

// Replaces a template of the same name. Objects already read keep the old one alive through their
// own shared pointer, so their data still fits its type.
void TemplateSet::Add(std::shared_ptr<const Template> t) { byName_[t->name] = std::move(t); }

// On equal names the template from `other` wins.
void TemplateSet::Merge(const TemplateSet& other) {
  for (const auto& [name, t] : other.byName_) byName_[name] = t;
}

namespace {

// Walks one instance of `t` in `data` from `offset`, reading the counts as it goes.
// Returns false when the data is shorter than the layout needs.
bool SkipInstance(const Template& t, const std::vector<uint8_t>& data, size_t& offset, int stopAt, size_t* memberOffset,
                  size_t* memberSize) {
  // This walk mirrors ReadMembers; a change to how that lays out its data has to be made here too.
  std::vector<uint64_t> counts(t.members.size(), 0);
  for (size_t i = 0; i < t.members.size(); ++i) {
    const Member& m = t.members[i];
    size_t start = offset;
    uint64_t n = 1;
    for (const Dimension& d : m.dims) n *= d.member >= 0 ? counts[d.member] : d.fixed;
    if (m.type == Primitive::None) {
      for (uint64_t k = 0; k < n; ++k)
        if (!SkipInstance(*m.structType, data, offset, -1, nullptr, nullptr)) return false;
    } else {
      size_t each = PrimitiveSize(m.type);
      // Dividing what is left avoids an overflow in n * each. PrimitiveSize is 0 only for None,
      // which the branch above has taken.
      if (n > (data.size() - offset) / each) return false;
      if (m.dims.empty()) {
        uint64_t v = 0;
        // The data is packed, so values are copied out instead of read through a cast pointer.
        // Eight-byte types are doubles or pointers and never give an array size.
        switch (each) {
          case 1: v = data[offset]; break;
          case 2: { uint16_t x; std::memcpy(&x, &data[offset], 2); v = x; break; }
          case 4: { uint32_t x; std::memcpy(&x, &data[offset], 4); v = x; break; }
          default: break;
        }
        counts[i] = v;
      }
      offset += n * each;
    }
    if (static_cast<int>(i) == stopAt) {
      *memberOffset = start;
      *memberSize = offset - start;
      return true;
    }
  }
  // A complete walk is a success when the whole instance was to be skipped (stopAt of -1), but not
  // when a member was sought.
  return stopAt < 0;
}

}  // namespace

// Offsets depend on the counts stored in the data, so each call walks from the start. In a Mesh
// with nVertices = 4, `vertices` is at offset 4 with size 4 * 12 = 48, and nFaces follows at 52.
// `size` covers all elements of an array. The first member of that name is used.
bool DataObject::FindMember(const std::string& member, size_t& offset, size_t& size) const {
  if (!type) return false;
  for (size_t i = 0; i < type->members.size(); ++i) {
    if (type->members[i].name != member) continue;
    size_t walk = 0;
    return SkipInstance(*type, data, walk, static_cast<int>(i), &offset, &size);
  }
  return false;
}

ParseResult ParseDocument(const void* bytes, size_t size, const TemplateSet& known, Document& doc) {
  doc = Document();
  Parser parser(static_cast<const char*>(bytes), size);
  // The known templates go in before reading, so a definition in the file replaces a known one of
  // the same name.
  doc.templates.Merge(known);
  if (!bytes && size) parser.Fail(Error::BadFileType, "no data");
  if (!parser.failed() && parser.ReadHeader(&doc) && parser.ReadBody(doc.templates, &doc.objects)) {
    std::map<std::string, const DataObject*> byName;
    std::vector<const DataObject*> all;
    // Every object must be collected before any reference is resolved, since a reference may name
    // one that comes later. The pointers stay valid because the objects are held by pointer and
    // the document keeps them.
    for (const auto& o : doc.objects) Collect(*o, byName, all);
    for (auto& o : doc.objects) ResolveReferences(*o, byName, all);
    return parser.result;
  }
  doc = Document();
  return parser.result;
}

ParseResult ParseTemplates(const void* bytes, size_t size, TemplateSet& into) {
  Parser parser(static_cast<const char*>(bytes), size);
  if (!bytes && size) {
    parser.Fail(Error::BadFileType, "no data");
    return parser.result;
  }
  TemplateSet read = into;  // nothing is registered unless the whole text reads
  // The header is optional here: text that starts directly with a template is read from its first
  // byte.
  if (size >= 4 && std::memcmp(bytes, "xof ", 4) == 0 && !parser.ReadHeader(nullptr)) return parser.result;
  if (parser.ReadBody(read, nullptr)) into = std::move(read);
  return parser.result;
}

// Our own statement of the standard templates. Frame, FrameTransformMatrix and Mesh keep the
// ids that files and programs recognise them by.
const char kStandardTemplates[] = R"(xof 0303txt 0032
template Header { <3D82AB43-62DA-11CF-AB39-0020AF71E433> WORD major; WORD minor; DWORD flags; }
template Vector { <3D82AB5E-62DA-11CF-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }
template Coords2d { <F6F23F44-7686-11CF-8F52-0040333594A3> FLOAT u; FLOAT v; }
template Matrix4x4 { <F6F23F45-7686-11CF-8F52-0040333594A3> array FLOAT matrix[16]; }
template ColorRGBA { <35FF44E0-6C7C-11CF-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; FLOAT alpha; }
template ColorRGB { <D3E16E81-7835-11CF-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; }
template IndexedColor { <1630B820-7842-11CF-8F52-0040333594A3> DWORD index; ColorRGBA indexColor; }
template Material {
 <3D82AB4D-62DA-11CF-AB39-0020AF71E433>
 ColorRGBA faceColor; FLOAT power; ColorRGB specularColor; ColorRGB emissiveColor; [...]
}
template TextureFilename { <A42790E1-7810-11CF-8F52-0040333594A3> STRING filename; }
template MeshFace {
 <3D82AB5F-62DA-11CF-AB39-0020AF71E433>
 DWORD nFaceVertexIndices; array DWORD faceVertexIndices[nFaceVertexIndices];
}
template MeshTextureCoords {
 <F6F23F40-7686-11CF-8F52-0040333594A3>
 DWORD nTextureCoords; array Coords2d textureCoords[nTextureCoords];
}
template MeshNormals {
 <F6F23F43-7686-11CF-8F52-0040333594A3>
 DWORD nNormals; array Vector normals[nNormals];
 DWORD nFaceNormals; array MeshFace faceNormals[nFaceNormals];
}
template MeshVertexColors {
 <1630B821-7842-11CF-8F52-0040333594A3>
 DWORD nVertexColors; array IndexedColor vertexColors[nVertexColors];
}
template MeshMaterialList {
 <F6F23F42-7686-11CF-8F52-0040333594A3>
 DWORD nMaterials; DWORD nFaceIndexes; array DWORD faceIndexes[nFaceIndexes];
 [Material <3D82AB4D-62DA-11CF-AB39-0020AF71E433>]
}
template Mesh {
 <3D82AB44-62DA-11CF-AB39-0020AF71E433>
 DWORD nVertices; array Vector vertices[nVertices];
 DWORD nFaces; array MeshFace faces[nFaces];
 [...]
}
template FrameTransformMatrix { <F6F23F41-7686-11CF-8F52-0040333594A3> Matrix4x4 frameMatrix; }
template Frame { <3D82AB46-62DA-11CF-AB39-0020AF71E433> [...] }
template XSkinMeshHeader {
 <3CF169CE-FF7C-44AB-93C0-F78F62D172E2>
 WORD nMaxSkinWeightsPerVertex; WORD nMaxSkinWeightsPerFace; WORD nBones;
}
template SkinWeights {
 <6F0D123B-BAD2-4167-A0D0-80224F25FABB>
 STRING transformNodeName; DWORD nWeights;
 array DWORD vertexIndices[nWeights]; array FLOAT weights[nWeights];
 Matrix4x4 matrixOffset;
}
template AnimTicksPerSecond { <9E415A43-7BA6-4A73-8743-B73D47E88476> DWORD AnimTicksPerSecond; }
template FloatKeys { <10DD46A9-775B-11CF-8F52-0040333594A3> DWORD nValues; array FLOAT values[nValues]; }
template TimedFloatKeys { <F406B180-7B3B-11CF-8F52-0040333594A3> DWORD time; FloatKeys tfkeys; }
template AnimationKey {
 <10DD46A8-775B-11CF-8F52-0040333594A3>
 DWORD keyType; DWORD nKeys; array TimedFloatKeys keys[nKeys];
}
template AnimationOptions { <E2BF56C0-840F-11CF-8F52-0040333594A3> DWORD openclosed; DWORD positionquality; }
template Animation { <3D82AB4F-62DA-11CF-AB39-0020AF71E433> [...] }
template AnimationSet { <3D82AB50-62DA-11CF-AB39-0020AF71E433> [Animation <3D82AB4F-62DA-11CF-AB39-0020AF71E433>] }
)";
// Without the terminating zero that the array holds.
const size_t kStandardTemplatesSize = sizeof(kStandardTemplates) - 1;

// Parsed once, on the first call, and shared from then on. ParseTemplates registers all or
// nothing, so an edit that breaks the text above leaves this set empty; a template there must also
// follow those it uses as member types.
const TemplateSet& StandardTemplates() {
  static const TemplateSet set = [] {
    TemplateSet s;
    ParseTemplates(kStandardTemplates, kStandardTemplatesSize, s);
    return s;
  }();
  return set;
}

}  // namespace korvane::d3dx9::xfile
