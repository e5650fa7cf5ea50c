// Between the Direct3D 8 objects and the Direct3D 9 ones they translate onto: for D3DX 8 (which
// runs D3DX 9's loaders and meshes on the device underneath and hands the results back as
// Direct3D 8 objects) and for tests that read pixels or logs through the Direct3D 9 device.
// Every object given here must come from this library.
#pragma once

#include "platform/d3d8/d3d8.h"

namespace korvane::d3d8 {

// The Direct3D 9 object under a Direct3D 8 one (no new reference), or null for null.
d3d9::IDirect3DDevice9* Inner(IDirect3DDevice8* device);
d3d9::IDirect3DBaseTexture9* Inner(IDirect3DBaseTexture8* texture);
d3d9::IDirect3DTexture9* Inner(IDirect3DTexture8* texture);
d3d9::IDirect3DCubeTexture9* Inner(IDirect3DCubeTexture8* texture);
d3d9::IDirect3DSurface9* Inner(IDirect3DSurface8* surface);
d3d9::IDirect3DVertexBuffer9* Inner(IDirect3DVertexBuffer8* buffer);
d3d9::IDirect3DIndexBuffer9* Inner(IDirect3DIndexBuffer8* buffer);

// Direct3D 8 objects over Direct3D 9 ones made on Inner(device). Each takes over the reference
// it is given (null gives null).
IDirect3DTexture8* Wrap(IDirect3DDevice8* device, d3d9::IDirect3DTexture9* texture);
IDirect3DCubeTexture8* Wrap(IDirect3DDevice8* device, d3d9::IDirect3DCubeTexture9* texture);
IDirect3DVertexBuffer8* Wrap(IDirect3DDevice8* device, d3d9::IDirect3DVertexBuffer9* buffer);
IDirect3DIndexBuffer8* Wrap(IDirect3DDevice8* device, d3d9::IDirect3DIndexBuffer9* buffer);

// Work done on the device underneath that bound other indices (a D3DX mesh's DrawSubset): the
// base vertex index goes back to 0, as SetIndices(buffer, 0) would have set it.
void IndicesReplaced(IDirect3DDevice8* device);

// The state-block tokens alive on the device (for tests).
UINT LiveStateBlockTokens(IDirect3DDevice8* device);

}  // namespace korvane::d3d8
