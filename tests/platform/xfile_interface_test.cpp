// The DirectX file parser interface: enumeration, types, names, data, children and references.
#include "platform/d3dx9/dxfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace korvane::d3dx9 {
using korvane::d3d9::SUCCEEDED;

namespace {

// Body's children come in a fixed order that the tests rely on: matrix, Head, the reference to
// Gold, a Note and Arm. Note is a template defined by the file itself, so reading it does not
// depend on the registered ones.
const char kFrames[] = R"(xof 0303txt 0032
template Note { <0A0B0C0D-0000-0000-0000-000000000001> STRING text; }
Material Gold { 1.0; 0.8; 0.0; 1.0;; 10.0; 1.0; 1.0; 1.0;; 0.0; 0.0; 0.0;; }
Frame Body {
  FrameTransformMatrix { 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 2.5, -1.0, 4.0, 1.0;; }
  Frame Head {
    Mesh HeadMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }
  }
  { Gold }
  Note { "hello"; }
  Frame Arm { }
}
)";

// Lets unique_ptr own an interface: COM objects are given back through Release, not through
// delete.
struct Released {
  void operator()(korvane::d3d9::IUnknown* p) const {
    if (p) p->Release();
  }
};

IDirectXFile* NewFile(bool withTemplates = true) {
  IDirectXFile* file = nullptr;
  EXPECT_EQ(DirectXFileCreate(&file), DXFILE_OK);
  if (withTemplates) {
    EXPECT_EQ(file->RegisterTemplates(D3DRM_XTEMPLATES, 3278), DXFILE_OK);
  }
  return file;
}

// Callers pass char arrays and joined strings, so the std::string is often a temporary that dies
// with the calling statement. The enumerator is used after that and must not go on reading these
// bytes.
HRESULT EnumMemory(IDirectXFile* file, const std::string& text, IDirectXFileEnumObject** e) {
  DXFILELOADMEMORY memory;
  memory.lpMemory = const_cast<char*>(text.data());
  memory.dSize = static_cast<DWORD>(text.size());
  return file->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY | DXFILELOAD_FROMRESOURCE, e);
}

// Asks for the length first, then for the text. The length counts the terminator, so an unnamed
// object gives 1, and the longest name of 255 characters just fills the buffer.
std::string NameOf(IDirectXFileObject* o) {
  DWORD length = 0;
  EXPECT_EQ(o->GetName(nullptr, &length), DXFILE_OK);
  char buffer[256] = {};
  EXPECT_LE(length, sizeof buffer);
  EXPECT_EQ(o->GetName(buffer, &length), DXFILE_OK);
  return buffer;
}

bool IsType(IDirectXFileData* d, const GUID& type) {
  const GUID* t = nullptr;
  EXPECT_EQ(d->GetType(&t), DXFILE_OK);
  return t && std::memcmp(t, &type, sizeof type) == 0;
}

// Walks the tree as the frame loader does: "Type:Name" for data, "&Name" for references.
void Walk(IDirectXFileData* d, int depth, std::vector<std::string>& out) {
  std::string kind = IsType(d, TID_D3DRMFrame) ? "Frame" : IsType(d, TID_D3DRMMesh) ? "Mesh"
                   : IsType(d, TID_D3DRMFrameTransformMatrix) ? "Matrix" : IsType(d, TID_D3DRMMaterial) ? "Material"
                   : "Other";
  out.push_back(std::string(depth, ' ') + kind + ":" + NameOf(d));
  IDirectXFileObject* child = nullptr;
  // The child position is kept in d itself, so one walk uses up its children. Each child arrives
  // with a reference that is released at the end of the loop body.
  while (d->GetNextObject(&child) == DXFILE_OK) {
    IDirectXFileData* data = nullptr;
    IDirectXFileDataReference* ref = nullptr;
    // A child's kind is found by asking for interfaces: data objects grant the first one, while a
    // reference refuses it and grants the second. A granted query adds its own reference, hence
    // the two releases per child.
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&data)))) {
      Walk(data, depth + 1, out);
      data->Release();
    } else if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void**>(&ref)))) {
      // The reference is printed under its own name and not followed, so Gold's contents do not
      // appear a second time inside Body.
      out.push_back(std::string(depth + 1, ' ') + "&" + NameOf(ref));
      ref->Release();
    }
    child->Release();
  }
}

}  // namespace

TEST(XFileInterface, FrameFileInFileOrderWithMatrixBytes) {
  std::unique_ptr<IDirectXFile, Released> file(NewFile());
  IDirectXFileEnumObject* e = nullptr;
  ASSERT_EQ(EnumMemory(file.get(), kFrames, &e), DXFILE_OK);
  std::unique_ptr<IDirectXFileEnumObject, Released> guard(e);
  std::vector<std::string> seen;
  IDirectXFileData* top = nullptr;
  while (e->GetNextDataObject(&top) == DXFILE_OK) {
    Walk(top, 0, seen);
    if (IsType(top, TID_D3DRMFrame)) {
      IDirectXFileObject* first = nullptr;
      // A new enumeration of the same object's children starts again at the first one.
      IDirectXFileData* again = nullptr;
      // Walk has already used up top's children, so Body is fetched as a new object whose first
      // child is the matrix.
      ASSERT_EQ(e->GetDataObjectByName("Body", &again), DXFILE_OK);
      ASSERT_EQ(again->GetNextObject(&first), DXFILE_OK);
      IDirectXFileData* matrix = nullptr;
      ASSERT_EQ(first->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&matrix)), DXFILE_OK);
      DWORD size = 0;
      void* bytes = nullptr;
      ASSERT_EQ(matrix->GetData(nullptr, &size, &bytes), DXFILE_OK);
      // Sixteen floats of four bytes. The matrix is stored row by row, so the move 2.5, -1, 4 in
      // the fourth row sits at elements 12 to 14.
      ASSERT_EQ(size, 64u);
      float m[16];
      std::memcpy(m, bytes, 64);
      EXPECT_EQ(m[0], 1.0f);
      EXPECT_EQ(m[12], 2.5f);
      EXPECT_EQ(m[13], -1.0f);
      EXPECT_EQ(m[14], 4.0f);
      EXPECT_EQ(m[15], 1.0f);
      matrix->Release();
      first->Release();
      again->Release();
    }
    top->Release();
  }
  EXPECT_EQ(e->GetNextDataObject(&top), DXFILEERR_NOMOREOBJECTS);
  EXPECT_EQ(top, nullptr);
  const std::vector<std::string> expected = {
      "Material:Gold", "Frame:Body", " Matrix:", " Frame:Head", "  Mesh:HeadMesh", " &Gold", " Other:", " Frame:Arm",
  };
  EXPECT_EQ(seen, expected);
}

TEST(XFileInterface, ReferencesResolveAndObjectsOutliveTheEnumerator) {
  std::unique_ptr<IDirectXFile, Released> file(NewFile());
  IDirectXFileEnumObject* e = nullptr;
  ASSERT_EQ(EnumMemory(file.get(), kFrames, &e), DXFILE_OK);
  IDirectXFileData* body = nullptr;
  ASSERT_EQ(e->GetDataObjectByName("Body", &body), DXFILE_OK);
  e->Release();  // the objects keep the parsed file alive

  IDirectXFileObject* child = nullptr;
  IDirectXFileDataReference* ref = nullptr;
  // The third child is the reference to Gold. The first two are released at once; the third is
  // kept for the queries below.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(body->GetNextObject(&child), DXFILE_OK);
    if (i < 2) child->Release();
  }
  ASSERT_EQ(child->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void**>(&ref)), DXFILE_OK);
  IDirectXFileData* notData = nullptr;
  EXPECT_EQ(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&notData)),
            korvane::d3d9::E_NOINTERFACE);
  child->Release();
  IDirectXFileData* gold = nullptr;
  ASSERT_EQ(ref->Resolve(&gold), DXFILE_OK);
  ref->Release();
  EXPECT_TRUE(IsType(gold, TID_D3DRMMaterial));
  EXPECT_EQ(NameOf(gold), "Gold");
  DWORD size = 0;
  void* power = nullptr;
  // A member name selects one field of the template instead of the whole block: here a single
  // float of 4 bytes. A name the template lacks is an error rather than an empty result.
  ASSERT_EQ(gold->GetData("power", &size, &power), DXFILE_OK);
  ASSERT_EQ(size, 4u);
  float p;
  std::memcpy(&p, power, 4);
  EXPECT_EQ(p, 10.0f);
  EXPECT_EQ(gold->GetData("nothing", &size, &power), DXFILEERR_BADDATAREFERENCE);
  gold->Release();

  ASSERT_EQ(body->GetNextObject(&child), DXFILE_OK);  // Note { "hello"; }
  IDirectXFileData* note = nullptr;
  ASSERT_EQ(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&note)), DXFILE_OK);
  void* data = nullptr;
  ASSERT_EQ(note->GetData(nullptr, &size, &data), DXFILE_OK);
  // A STRING member is stored as a pointer to its characters, so the size is that of a pointer and
  // not of "hello". The text is compared before note is released, while its owner is still held.
  ASSERT_EQ(size, sizeof(const char*));
  const char* text;
  std::memcpy(&text, data, sizeof text);
  EXPECT_STREQ(text, "hello");
  note->Release();
  child->Release();
  body->Release();
}

TEST(XFileInterface, NamesLengthFirstAndTooSmallBuffers) {
  std::unique_ptr<IDirectXFile, Released> file(NewFile());
  IDirectXFileEnumObject* e = nullptr;
  std::string longName(400, 'q');
  ASSERT_EQ(EnumMemory(file.get(), "xof 0303txt 0032\nFrame " + longName + " {}\nFrame {}", &e), DXFILE_OK);
  std::unique_ptr<IDirectXFileEnumObject, Released> guard(e);
  IDirectXFileData* d = nullptr;
  ASSERT_EQ(e->GetNextDataObject(&d), DXFILE_OK);
  DWORD length = 0;
  ASSERT_EQ(d->GetName(nullptr, &length), DXFILE_OK);
  EXPECT_EQ(length, 256u);  // cut to 255 characters and the terminator: fits a 256-byte buffer
  char small[10];
  length = sizeof small;
  // Ten bytes cannot take the 256 needed; the call refuses instead of cutting the name further.
  EXPECT_EQ(d->GetName(small, &length), DXFILEERR_BADVALUE);
  EXPECT_EQ(NameOf(d), std::string(255, 'q'));
  d->Release();
  ASSERT_EQ(e->GetNextDataObject(&d), DXFILE_OK);
  ASSERT_EQ(d->GetName(nullptr, &length), DXFILE_OK);
  EXPECT_EQ(length, 1u);
  EXPECT_EQ(NameOf(d), "");
  d->Release();
}

TEST(XFileInterface, FilesTemplatesAndErrors) {
  // Without the standard templates a file that uses them is refused; its own definitions count.
  std::unique_ptr<IDirectXFile, Released> bare(NewFile(false));
  IDirectXFileEnumObject* e = nullptr;
  EXPECT_EQ(EnumMemory(bare.get(), kFrames, &e), DXFILEERR_NOTEMPLATE);
  EXPECT_EQ(e, nullptr);
  EXPECT_FALSE(XFileLastError().empty());
  const char pair[] = "template Pair { <00000000-0000-0000-0000-0000000000AA> DWORD a; DWORD b; }";
  ASSERT_EQ(bare->RegisterTemplates(pair, sizeof pair - 1), DXFILE_OK);
  // The text itself does not define Pair: templates registered earlier stay with this file object
  // and serve later enumerations.
  ASSERT_EQ(EnumMemory(bare.get(), "xof 0303txt 0032\nPair p { 1; 2; }", &e), DXFILE_OK);
  e->Release();
  EXPECT_EQ(bare->RegisterTemplates("template {", 10), DXFILEERR_PARSEERROR);

  std::unique_ptr<IDirectXFile, Released> file(NewFile());
  struct Case { const char* text; HRESULT hr; } cases[] = {
      {"xof 0303bin 0032", DXFILEERR_BADFILETYPE},
      {"xof 0303tzip0032", DXFILEERR_BADFILETYPE},
      {"xof 0303txt 0032\nFrame A {", DXFILEERR_PARSEERROR},
      {"xof 0303txt 0032\nMesh { 9999999; }", DXFILEERR_BADARRAYSIZE},
      {"xof 0399txt 0032\n", DXFILEERR_BADFILEVERSION},
      {"xof 0303txt 0048\n", DXFILEERR_BADFILEFLOATSIZE},
  };
  for (const Case& c : cases) {
    // Cleared each time, because a leftover pointer from an enumeration released earlier would
    // make the null check below meaningless.
    e = nullptr;
    EXPECT_EQ(EnumMemory(file.get(), c.text, &e), c.hr) << c.text;
    EXPECT_EQ(e, nullptr);
  }
  EXPECT_EQ(file->CreateEnumObject("/nonexistent/dir/model.x", DXFILELOAD_FROMFILE, &e), DXFILEERR_FILENOTFOUND);

  auto path = std::filesystem::temp_directory_path() / ("xfile_interface_" + std::to_string(getpid()) + ".x");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is opened for reading.
  std::ofstream(path, std::ios::binary) << kFrames;
  ASSERT_EQ(file->CreateEnumObject(path.c_str(), DXFILELOAD_FROMFILE, &e), DXFILE_OK);
  IDirectXFileData* d = nullptr;
  ASSERT_EQ(e->GetNextDataObject(&d), DXFILE_OK);
  // Gold comes first although the Note template stands before it: templates are not handed out as
  // data objects.
  EXPECT_EQ(NameOf(d), "Gold");
  d->Release();
  e->Release();
  std::filesystem::remove(path);
}

}  // namespace korvane::d3dx9
