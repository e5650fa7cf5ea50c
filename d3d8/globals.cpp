/*
 * Holds the shared key table, camera box and last Direct3D result, beside small helpers without
 * state of their own that test a point or fill a vertex or material.
 */
#include "d3d8/globals.h"

namespace korvane::d3d8 {

uint8_t KeyStates[KeyCount] = {};
TBoundingBox WorldBounds;
HRESULT LastResult = D3D_OK;

bool PointInFloatRect(float X, float Z, const TFloatRect& Rect) {
  // The rectangle is stored max x, min x, max z, min z.
  return X >= Rect.Left && X <= Rect.Right && Z >= Rect.Top && Z <= Rect.Bottom;
}

// The normal is copied as given, not normalised; its length is up to the caller.
void MakeVertexNormalTexV(const D3DVECTOR& Position, const D3DVECTOR& Normal,
                          TVertexNormalTex& Vertex, float Tu, float Tv) {
  Vertex.X = Position.x;
  Vertex.Y = Position.y;
  Vertex.Z = Position.z;
  Vertex.Normal = Normal;
  Vertex.Tu = Tu;
  Vertex.Tv = Tv;
}

D3DMATERIAL8 MaterialRGBA(float R, float G, float B, float A) {
  D3DMATERIAL8 m{};
  m.Diffuse = m.Ambient = m.Specular = D3DCOLORVALUE{R, G, B, A};
  m.Emissive = D3DCOLORVALUE{0, 0, 0, 0};
  m.Power = 40.0f;
  return m;
}

}  // namespace korvane::d3d8
