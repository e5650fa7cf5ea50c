// Turning parsed .x Mesh objects into triangle lists and back into .x text, on plain arrays:
// the D3DX loader and writer (xmesh_load.cpp) copy these into and out of ID3DXMesh.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx9/xfile_parser.h"

namespace korvane::d3dx9::xfile {

// Vertex components a built mesh can have, with Direct3D's FVF bits; the vertex holds them in
// this order: position, normal, diffuse colour, one 2D texture coordinate.
constexpr uint32_t kFvfXYZ = 0x002, kFvfNormal = 0x010, kFvfDiffuse = 0x040, kFvfTex1 = 0x100;

uint32_t FvfStride(uint32_t fvf);

struct MeshMaterial {
  float diffuse[4] = {1, 1, 1, 1};  // the file's face colour, alpha included
  float power = 0;
  float specular[3] = {0, 0, 0};
  float emissive[3] = {0, 0, 0};
  std::string texture;  // empty for none
};

struct BuiltMesh {
  uint32_t fvf = kFvfXYZ;
  uint32_t vertexCount = 0;
  std::vector<uint8_t> vertices;      // FvfStride(fvf) bytes per vertex
  std::vector<uint32_t> indices;      // three per triangle
  std::vector<uint32_t> attributes;   // subset (material index) per triangle
  std::vector<uint32_t> adjacency;    // three per triangle: the neighbour across each edge, or 0xFFFFFFFF
  std::vector<MeshMaterial> materials;
  std::vector<uint32_t> sourcePoint;  // the file position each vertex stands at (skin weights use it)

  uint32_t FaceCount() const { return static_cast<uint32_t>(attributes.size()); }
  uint32_t Stride() const { return FvfStride(fvf); }
};

// One Mesh object: faces of more than three corners become fans, a position is split into several
// vertices where its corners have different normals, subsets follow the MeshMaterialList (a list of
// one index covers every face). False with a reason when the data does not make a mesh.
bool BuildMesh(const DataObject& mesh, BuiltMesh& out, std::string& error);

// Every Mesh of a file joined into one, each moved by the FrameTransformMatrix of the frames
// around it (what loading a whole file as one mesh gives). False when there is no mesh.
bool BuildFileMesh(const Document& doc, BuiltMesh& out, std::string& error);

// The mesh as a text .x file that BuildFileMesh reads back to the same vertices, faces, subsets
// and materials.
std::string WriteMeshText(const BuiltMesh& mesh);

// The adjacency of a triangle list: faces that share an edge of the same points, pointOf[v]
// naming the point vertex v stands at (vertices at one position count as one point).
std::vector<uint32_t> TriangleAdjacency(const std::vector<uint32_t>& indices, const std::vector<uint32_t>& pointOf);

}  // namespace korvane::d3dx9::xfile
