// The text .x reader: syntax, layout of object data, limits and broken input.
#include "platform/d3dx9/xfile_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace korvane::d3dx9::xfile {

namespace {

// Callers that expect a failure pass `result` and check the error themselves. Without it, a failed
// parse fails the test here and reports the parser's message.
Document Parse(const std::string& text, ParseResult* result = nullptr) {
  Document doc;
  ParseResult r = ParseDocument(text.data(), text.size(), StandardTemplates(), doc);
  if (result) *result = r;
  EXPECT_TRUE(result || r.ok()) << r.message;
  return doc;
}

// Object data is a packed byte string, so a float can start at an offset that isn't a multiple of
// 4. Copying the bytes avoids a misaligned read.
std::vector<float> FloatsOf(const DataObject& o, size_t offset, size_t count) {
  std::vector<float> out(count);
  EXPECT_LE(offset + count * 4, o.data.size());
  std::memcpy(out.data(), o.data.data() + offset, count * 4);
  return out;
}

uint32_t DWord(const DataObject& o, size_t offset) {
  uint32_t v = 0;
  std::memcpy(&v, o.data.data() + offset, 4);
  return v;
}

}  // namespace

TEST(XFileParser, StandardTemplatesCarryTheirIds) {
  const TemplateSet& set = StandardTemplates();
  // The ids are compared as text, so they must be in the form FormatGuid writes: upper-case hex,
  // dashes, no angle brackets.
  struct Case { const char* name; const char* guid; } cases[] = {
      {"Mesh", "3D82AB44-62DA-11CF-AB39-0020AF71E433"},
      {"FrameTransformMatrix", "F6F23F41-7686-11CF-8F52-0040333594A3"},
      {"Frame", "3D82AB46-62DA-11CF-AB39-0020AF71E433"},
      {"MeshMaterialList", "F6F23F42-7686-11CF-8F52-0040333594A3"},
      {"SkinWeights", "6F0D123B-BAD2-4167-A0D0-80224F25FABB"},
      {"AnimationSet", "3D82AB50-62DA-11CF-AB39-0020AF71E433"},
  };
  for (const Case& c : cases) {
    auto t = set.Find(c.name);
    // ASSERT rather than EXPECT, because the next line dereferences `t`.
    ASSERT_TRUE(t) << c.name;
    EXPECT_EQ(FormatGuid(t->guid), c.guid);
  }
  // A lower bound, so adding standard templates doesn't break the test.
  EXPECT_GE(set.Count(), 25u);
}

// The same mesh written with the separators different writers use reads to the same bytes.
TEST(XFileParser, SeparatorVariantsGiveTheSameData) {
  // Each body holds three vertices and one triangle. They differ in doubled, mixed or absent
  // separators, line breaks, and integers written where floats are expected; the last has both
  // comment styles and only spaces between most numbers.
  const char* bodies[] = {
      "Mesh m { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }",
      "Mesh m { 3; 0.0;0.0;0.0;,1.0;0.0;0.0;,0.0;1.0;0.0;;\n 1;\n 3;0;1;2;;\n }",
      "Mesh m {3;0,0,0,1,0,0,0,1,0;1;3,0,1,2;}",
      "Mesh m {\n  3;\n  0.0; 0.0; 0.0;,\n  1.0; 0.0; 0.0;,\n  0.0; 1.0; 0.0;;\n  1;\n  3; 0, 1, 2;;\n}\n",
      "Mesh m { // comment\n 3; # another\n 0 0 0 1 0 0 0 1 0 1 3 0 1 2 }",
  };
  std::vector<uint8_t> first;
  for (const char* body : bodies) {
    Document doc = Parse(std::string("xof 0303txt 0032\n") + body);
    ASSERT_EQ(doc.objects.size(), 1u) << body;
    const DataObject& o = *doc.objects[0];
    // 60 bytes: the vertex count (4), three vertices of three floats (36), the face count (4),
    // then the face's own index count and its three indices (16).
    EXPECT_EQ(o.data.size(), 4u + 3 * 12 + 4 + 4 * 4) << body;
    // The first body's bytes become the reference for all the later ones.
    if (first.empty()) first = o.data;
    EXPECT_EQ(o.data, first) << body;
  }
  Document doc = Parse(std::string("xof 0303txt 0032\n") + bodies[0]);
  // Skipping the count (4) and the first vertex (12) lands on the second vertex.
  EXPECT_EQ(FloatsOf(*doc.objects[0], 4 + 12, 3), (std::vector<float>{1, 0, 0}));
  // Offset 56: past the vertices (40), the face count (44), the face's index count (48) and two
  // indices, which leaves the last index, 2.
  EXPECT_EQ(DWord(*doc.objects[0], 4 + 36 + 4 + 4 + 8), 2u);
}

TEST(XFileParser, FramesNestInFileOrderWithMatrixReferencesAndStrings) {
  Document doc = Parse(R"(xof 0302txt 0064
Header { 1; 0; 1; }
Material Red { 1.0; 0.0; 0.0; 1.0;; 8.0; 0.5; 0.5; 0.5;; 0.0; 0.0; 0.0;; TextureFilename { "red wood.bmp"; } }
Frame A {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1;; }
  Frame A1 { }
  { Red }
  Frame { }
}
Frame B { { Nowhere } }
)");
  // Header counts as an object too, so Red is at 1, A at 2 and B at 3.
  ASSERT_EQ(doc.objects.size(), 4u);
  EXPECT_EQ(doc.floatSize, 64u);
  EXPECT_EQ(doc.minor, 2u);
  const DataObject& a = *doc.objects[2];
  EXPECT_EQ(a.type->name, "Frame");
  EXPECT_EQ(a.name, "A");
  ASSERT_EQ(a.children.size(), 4u);
  const DataObject& m = *a.children[0].object;
  EXPECT_EQ(m.type->name, "FrameTransformMatrix");
  // The header says 64-bit floats, yet the sixteen matrix values are still stored as 4-byte
  // floats.
  ASSERT_EQ(m.data.size(), 64u);
  // Byte 48 is float 12, the start of the fourth row, which holds the translation.
  EXPECT_EQ(FloatsOf(m, 48, 4), (std::vector<float>{5, 6, 7, 1}));
  EXPECT_EQ(a.children[1].object->name, "A1");
  // A reference keeps its place among the nested objects, between A1 and the unnamed frame, and
  // points at the object the document owns rather than at a copy.
  ASSERT_TRUE(a.children[2].IsReference());
  EXPECT_EQ(a.children[2].refName, "Red");
  EXPECT_EQ(a.children[2].target, doc.objects[1].get());
  EXPECT_EQ(a.children[3].object->name, "");
  // An unresolved reference is not an error: the parse succeeds and the target stays null.
  EXPECT_EQ(doc.objects[3]->children[0].target, nullptr);  // a name nobody has

  const DataObject& tex = *doc.objects[1]->children[0].object;
  // A STRING member takes one pointer in the data, with the characters held elsewhere, so the size
  // doesn't depend on the text.
  ASSERT_EQ(tex.data.size(), sizeof(const char*));
  const char* s;
  std::memcpy(&s, tex.data.data(), sizeof s);
  EXPECT_STREQ(s, "red wood.bmp");

  size_t offset = 0, size = 0;
  ASSERT_TRUE(doc.objects[1]->FindMember("power", offset, size));
  // The four floats of the face colour come before it.
  EXPECT_EQ(offset, 16u);
  EXPECT_EQ(size, 4u);
}

// A template the file declares itself is read with its data; a member counted by an earlier one works.
TEST(XFileParser, DeclaredTemplatesAreReadWithTheirData) {
  Document doc = Parse(R"(xof 0303txt 0032
template Extra {
  <11111111-2222-3333-4444-555555555555>
  WORD n;
  array SWORD values[n];
  STRING label;
  array float grid[2][2];
  [ Frame <3D82AB46-62DA-11CF-AB39-0020AF71E433>, Mesh ]
}
Extra e { 3; -1, 2, -3; "x"; 1;2;3;4;; Frame { } }
)");
  ASSERT_EQ(doc.objects.size(), 1u);
  const DataObject& e = *doc.objects[0];
  EXPECT_EQ(FormatGuid(e.type->guid), "11111111-2222-3333-4444-555555555555");
  // Members are packed without padding: the WORD count (2), three SWORDs (6), the string pointer,
  // then the 2x2 floats (16).
  EXPECT_EQ(e.data.size(), 2u + 3 * 2 + sizeof(const char*) + 16);
  int16_t v;
  // The third value sits after the count and two SWORDs: 2 + 2 * 2 = 6.
  std::memcpy(&v, e.data.data() + 6, 2);
  EXPECT_EQ(v, -3);
  EXPECT_EQ(e.children.size(), 1u);
  EXPECT_TRUE(doc.templates.Find("Extra"));
}

TEST(XFileParser, LongNamesAreCut) {
  std::string name(300, 'n');
  Document doc = Parse("xof 0303txt 0032\nFrame " + name + " { }");
  ASSERT_EQ(doc.objects.size(), 1u);
  // An overlong name is shortened to 255 characters and the file still reads.
  EXPECT_EQ(doc.objects[0]->name, std::string(255, 'n'));
}

TEST(XFileParser, BrokenFilesGiveTheirErrors) {
  // One level over the limit, with every brace closed, so depth is the only thing wrong with the
  // text.
  std::string deep = "xof 0303txt 0032\n";
  for (int i = 0; i < kMaxNesting + 1; ++i) deep += "Frame {";
  for (int i = 0; i < kMaxNesting + 1; ++i) deep += "}";
  std::string deepTemplates = "xof 0303txt 0032\ntemplate T0 { <00000000-0000-0000-0000-000000000001> DWORD a; }\n";
  // Each template has the previous one as its member, so the chain from T0 has one more link than
  // kMaxTemplateDepth. They are declared innermost first because a member of an unknown type would
  // give NoTemplate instead.
  for (int i = 1; i <= kMaxTemplateDepth; ++i)
    deepTemplates += "template T" + std::to_string(i) + " { T" + std::to_string(i - 1) + " a; }\n";
  struct Case { const char* what; std::string text; Error error; };
  // Counts fail in two ways: one that is plausible but outruns the data (4 vertices, two given) is
  // a Parse error, while one that is negative, huge or too big for 32 bits is BadArraySize.
  const Case cases[] = {
      {"empty", "", Error::BadFileType},
      {"not xof", "xyz 0303txt 0032\nFrame {}", Error::BadFileType},
      {"version", "xof 0201txt 0032\n", Error::BadFileVersion},
      {"binary", "xof 0303bin 0032\n", Error::BadFileFormat},
      {"tzip", "xof 0303tzip0032\n", Error::BadFileFormat},
      {"bzip", "xof 0303bzip0032\n", Error::BadFileFormat},
      {"float size", "xof 0303txt 0016\n", Error::BadFloatSize},
      {"unterminated brace", "xof 0303txt 0032\nFrame A { Frame B { }", Error::Parse},
      {"unterminated string", "xof 0303txt 0032\nTextureFilename { \"abc; }", Error::Parse},
      {"unknown token", "xof 0303txt 0032\nFrame A { ! }", Error::Parse},
      {"unknown template", "xof 0303txt 0032\nWidget w { 1; }", Error::NoTemplate},
      {"unknown member type", "xof 0303txt 0032\ntemplate T { <00000000-0000-0000-0000-000000000001> Gadget g; }",
       Error::NoTemplate},
      {"malformed id", "xof 0303txt 0032\ntemplate T { <0000-zz> DWORD a; }", Error::Parse},
      {"count beyond the data", "xof 0303txt 0032\nMesh { 4; 0;0;0;, 1;0;0;; 0;; }", Error::Parse},
      {"huge count", "xof 0303txt 0032\nMesh { 4000000000; 0;0;0;; 0;; }", Error::BadArraySize},
      {"negative count", "xof 0303txt 0032\nMesh { -3; 0;0;0;; 0;; }", Error::BadArraySize},
      {"count too large for the type", "xof 0303txt 0032\nMesh { 99999999999; }", Error::BadArraySize},
      {"float beyond its range", "xof 0303txt 0032\nVector { 1e300; 2; 3; }", Error::Parse},
      {"letters in a number", "xof 0303txt 0032\nVector { 1.0x; 2; 3; }", Error::Parse},
      {"integer expected", "xof 0303txt 0032\nMeshFace { 1.5; 0; }", Error::Parse},
      {"data ends early", "xof 0303txt 0032\nVector { 1; 2; }", Error::Parse},
      {"nesting too deep", deep, Error::TooDeep},
      {"templates nested too deeply", deepTemplates, Error::TooDeep},
      {"array size no member", "xof 0303txt 0032\ntemplate T { <00000000-0000-0000-0000-000000000001> array DWORD a[n]; }",
       Error::Parse},
  };
  for (const Case& c : cases) {
    ParseResult r;
    Document doc = Parse(c.text, &r);
    EXPECT_EQ(r.error, c.error) << c.what << ": " << r.message;
    EXPECT_FALSE(r.message.empty()) << c.what;
    // A failed parse must leave no partly read objects behind.
    EXPECT_TRUE(doc.objects.empty()) << c.what;
  }
  ParseResult r;
  Parse("xof 0303bin 0032\n", &r);
  // The message for a binary file has to mention the text format.
  EXPECT_NE(r.message.find("text"), std::string::npos) << r.message;
}

// Truncated and byte-flipped copies of valid files either read or fail cleanly (ASan/UBSan watch).
TEST(XFileParser, DamagedCopiesNeverCrash) {
  const std::string files[] = {
      R"(xof 0303txt 0032
template Extra { <11111111-2222-3333-4444-555555555555> WORD n; array DWORD v[n]; STRING s; [...] }
Material M { 1;1;1;1;; 5; 0;0;0;; 0;0;0;; TextureFilename { "t.bmp"; } }
Frame Root {
  FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
  Frame Child {
    Mesh Quad {
      4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;
      1; 4;0,1,2,3;;
      MeshNormals { 1; 0;0;1;; 1; 4;0,0,0,0;; }
      MeshTextureCoords { 4; 0;0;, 1;0;, 1;1;, 0;1;; }
      MeshMaterialList { 1; 1; 0;; { M } }
      Extra { 2; 7, 8; "x"; }
    }
  }
}
)",
      R"(xof 0302txt 0064
AnimationSet Walk { Animation { AnimationKey { 0; 2; 0; 4; 1,0,0,0;;, 10; 4; 0,1,0,0;;; } { Bone } } }
Frame Bone { }
)",
  };
  // A fixed seed repeats the same damage on every run, so a failure can be reproduced.
  std::mt19937 rng(20261212);
  int parsed = 0, failed = 0;
  for (const std::string& file : files) {
    // Starts with empty input. The rest of the file still follows the cut in memory, so the parser
    // has only the length to tell it where to stop.
    for (size_t cut = 0; cut < file.size(); cut += 3) {
      Document doc;
      ParseResult r = ParseDocument(file.data(), cut, StandardTemplates(), doc);
      (r.ok() ? parsed : failed)++;
    }
    for (int round = 0; round < 1500; ++round) {
      std::string copy = file;
      int flips = 1 + static_cast<int>(rng() % 4);
      for (int k = 0; k < flips; ++k) {
        size_t at = rng() % copy.size();
        // About one change in three writes a character that matters to the syntax, which reaches
        // deeper into the parser than random bytes; the others can be any byte value, zero
        // included.
        copy[at] = static_cast<char>(rng() % 3 == 0 ? "{};,\"<>-9"[rng() % 9] : rng() % 256);
      }
      Document doc;
      ParseResult r = ParseDocument(copy.data(), copy.size(), StandardTemplates(), doc);
      if (r.ok()) ++parsed;
      else {
        ++failed;
        EXPECT_FALSE(r.message.empty());
        EXPECT_TRUE(doc.objects.empty());
      }
    }
  }
  // Both outcomes must occur, otherwise the damage was too heavy or too light to test anything.
  EXPECT_GT(failed, 0);
  EXPECT_GT(parsed, 0);
}

TEST(XFileParser, TemplatesAloneAndWithoutHeader) {
  TemplateSet set;
  const char text[] = "template Pair { <00000000-0000-0000-0000-0000000000AA> DWORD a; DWORD b; }";
  // The size leaves out the literal's terminating zero.
  ASSERT_TRUE(ParseTemplates(text, sizeof text - 1, set).ok());
  ASSERT_TRUE(set.Find("Pair"));
  Guid g;
  ASSERT_TRUE(ParseGuid("00000000-0000-0000-0000-0000000000AA", g));
  // Lookup by id and by name must give the same template.
  EXPECT_EQ(set.FindByGuid(g), set.Find("Pair"));
  // A broken block registers nothing.
  const char broken[] = "template Q { <00000000-0000-0000-0000-0000000000AB> DWORD a; } template R {";
  EXPECT_FALSE(ParseTemplates(broken, sizeof broken - 1, set).ok());
  // Q is complete before R breaks off, but registration is all or nothing for the whole text.
  EXPECT_FALSE(set.Find("Q"));
}

}  // namespace korvane::d3dx9::xfile
