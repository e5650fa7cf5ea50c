// The DirectX file parser: enumerates the data objects of a text .x file (from a file or
// from memory) as COM-like objects with their template type, name, data and children.
// Only text files are read; binary and compressed ones are refused with DXFILEERR_BADFILETYPE.
//
// Object data (GetData) is laid out as the object's template says: members packed without
// padding, FLOAT 4 bytes (also in files with 64-bit floats), WORD 2, DWORD 4, arrays and
// nested templates inline, STRING members as a pointer to the text. The data stays valid
// while the object is referenced.
#pragma once

#include <memory>
#include <string>

#include "platform/d3d9/d3d9.h"

namespace korvane::d3dx9 {

using d3d9::DWORD;
using d3d9::GUID;
using d3d9::HRESULT;
using d3d9::IUnknown;

constexpr HRESULT MakeXFileResult(unsigned code) { return HRESULT(0x88760000u | code); }

constexpr HRESULT DXFILE_OK = 0;
constexpr HRESULT DXFILEERR_BADOBJECT = MakeXFileResult(850), DXFILEERR_BADVALUE = MakeXFileResult(851),
                  DXFILEERR_BADTYPE = MakeXFileResult(852), DXFILEERR_BADSTREAMHANDLE = MakeXFileResult(853),
                  DXFILEERR_BADALLOC = MakeXFileResult(854), DXFILEERR_NOTFOUND = MakeXFileResult(855),
                  DXFILEERR_NOTDONEYET = MakeXFileResult(856), DXFILEERR_FILENOTFOUND = MakeXFileResult(857),
                  DXFILEERR_RESOURCENOTFOUND = MakeXFileResult(858), DXFILEERR_URLNOTFOUND = MakeXFileResult(859),
                  DXFILEERR_BADRESOURCE = MakeXFileResult(860), DXFILEERR_BADFILETYPE = MakeXFileResult(861),
                  DXFILEERR_BADFILEVERSION = MakeXFileResult(862),
                  DXFILEERR_BADFILEFLOATSIZE = MakeXFileResult(863),
                  DXFILEERR_BADFILECOMPRESSIONTYPE = MakeXFileResult(864), DXFILEERR_BADFILE = MakeXFileResult(865),
                  DXFILEERR_PARSEERROR = MakeXFileResult(866), DXFILEERR_NOTEMPLATE = MakeXFileResult(867),
                  DXFILEERR_BADARRAYSIZE = MakeXFileResult(868), DXFILEERR_BADDATAREFERENCE = MakeXFileResult(869),
                  DXFILEERR_INTERNALERROR = MakeXFileResult(870), DXFILEERR_NOMOREOBJECTS = MakeXFileResult(871),
                  DXFILEERR_BADINTRINSICS = MakeXFileResult(872),
                  DXFILEERR_NOMORESTREAMHANDLES = MakeXFileResult(873), DXFILEERR_NOMOREDATA = MakeXFileResult(874),
                  DXFILEERR_BADCACHEFILE = MakeXFileResult(875), DXFILEERR_NOINTERNET = MakeXFileResult(876);

// Where CreateEnumObject reads from. FROMMEMORY takes a DXFILELOADMEMORY; it wins over
// FROMRESOURCE when both bits are given (callers pass 3 for memory).
constexpr DWORD DXFILELOAD_FROMFILE = 0, DXFILELOAD_FROMRESOURCE = 1, DXFILELOAD_FROMMEMORY = 2,
                DXFILELOAD_FROMSTREAM = 4, DXFILELOAD_FROMURL = 8;

struct DXFILELOADMEMORY {
  void* lpMemory = nullptr;
  DWORD dSize = 0;
};

extern const GUID IID_IDirectXFile, IID_IDirectXFileEnumObject, IID_IDirectXFileObject, IID_IDirectXFileData,
    IID_IDirectXFileDataReference, IID_IDirectXFileBinary;

// Template ids of the standard templates the loaders look for.
extern const GUID TID_D3DRMHeader, TID_D3DRMMesh, TID_D3DRMFrame, TID_D3DRMFrameTransformMatrix, TID_D3DRMMaterial,
    TID_D3DRMTextureFilename, TID_D3DRMMeshNormals, TID_D3DRMMeshTextureCoords, TID_D3DRMMeshVertexColors,
    TID_D3DRMMeshMaterialList, TID_D3DRMMeshFace, TID_D3DRMVector;

// The standard templates in the .x text syntax, for RegisterTemplates. This pointer is recognised
// whatever size is passed with it (the size of the original binary block is fine).
extern const char* const D3DRM_XTEMPLATES;
extern const DWORD D3DRM_XTEMPLATE_BYTES;

struct IDirectXFileData;

// Every object answers QueryInterface for the interface ids above (and IUnknown's).
struct IDirectXFileObject : IUnknown {
  virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
  // Length first (name == null: *length := characters + 1), then the name into a buffer of
  // *length bytes. An object without a name has the empty name (length 1).
  virtual HRESULT GetName(char* name, DWORD* length) = 0;
  virtual HRESULT GetId(GUID* id) = 0;
};

struct IDirectXFileData : IDirectXFileObject {
  // member == null: the whole object's data; else the named top-level member's part.
  virtual HRESULT GetData(const char* member, DWORD* size, void** data) = 0;
  virtual HRESULT GetType(const GUID** type) = 0;
  // Children in file order (data objects, references, binary objects), then DXFILEERR_NOMOREOBJECTS.
  virtual HRESULT GetNextObject(IDirectXFileObject** child) = 0;
};

struct IDirectXFileDataReference : IDirectXFileObject {
  virtual HRESULT Resolve(IDirectXFileData** data) = 0;
};

// Binary objects exist only in binary files, which are not read; the interface is here for
// callers that ask for it.
struct IDirectXFileBinary : IDirectXFileObject {
  virtual HRESULT GetSize(DWORD* size) = 0;
  virtual HRESULT GetMimeType(const char** type) = 0;
  virtual HRESULT Read(void* data, DWORD size, DWORD* read) = 0;
};

struct IDirectXFileEnumObject : IUnknown {
  virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
  // Top-level data objects in file order, then DXFILEERR_NOMOREOBJECTS.
  virtual HRESULT GetNextDataObject(IDirectXFileData** data) = 0;
  virtual HRESULT GetDataObjectById(const GUID& id, IDirectXFileData** data) = 0;
  virtual HRESULT GetDataObjectByName(const char* name, IDirectXFileData** data) = 0;
};

struct IDirectXFile : IUnknown {
  virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
  // source: a file name (DXFILELOAD_FROMFILE) or a DXFILELOADMEMORY (DXFILELOAD_FROMMEMORY).
  virtual HRESULT CreateEnumObject(const void* source, DWORD options, IDirectXFileEnumObject** enumObject) = 0;
  // Template definitions in the .x text syntax (with or without the "xof" header), or D3DRM_XTEMPLATES.
  virtual HRESULT RegisterTemplates(const void* data, DWORD size) = 0;
};

HRESULT DirectXFileCreate(IDirectXFile** file);

namespace xfile {
struct DataObject;
struct Document;
}  // namespace xfile

namespace detail {
// For the mesh loader: the parsed object behind one of this parser's IDirectXFileData (null for
// any other object), with the document that keeps it alive; and the text XFileLastError answers.
const xfile::DataObject* ObjectOf(IDirectXFileData* data, std::shared_ptr<const xfile::Document>* doc);
void SetLastError(const std::string& text);
}  // namespace detail

// A readable account of the last failure of the parser or the .x mesh loader on this thread
// ("line 12: expected '}' ..."), empty after a success.
const std::string& XFileLastError();

}  // namespace korvane::d3dx9
