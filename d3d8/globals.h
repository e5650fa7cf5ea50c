// State and small helpers that every unit of the older build shares: its key table, the camera's
// box, the last kept Direct3D result, the object kinds, and the helpers this build adds to the
// shared geometry (engine/geometry.h).
#pragma once

#include <cstdint>

#include "engine/geometry.h"
#include "platform/d3d8/d3d8types.h"

namespace korvane::d3d8 {

using engine::TBoundingBox;
using engine::TFloatRect;
using engine::TVertexNormalTex;

// Object kinds: each names a class and its list for deletion, ray hits and the pick mask
// (bit 1 << kind). Kind 12 has no list.
constexpr uint8_t KindObject = 0, KindSprite = 1, KindImage = 2, KindText3D = 3,
                  KindTextureFont = 4, KindMD2Object = 5, KindMD2File = 6, KindTerrain = 7,
                  KindSimpleObject = 8, KindParticleSystem = 9, KindImageArray = 10,
                  KindTexture = 11, KindNoList = 12, KindXFile = 13, KindBackground = 14,
                  KindSound = 15, KindSky = 16;
constexpr int KindCount = 17;

// Keys held, 1 while down, written by the main window's key handler: 0 to 5 the camera's move
// commands 1 to 6, 6 and 7 its turns, 8 (Shift) mouse-look.
constexpr int KeyCount = 9;
extern uint8_t KeyStates[KeyCount];

// The box the camera stays in; the engine's construction resets it.
extern TBoundingBox WorldBounds;

// The result of the last Direct3D call whose result the engine or an object keeps (device
// creation, multisample tests ...); each user tests it right after its own call.
extern HRESULT LastResult;

// True when (X, Z) lies within the rectangle's x and z extent, bounds included.
bool PointInFloatRect(float X, float Z, const TFloatRect& Rect);
// Fills Vertex with the position, the normal and the two texture coordinates.
void MakeVertexNormalTexV(const D3DVECTOR& Position, const D3DVECTOR& Normal,
                          TVertexNormalTex& Vertex, float Tu, float Tv);
// Diffuse, ambient and specular (r, g, b, a), no emission, specular power 40.
D3DMATERIAL8 MaterialRGBA(float R, float G, float B, float A);

}  // namespace korvane::d3d8
