/*
 * Presents a parsed .x document through COM-style, reference-counted objects. DirectXFileCreate
 * makes a file object, whose templates must be registered before the files that use them are
 * opened, because the parser is handed the set held at that moment. CreateEnumObject reads the
 * bytes and parses the whole document at once. The enumerator, data and reference objects are then
 * thin views into that one tree, each holding a shared pointer to it, so they may outlive one
 * another in any order. Parse failures become DXFILEERR codes, with their text kept per thread.
 */
#include "platform/d3dx9/dxfile.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/d3dx9/xfile_parser.h"

namespace korvane::d3dx9 {

namespace {

// The result is zeroed first, so a tail list shorter than eight bytes leaves zeros at the end. The
// list must not hold more than the eight bytes Data4 has room for.
constexpr GUID MakeGuid(uint32_t d1, uint16_t d2, uint16_t d3, std::initializer_list<uint8_t> d4) {
  GUID g{};
  g.Data1 = d1;
  g.Data2 = d2;
  g.Data3 = d3;
  int i = 0;
  for (uint8_t b : d4) g.Data4[i++] = b;
  return g;
}

constexpr GUID AB39(uint32_t d1) { return MakeGuid(d1, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}); }
constexpr GUID F52(uint32_t d1, uint16_t d2) {
  return MakeGuid(d1, d2, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3});
}

bool SameGuid(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 && std::memcmp(a.Data4, b.Data4, 8) == 0;
}

GUID ToGuid(const xfile::Guid& g) {
  GUID out{};
  out.Data1 = g.data1;
  out.Data2 = g.data2;
  out.Data3 = g.data3;
  std::memcpy(out.Data4, g.data4, 8);
  return out;
}

// One text per thread: a failure on one thread is not seen from another, and the reference
// XFileLastError returns changes with the calling thread's next recorded result.
thread_local std::string lastError;

// Several parser errors share a code: BadFileFormat joins BadFileType, and TooDeep is reported as
// a parse error. The return after the switch covers values outside the enumeration.
HRESULT ToResult(xfile::Error e) {
  switch (e) {
    case xfile::Error::None: return DXFILE_OK;
    case xfile::Error::BadFileType: return DXFILEERR_BADFILETYPE;
    case xfile::Error::BadFileVersion: return DXFILEERR_BADFILEVERSION;
    case xfile::Error::BadFileFormat: return DXFILEERR_BADFILETYPE;
    case xfile::Error::BadFloatSize: return DXFILEERR_BADFILEFLOATSIZE;
    case xfile::Error::Parse: return DXFILEERR_PARSEERROR;
    case xfile::Error::NoTemplate: return DXFILEERR_NOTEMPLATE;
    case xfile::Error::BadArraySize: return DXFILEERR_BADARRAYSIZE;
    case xfile::Error::TooDeep: return DXFILEERR_PARSEERROR;
  }
  return DXFILEERR_PARSEERROR;
}

// Reference counting shared by the objects below.
template <typename Interface>
class Counted : public Interface {
 public:
  d3d9::ULONG AddRef() override { return ++refs_; }
  d3d9::ULONG Release() override {
    // The count is taken from the decrement itself. Reading refs_ again could touch an object
    // another thread has just deleted, or let two threads both see zero.
    d3d9::ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // Virtual so that "delete this" above runs the derived destructor and drops its document
  // pointer; protected so that outside code has to go through Release.
  virtual ~Counted() = default;
  // QueryInterface over a list of interface ids this object answers.
  HRESULT Answer(const GUID& iid, void** object, std::initializer_list<const GUID*> ids) {
    if (!object) return d3d9::E_POINTER;
    *object = nullptr;
    for (const GUID* id : ids)
      if (SameGuid(iid, *id)) {
        *object = static_cast<Interface*>(this);
        AddRef();
        return d3d9::S_OK;
      }
    return d3d9::E_NOINTERFACE;
  }

 private:
  // Starts at one: the creator already owns a reference, so a new object is handed out without
  // AddRef.
  std::atomic<d3d9::ULONG> refs_{1};
};

const GUID kIUnknown = MakeGuid(0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});

// The terminator is counted: for "Box", needed is 4. A null buffer only reports 4, a buffer of 3
// is refused with *length unchanged, and a larger one gets the name with *length set to 4.
HRESULT CopyName(const std::string& name, char* buffer, DWORD* length) {
  if (!length) return DXFILEERR_BADVALUE;
  DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (!buffer) {
    *length = needed;
    return DXFILE_OK;
  }
  if (*length < needed) return DXFILEERR_BADVALUE;
  std::memcpy(buffer, name.c_str(), needed);
  *length = needed;
  return DXFILE_OK;
}

// A view of one object in the document. obj_ is a bare pointer into the tree and is valid only
// because doc_ keeps the tree alive; obj and its type must not be null on construction.
class FileData final : public Counted<IDirectXFileData> {
 public:
  FileData(std::shared_ptr<const xfile::Document> doc, const xfile::DataObject* obj)
      : doc_(std::move(doc)), obj_(obj), type_(ToGuid(obj->type->guid)) {}

  HRESULT QueryInterface(const GUID& iid, void** object) override {
    return Answer(iid, object, {&kIUnknown, &IID_IDirectXFileObject, &IID_IDirectXFileData});
  }
  HRESULT GetName(char* name, DWORD* length) override { return CopyName(obj_->name, name, length); }
  HRESULT GetId(GUID* id) override {
    if (!id) return DXFILEERR_BADVALUE;
    *id = ToGuid(obj_->id);
    return DXFILE_OK;
  }
  HRESULT GetData(const char* member, DWORD* size, void** data) override {
    if (!size || !data) return DXFILEERR_BADVALUE;
    // These defaults describe the whole object; FindMember narrows them to one member's range. The
    // pointer handed out leads into the document's own buffer, not a copy, so all views of this
    // object share the same bytes.
    size_t offset = 0, bytes = obj_->data.size();
    if (member && !obj_->FindMember(member, offset, bytes)) return DXFILEERR_BADDATAREFERENCE;
    *size = static_cast<DWORD>(bytes);
    *data = const_cast<uint8_t*>(obj_->data.data()) + offset;
    return DXFILE_OK;
  }
  HRESULT GetType(const GUID** type) override {
    if (!type) return DXFILEERR_BADVALUE;
    *type = &type_;
    return DXFILE_OK;
  }
  HRESULT GetNextObject(IDirectXFileObject** child) override;

  const xfile::DataObject* Object() const { return obj_; }
  const std::shared_ptr<const xfile::Document>& Doc() const { return doc_; }

 private:
  std::shared_ptr<const xfile::Document> doc_;
  const xfile::DataObject* obj_;
  GUID type_;
  // The child cursor belongs to this view, not to the parsed object: another FileData over the
  // same object starts again at the first child.
  size_t next_ = 0;
};

class FileReference final : public Counted<IDirectXFileDataReference> {
 public:
  FileReference(std::shared_ptr<const xfile::Document> doc, const xfile::Child* child)
      : doc_(std::move(doc)), child_(child) {}

  HRESULT QueryInterface(const GUID& iid, void** object) override {
    return Answer(iid, object, {&kIUnknown, &IID_IDirectXFileObject, &IID_IDirectXFileDataReference});
  }
  HRESULT GetName(char* name, DWORD* length) override { return CopyName(child_->refName, name, length); }
  HRESULT GetId(GUID* id) override {
    if (!id) return DXFILEERR_BADVALUE;
    *id = ToGuid(child_->target ? child_->target->id : child_->refGuid);
    return DXFILE_OK;
  }
  HRESULT Resolve(IDirectXFileData** data) override {
    if (!data) return DXFILEERR_BADVALUE;
    *data = nullptr;
    if (!child_->target) return DXFILEERR_NOTFOUND;
    *data = new FileData(doc_, child_->target);
    return DXFILE_OK;
  }

 private:
  std::shared_ptr<const xfile::Document> doc_;
  const xfile::Child* child_;
};

// Defined here because it creates a FileReference, which must be a complete type. A child that
// holds an object becomes a FileData, any other a FileReference. &c stays valid after the return
// since it points into the document, which the new object also holds.
HRESULT FileData::GetNextObject(IDirectXFileObject** child) {
  if (!child) return DXFILEERR_BADVALUE;
  *child = nullptr;
  if (next_ >= obj_->children.size()) return DXFILEERR_NOMOREOBJECTS;
  const xfile::Child& c = obj_->children[next_++];
  if (c.object) *child = new FileData(doc_, c.object.get());
  else *child = new FileReference(doc_, &c);
  return DXFILE_OK;
}

// Lists an object before its descendants: A containing B, followed by C at top level, gives A, B,
// C. References are not followed, so a referenced object is not listed twice and a circular
// reference cannot cause endless recursion.
void FindAll(const xfile::DataObject& obj, std::vector<const xfile::DataObject*>& out) {
  out.push_back(&obj);
  for (const xfile::Child& c : obj.children)
    if (c.object) FindAll(*c.object, out);
}

class FileEnum final : public Counted<IDirectXFileEnumObject> {
 public:
  explicit FileEnum(std::shared_ptr<const xfile::Document> doc) : doc_(std::move(doc)) {}

  HRESULT QueryInterface(const GUID& iid, void** object) override {
    return Answer(iid, object, {&kIUnknown, &IID_IDirectXFileEnumObject});
  }
  HRESULT GetNextDataObject(IDirectXFileData** data) override {
    if (!data) return DXFILEERR_BADVALUE;
    *data = nullptr;
    if (next_ >= doc_->objects.size()) return DXFILEERR_NOMOREOBJECTS;
    *data = new FileData(doc_, doc_->objects[next_++].get());
    return DXFILE_OK;
  }
  HRESULT GetDataObjectById(const GUID& id, IDirectXFileData** data) override {
    return Find(data, [&](const xfile::DataObject& o) { return SameGuid(ToGuid(o.id), id); });
  }
  HRESULT GetDataObjectByName(const char* name, IDirectXFileData** data) override {
    if (!name) return DXFILEERR_BADVALUE;
    return Find(data, [&](const xfile::DataObject& o) { return o.name == name; });
  }

 private:
  // Searches nested objects too, unlike GetNextDataObject, and leaves next_ alone, so lookups can
  // be mixed with enumeration. With duplicate names or ids the first in FindAll's order wins.
  template <typename Match>
  HRESULT Find(IDirectXFileData** data, Match match) {
    if (!data) return DXFILEERR_BADVALUE;
    *data = nullptr;
    std::vector<const xfile::DataObject*> all;
    for (const auto& o : doc_->objects) FindAll(*o, all);
    for (const xfile::DataObject* o : all)
      if (match(*o)) {
        *data = new FileData(doc_, o);
        return DXFILE_OK;
      }
    return DXFILEERR_NOTFOUND;
  }

  std::shared_ptr<const xfile::Document> doc_;
  size_t next_ = 0;
};

// Files beyond this are refused before reading them into memory.
constexpr std::streamoff kMaxFileBytes = std::streamoff(1) << 30;

class File final : public Counted<IDirectXFile> {
 public:
  HRESULT QueryInterface(const GUID& iid, void** object) override {
    return Answer(iid, object, {&kIUnknown, &IID_IDirectXFile});
  }

  HRESULT CreateEnumObject(const void* source, DWORD options, IDirectXFileEnumObject** enumObject) override {
    if (!enumObject || !source) return DXFILEERR_BADVALUE;
    *enumObject = nullptr;
    // Owns the file's contents until the function returns. It is declared outside the branches
    // because data points into it while the parser runs.
    std::vector<char> bytes;
    const void* data = nullptr;
    size_t size = 0;
    if (options & DXFILELOAD_FROMMEMORY) {
      auto* memory = static_cast<const DXFILELOADMEMORY*>(source);
      // A null pointer is accepted only with size zero, which reaches the parser as empty input.
      if (!memory->lpMemory && memory->dSize) return DXFILEERR_BADVALUE;
      data = memory->lpMemory;
      size = memory->dSize;
    } else if (options == DXFILELOAD_FROMFILE) {
      // DXFILELOAD_FROMFILE is 0 and has no bit to test, hence the equality: options 1, 4 or 8
      // fall to the last branch.
      const char* path = static_cast<const char*>(source);
      std::ifstream in(path, std::ios::binary);
      if (!in) {
        lastError = std::string("cannot open ") + path;
        return DXFILEERR_FILENOTFOUND;
      }
      in.seekg(0, std::ios::end);
      std::streamoff length = in.tellg();
      // tellg gives -1 on failure, which the first test catches. The limit is checked before
      // resize so that an oversized file does not cause a huge allocation.
      if (length < 0 || length > kMaxFileBytes) {
        lastError = std::string("cannot read ") + path;
        return DXFILEERR_BADFILE;
      }
      bytes.resize(static_cast<size_t>(length));
      in.seekg(0);
      if (length > 0 && !in.read(bytes.data(), length)) {
        lastError = std::string("cannot read ") + path;
        return DXFILEERR_BADFILE;
      }
      data = bytes.data();
      size = bytes.size();
    } else {
      lastError = "only files and memory are read";
      return DXFILEERR_BADVALUE;
    }
    auto doc = std::make_shared<xfile::Document>();
    xfile::ParseResult r = xfile::ParseDocument(data, size, templates_, *doc);
    // On failure the half-built document is dropped and *enumObject stays null.
    if (!r.ok()) {
      lastError = r.message;
      return ToResult(r.error);
    }
    lastError.clear();
    *enumObject = new FileEnum(std::move(doc));
    return DXFILE_OK;
  }

  HRESULT RegisterTemplates(const void* data, DWORD size) override {
    if (data == D3DRM_XTEMPLATES) {
      // Merged into the set, so templates registered earlier on this object are not simply
      // replaced.
      templates_.Merge(xfile::StandardTemplates());
      return DXFILE_OK;
    }
    if (!data) return DXFILEERR_BADVALUE;
    // Parsing works on a copy that already knows the registered templates. The copy replaces the
    // set only on success, so a failure midway leaves the set as it was.
    xfile::TemplateSet read = templates_;
    xfile::ParseResult r = xfile::ParseTemplates(data, size, read);
    if (!r.ok()) {
      lastError = r.message;
      return ToResult(r.error);
    }
    templates_ = std::move(read);
    return DXFILE_OK;
  }

 private:
  xfile::TemplateSet templates_;
};

}  // namespace

const GUID IID_IDirectXFile = AB39(0x3D82AB40), IID_IDirectXFileEnumObject = AB39(0x3D82AB41),
           IID_IDirectXFileObject = AB39(0x3D82AB43), IID_IDirectXFileData = AB39(0x3D82AB44),
           IID_IDirectXFileDataReference = AB39(0x3D82AB45), IID_IDirectXFileBinary = AB39(0x3D82AB46);

// Some of these equal interface ids above: TID_D3DRMMesh and IID_IDirectXFileData are both
// AB39(0x3D82AB44). Compare these with what GetType returns and the others in QueryInterface,
// without mixing the two groups.
const GUID TID_D3DRMHeader = AB39(0x3D82AB43), TID_D3DRMMesh = AB39(0x3D82AB44), TID_D3DRMFrame = AB39(0x3D82AB46),
           TID_D3DRMMaterial = AB39(0x3D82AB4D), TID_D3DRMMeshFace = AB39(0x3D82AB5F),
           TID_D3DRMVector = AB39(0x3D82AB5E), TID_D3DRMFrameTransformMatrix = F52(0xF6F23F41, 0x7686),
           TID_D3DRMMeshTextureCoords = F52(0xF6F23F40, 0x7686), TID_D3DRMMeshMaterialList = F52(0xF6F23F42, 0x7686),
           TID_D3DRMMeshNormals = F52(0xF6F23F43, 0x7686), TID_D3DRMTextureFilename = F52(0xA42790E1, 0x7810),
           TID_D3DRMMeshVertexColors = F52(0x1630B821, 0x7842);

// Must remain this very pointer: RegisterTemplates recognises it by address, not by its text.
const char* const D3DRM_XTEMPLATES = xfile::kStandardTemplates;
const DWORD D3DRM_XTEMPLATE_BYTES = static_cast<DWORD>(xfile::kStandardTemplatesSize);

HRESULT DirectXFileCreate(IDirectXFile** file) {
  if (!file) return DXFILEERR_BADVALUE;
  *file = new File();
  return DXFILE_OK;
}

const std::string& XFileLastError() { return lastError; }

namespace detail {
// For the mesh loader: the parsed object behind an IDirectXFileData of this parser, or null.
const xfile::DataObject* ObjectOf(IDirectXFileData* data, std::shared_ptr<const xfile::Document>* doc) {
  // The cast gives null for a null pointer or another implementation's object, and *doc is then
  // left untouched. A caller that keeps the result after releasing data must take doc as well,
  // since the result is a bare pointer into that document.
  auto* own = dynamic_cast<FileData*>(data);
  if (!own) return nullptr;
  if (doc) *doc = own->Doc();
  return own->Object();
}
void SetLastError(const std::string& text) { lastError = text; }
}  // namespace detail

}  // namespace korvane::d3dx9
