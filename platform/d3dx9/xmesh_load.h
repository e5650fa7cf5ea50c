// Loading a mesh from a text .x file (a whole file, memory, or one Mesh object of the file
// parser) and saving one as text.
//
// A loaded mesh has the vertex format the file gives (XYZ, NORMAL when it has MeshNormals,
// DIFFUSE with MeshVertexColors, TEX1 with MeshTextureCoords), 32-bit indices only when it has
// more than 65,535 vertices, one subset per material in file face order (no attribute table),
// adjacency by shared positions, and a D3DXMATERIAL buffer (texture names inside the buffer)
// with the material count, or a null buffer and count 0 when the file has no material list.
// A whole file joins all its meshes, each moved by the frame matrices around it.
#pragma once

#include "platform/d3dx9/d3dx9mesh.h"
#include "platform/d3dx9/dxfile.h"

namespace korvane::d3dx9 {

constexpr DWORD D3DXF_FILEFORMAT_BINARY = 0, D3DXF_FILEFORMAT_TEXT = 1, D3DXF_FILEFORMAT_COMPRESSED = 2;

// Failures: the parser's DXFILEERR_* codes for files that do not read, D3DXERR_INVALIDDATA for
// data that does not make a mesh (indices out of range, counts that disagree),
// D3DXERR_LOADEDMESHHASNODATA for a file without a mesh; XFileLastError() says why.
// effectInstances is always answered with null. The mesh built from a whole file (or memory) is
// kept for the process by the file's bytes (kept and compared in full, 64 MB at most): the same
// bytes again skip the parse, with the same outcome.
HRESULT D3DXLoadMeshFromX(const char* fileName, DWORD options, IDirect3DDevice9* device, ID3DXBuffer** adjacency,
                          ID3DXBuffer** materials, ID3DXBuffer** effectInstances, DWORD* numMaterials,
                          ID3DXMesh** mesh);
HRESULT D3DXLoadMeshFromXInMemory(const void* memory, DWORD size, DWORD options, IDirect3DDevice9* device,
                                  ID3DXBuffer** adjacency, ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                                  DWORD* numMaterials, ID3DXMesh** mesh);
// Drops the meshes kept by their files' bytes (for benchmarks that time the parse itself).
void ForgetLoadedMeshes();
// One Mesh data object of an enumeration of DirectXFileCreate's parser.
HRESULT D3DXLoadMeshFromXof(IDirectXFileData* meshData, DWORD options, IDirect3DDevice9* device,
                            ID3DXBuffer** adjacency, ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                            DWORD* numMaterials, ID3DXMesh** mesh);

// Writes the mesh as a text .x file whatever `format` asks for (binary and compressed files are
// not read back by this program either). Positions, normals, diffuse colours and the first
// texture coordinate are written when the mesh has them; the adjacency is not needed (reading
// recomputes it) and effect instances are not written.
HRESULT D3DXSaveMeshToX(const char* fileName, ID3DXMesh* mesh, const DWORD* adjacency, const D3DXMATERIAL* materials,
                        const void* effectInstances, DWORD numMaterials, DWORD format);

inline HRESULT D3DXLoadMeshFromXA(const char* fileName, DWORD options, IDirect3DDevice9* device,
                                  ID3DXBuffer** adjacency, ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                                  DWORD* numMaterials, ID3DXMesh** mesh) {
  return D3DXLoadMeshFromX(fileName, options, device, adjacency, materials, effectInstances, numMaterials, mesh);
}
inline HRESULT D3DXSaveMeshToXA(const char* fileName, ID3DXMesh* mesh, const DWORD* adjacency,
                                const D3DXMATERIAL* materials, const void* effectInstances, DWORD numMaterials,
                                DWORD format) {
  return D3DXSaveMeshToX(fileName, mesh, adjacency, materials, effectInstances, numMaterials, format);
}

}  // namespace korvane::d3dx9
