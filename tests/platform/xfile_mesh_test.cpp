// .x meshes: triangles, vertex splitting, subsets and materials, joined files, writing and reading back.
#include "platform/d3dx9/xmesh_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

namespace korvane::d3dx9::xfile {

namespace {

const char kHeader[] = "xof 0303txt 0032\n";

// Two unit quads side by side, sharing the edge x = 1 (positions 1 and 4): one normal per face
// (+z for the left, +x for the right) or one per position.
std::string TwoQuads(bool normalPerFace) {
  // Both variants share positions and faces and differ only in MeshNormals. In the first, the
  // faces index two normals; in the second, each corner's normal index equals its position index,
  // so no position needs splitting.
  std::string s = kHeader;
  s += "Mesh Quads {\n 6; 0;0;0;, 1;0;0;, 2;0;0;, 0;1;0;, 1;1;0;, 2;1;0;;\n 2; 4;0,3,4,1;, 4;1,4,5,2;;\n";
  if (normalPerFace)
    s += " MeshNormals { 2; 0;0;1;, 1;0;0;; 2; 4;0,0,0,0;, 4;1,1,1,1;; }\n";
  else
    s += " MeshNormals { 6; 0;0;1;, 0;0;1;, 0;0;1;, 0;0;1;, 0;0;1;, 0;0;1;; 2; 4;0,3,4,1;, 4;1,4,5,2;; }\n";
  s += "}\n";
  return s;
}

// Runs the two stages a test needs, parsing and building, and passes on the reason from whichever
// fails. The parsed document is gone when this returns, so the mesh must hold its own copies of
// what it needs.
bool Build(const std::string& text, BuiltMesh& mesh, std::string& error) {
  Document doc;
  ParseResult r = ParseDocument(text.data(), text.size(), StandardTemplates(), doc);
  if (!r.ok()) {
    error = r.message;
    return false;
  }
  return BuildFileMesh(doc, mesh, error);
}

BuiltMesh Build(const std::string& text) {
  BuiltMesh mesh;
  std::string error;
  EXPECT_TRUE(Build(text, mesh, error)) << error;
  return mesh;
}

// Views one vertex as floats. The position takes elements 0 to 2; what follows depends on the
// vertex format: in these tests a normal at 3 to 5, or a packed colour at 3 with texture
// coordinates at 4 and 5.
const float* MeshVertex(const BuiltMesh& m, uint32_t v) {
  return reinterpret_cast<const float*>(&m.vertices[size_t(v) * m.Stride()]);
}

}  // namespace

TEST(XFileMesh, QuadsBecomeTrianglesAndSplitByNormals) {
  BuiltMesh perFace = Build(TwoQuads(true));
  EXPECT_EQ(perFace.fvf, kFvfXYZ | kFvfNormal);
  EXPECT_EQ(perFace.FaceCount(), 4u);
  ASSERT_EQ(perFace.vertexCount, 8u);  // the two shared positions carry two normals each
  // Every corner of a triangle has its face's normal, and positions are kept.
  for (uint32_t f = 0; f < 4; ++f) {
    // Faces 0 and 1 come from the left quad, whose normal is +z, so its x is 0; faces 2 and 3 come
    // from the right one with normal +x.
    float expectX = f < 2 ? 0.0f : 1.0f;
    for (int k = 0; k < 3; ++k) {
      const float* v = MeshVertex(perFace, perFace.indices[f * 3 + k]);
      EXPECT_EQ(v[3], expectX) << "face " << f;
      EXPECT_LE(v[0], f < 2 ? 1.0f : 2.0f);
      EXPECT_GE(v[0], f < 2 ? 0.0f : 1.0f);
    }
  }
  // The shared edge still joins the quads: the faces along it are neighbours.
  int acrossQuads = 0;
  for (uint32_t f = 0; f < 4; ++f)
    for (int e = 0; e < 3; ++e) {
      uint32_t n = perFace.adjacency[f * 3 + e];
      // Counts neighbours that lie in the other quad. The edge from position 1 to 4 belongs to
      // triangles 1 and 2, and each lists the other, giving 2. Since the vertices there were
      // split, neighbours must be found by position and not by vertex index.
      if (n != 0xFFFFFFFFu && (n < 2) != (f < 2)) ++acrossQuads;
    }
  EXPECT_EQ(acrossQuads, 2);

  BuiltMesh perPosition = Build(TwoQuads(false));
  EXPECT_EQ(perPosition.vertexCount, 6u);
  EXPECT_EQ(perPosition.FaceCount(), 4u);
  EXPECT_EQ(perPosition.indices, (std::vector<uint32_t>{0, 3, 4, 0, 4, 1, 1, 4, 5, 1, 5, 2}));
}

// The adjacency lists three neighbours per triangle, for the edges from corner 0 to 1, 1 to 2 and
// 2 to 0. Triangle 1 is 0, 2, 3: it meets triangle 0 along 0-2, has nothing along 2-3, and meets
// triangle 2 along 3-0, which gives 0, none, 2.
TEST(XFileMesh, PentagonIsAFanOfThree) {
  BuiltMesh m = Build(std::string(kHeader) + "Mesh { 5; 0;0;0;, 1;0;0;, 2;1;0;, 1;2;0;, 0;1;0;; 1; 5;0,1,2,3,4;; }");
  EXPECT_EQ(m.fvf, kFvfXYZ);
  EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
  EXPECT_EQ(m.attributes, (std::vector<uint32_t>{0, 0, 0}));
  EXPECT_TRUE(m.materials.empty());
  // Inner edges join the fan's triangles, outer ones have no neighbour.
  EXPECT_EQ(m.adjacency, (std::vector<uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu, 1, 0, 0xFFFFFFFFu, 2, 1, 0xFFFFFFFFu,
                                                0xFFFFFFFFu}));
}

TEST(XFileMesh, MaterialsMakeSubsetsWithTextureNames) {
  std::string text = std::string(kHeader) + R"(
Material Stone { 0.5; 0.5; 0.5; 1.0;; 4.0; 0.1; 0.2; 0.3;; 0.0; 0.0; 0.0;; TextureFilename { "stone.jpg"; } }
Mesh {
  6; 0;0;0;, 1;0;0;, 2;0;0;, 0;1;0;, 1;1;0;, 2;1;0;;
  2; 4;0,3,4,1;, 4;1,4,5,2;;
  MeshMaterialList {
    2; 2; 1, 0;;
    { Stone }
    Material { 1.0; 0.0; 0.0; 0.5;; 2.0; 0;0;0;; 0;0;0;; }
  }
  MeshTextureCoords { 6; 0;0;, 1;0;, 2;0;, 0;1;, 1;1;, 2;1;; }
  MeshVertexColors { 2; 0; 1;0;0;1;;, 5; 0;0;1;0.5;;; }
}
)";
  BuiltMesh m = Build(text);
  EXPECT_EQ(m.fvf, kFvfXYZ | kFvfDiffuse | kFvfTex1);
  EXPECT_EQ(m.attributes, (std::vector<uint32_t>{1, 1, 0, 0}));
  ASSERT_EQ(m.materials.size(), 2u);
  EXPECT_EQ(m.materials[0].texture, "stone.jpg");
  EXPECT_EQ(m.materials[0].power, 4.0f);
  EXPECT_EQ(m.materials[0].specular[2], 0.3f);
  EXPECT_EQ(m.materials[1].texture, "");
  EXPECT_EQ(m.materials[1].diffuse[3], 0.5f);
  uint32_t colour;
  std::memcpy(&colour, MeshVertex(m, 0) + 3, 4);
  EXPECT_EQ(colour, 0xFFFF0000u);
  std::memcpy(&colour, MeshVertex(m, 5) + 3, 4);
  // Alpha, red, green, blue from the top byte down: an alpha of 0.5 gives 127.5 of 255 and is
  // rounded up to 0x80.
  EXPECT_EQ(colour, 0x800000FFu);
  std::memcpy(&colour, MeshVertex(m, 2) + 3, 4);
  EXPECT_EQ(colour, 0xFFFFFFFFu);  // no colour given
  EXPECT_EQ(MeshVertex(m, 4)[4], 1.0f);
  EXPECT_EQ(MeshVertex(m, 4)[5], 1.0f);

  // A list of one index applies to every face.
  BuiltMesh one = Build(std::string(kHeader) +
                        "Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,2,3;;"
                        " MeshMaterialList { 2; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }"
                        " Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; } } }");
  // Index 1 is given once for two faces and must be repeated; leaving the second face at 0 would
  // pick the wrong material.
  EXPECT_EQ(one.attributes, (std::vector<uint32_t>{1, 1}));
}

// Meshes inside frames are moved by the frames' matrices and joined, materials appended.
TEST(XFileMesh, WholeFileJoinsMeshesUnderFrames) {
  BuiltMesh m = Build(std::string(kHeader) + R"(
Frame Outer {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
  Frame Inner {
    FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,5,0,1;; }
    Mesh A { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;
      MeshMaterialList { 1; 1; 0;; Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "a.bmp"; } } } }
  }
}
Mesh B { 3; 0;0;1;, 1;0;1;, 0;1;1;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; } }
)");
  // Only B has normals, but the joined mesh has one vertex format, so A's vertices carry room for
  // them as well.
  EXPECT_EQ(m.fvf, kFvfXYZ | kFvfNormal);
  EXPECT_EQ(m.vertexCount, 6u);
  EXPECT_EQ(m.FaceCount(), 2u);
  // A's vertex (1,0,0): scaled by 2, moved up 5 in Inner, then 10 along x in Outer.
  EXPECT_EQ(MeshVertex(m, 1)[0], 12.0f);
  EXPECT_EQ(MeshVertex(m, 1)[1], 5.0f);
  // B's vertices follow A's three, so vertex 4 is B's second one, (1,0,1). B stands outside the
  // frames and is not moved.
  EXPECT_EQ(MeshVertex(m, 4)[0], 1.0f);
  EXPECT_EQ(MeshVertex(m, 4)[5], 1.0f);
  EXPECT_EQ(m.indices[3], 3u);
  ASSERT_EQ(m.materials.size(), 2u);  // B had none and takes a default one
  EXPECT_EQ(m.materials[0].texture, "a.bmp");
  EXPECT_EQ(m.attributes, (std::vector<uint32_t>{0, 1}));
}

TEST(XFileMesh, WrittenTextReadsBackToTheSameMesh) {
  std::string text = std::string(kHeader) + R"(
Mesh {
  6; 0;0;0;, 1;0;0;, 2;0;0;, 0;1;0;, 1;1;0;, 2;1;0.333333;;
  2; 4;0,3,4,1;, 4;1,4,5,2;;
  MeshNormals { 2; 0;0;1;, 0.6;0;0.8;; 2; 4;0,0,0,0;, 4;1,1,1,1;; }
  MeshTextureCoords { 6; 0;0;, 0.5;0;, 1;0;, 0;1;, 0.5;1;, 1;1;; }
  MeshVertexColors { 1; 3; 0.2;0.4;0.6;0.8;;; }
  MeshMaterialList { 2; 2; 0, 1;;
    Material { 0.9;0.8;0.7;1;; 12.5; 0.1;0.1;0.1;; 0;0;0.25;; TextureFilename { "board.bmp"; } }
    Material { 1;1;1;0.5;; 0; 0;0;0;; 0;0;0;; } }
}
)";
  BuiltMesh first = Build(text);
  ASSERT_EQ(first.materials.size(), 2u);
  EXPECT_EQ(first.materials[0].texture, "board.bmp");
  first.materials[0].texture = "board \"light\".bmp";  // given by a program; a .x string cannot hold a quote
  // Values such as 0.333333 and 0.6 have no exact binary form, and the vertices are compared for
  // equality below, so the written text needs enough digits to give back the same floats.
  std::string written = WriteMeshText(first);
  BuiltMesh again = Build(written);
  EXPECT_EQ(again.fvf, first.fvf);
  EXPECT_EQ(again.vertexCount, first.vertexCount);
  EXPECT_EQ(again.vertices, first.vertices);
  EXPECT_EQ(again.indices, first.indices);
  EXPECT_EQ(again.attributes, first.attributes);
  EXPECT_EQ(again.adjacency, first.adjacency);
  ASSERT_EQ(again.materials.size(), 2u);
  EXPECT_EQ(again.materials[0].power, 12.5f);
  EXPECT_EQ(again.materials[0].emissive[2], 0.25f);
  // The double quotes come back as single ones, which keeps the written string closed in the right
  // place.
  EXPECT_EQ(again.materials[0].texture, "board 'light'.bmp");
  EXPECT_EQ(again.materials[1].diffuse[3], 0.5f);
  // Written again, the text is stable.
  EXPECT_EQ(WriteMeshText(again), written);

  BuiltMesh bare = Build(std::string(kHeader) + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }");
  BuiltMesh bareAgain = Build(WriteMeshText(bare));
  EXPECT_EQ(bareAgain.vertices, bare.vertices);
  EXPECT_TRUE(bareAgain.materials.empty());
}

TEST(XFileMesh, BrokenMeshesGiveReasons) {
  // A sound triangle to which several cases add one faulty part, so the fault named is the only
  // one in the text.
  const std::string tri = "3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;";
  struct Case { const char* what; std::string body; const char* reason; };
  // Each reason is a fragment of the message, not the whole of it. The last case defines Mesh
  // itself under the standard id with a single DWORD: the object counts as a mesh by its id, but
  // its data does not have a mesh's shape.
  const Case cases[] = {
      {"no mesh", "Frame { }", "no mesh"},
      {"face index outside", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }", "uses vertex 3"},
      {"two-corner face", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 2;0,1;; }", "fewer than three"},
      {"material index outside", "Mesh { " + tri + " MeshMaterialList { 1; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }",
       "material index 1"},
      {"materials missing", "Mesh { " + tri + " MeshMaterialList { 2; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }",
       "names 2 materials"},
      {"normal faces differ", "Mesh { " + tri + " MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; } }", "MeshNormals has 2"},
      {"normal index outside", "Mesh { " + tri + " MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; } }", "normal index 1"},
      {"corner counts differ", "Mesh { " + tri + " MeshNormals { 1; 0;0;1;; 1; 4;0,0,0,0;; } }", "corner count"},
      {"few texture coordinates", "Mesh { " + tri + " MeshTextureCoords { 2; 0;0;, 1;1;; } }", "2 texture coordinates"},
      {"colour index outside", "Mesh { " + tri + " MeshVertexColors { 1; 7; 1;1;1;1;;; } }", "vertex 7"},
      {"own template under the mesh id",
       "template Mesh { <3D82AB44-62DA-11CF-AB39-0020AF71E433> DWORD n; }\nMesh { 5; }", "malformed Mesh"},
  };
  for (const Case& c : cases) {
    BuiltMesh m;
    std::string error;
    EXPECT_FALSE(Build(kHeader + c.body, m, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

// Damaged copies of a mesh file either build or fail with a reason (ASan/UBSan watch the reads).
TEST(XFileMesh, DamagedMeshFilesNeverCrash) {
  const std::string file = std::string(kHeader) + R"(
Material Red { 1;0;0;1;; 5; 0;0;0;; 0;0;0;; TextureFilename { "red.bmp"; } }
Frame F { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
Mesh {
  5; 0;0;0;, 1;0;0;, 2;1;0;, 1;2;0;, 0;1;0;;
  2; 5;0,1,2,3,4;, 3;0,2,4;;
  MeshNormals { 2; 0;0;1;, 0;0;-1;; 2; 5;0,0,0,0,0;, 3;1,1,1;; }
  MeshTextureCoords { 5; 0;0;, 1;0;, 1;1;, 0;1;, 0.5;0.5;; }
  MeshVertexColors { 2; 0; 1;0;0;1;;, 4; 0;1;0;1;;; }
  MeshMaterialList { 2; 2; 0, 1;; { Red } Material { 0;0;1;1;; 1; 0;0;0;; 0;0;0;; } }
} }
)";
  // A fixed seed makes the same copies on each run, so a failure can be repeated.
  std::mt19937 rng(1412);
  int built = 0, failed = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string copy = file;
    // Every fourth round cuts the file short, possibly to nothing.
    if (round % 4 == 0) {
      copy.resize(rng() % copy.size());
    } else {
      // One to three bytes change. Characters from the format's own alphabet tend to damage
      // counts, indices and nesting; when the round divides by three, any byte value may appear
      // instead. The 15 leaves out the literal's terminator.
      for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k)
        copy[rng() % copy.size()] = round % 3 ? "0123456789-;,{}"[rng() % 15] : static_cast<char>(rng() % 256);
    }
    BuiltMesh m;
    std::string error;
    if (Build(copy, m, error)) {
      ++built;
      // A build that succeeds must still be consistent: damage may change the mesh but not leave
      // an index outside its arrays. Without materials, subset 0 is the only one allowed, hence
      // the minimum of 1.
      for (uint32_t i : m.indices) ASSERT_LT(i, m.vertexCount);
      for (uint32_t a : m.attributes) ASSERT_LT(a, std::max<size_t>(m.materials.size(), 1));
      ASSERT_EQ(m.vertices.size(), size_t(m.vertexCount) * m.Stride());
    } else {
      ++failed;
      EXPECT_FALSE(error.empty());
    }
  }
  // If one outcome never came up, the checks in its branch would not have run at all.
  EXPECT_GT(built, 0);
  EXPECT_GT(failed, 0);
}

}  // namespace korvane::d3dx9::xfile
