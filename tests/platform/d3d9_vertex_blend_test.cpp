// Vertex blending on the CPU: weights with implicit or UBYTE4 indices, the last weight filling
// up to one, 0WEIGHTS and DISABLE, and draws that read beyond their buffer refused.
#include <cstring>

#include "platform/d3d9/device.h"
#include "platform/d3d9/null_gtest.h"
#include "platform/d3d9/vertex_blend.h"

namespace korvane::d3d9 {
namespace {

// Draws one triangle through the device's CPU blending and checks where its first vertex lands,
// then checks that an indexed draw running past its vertex buffer fails. Each palette matrix moves
// along an axis of its own, so the landed position tells which matrices took part and with what
// weight. The blend states and format must be set before a draw, and the blended vertices are read
// back straight after it. The offset sits in the fourth row, as row vectors need.
D3DMATRIX Translation(float x, float y, float z) {
  D3DMATRIX m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
  m._41 = x;
  m._42 = y;
  m._43 = z;
  return m;
}

// Laid out as the format reads it: position, one float weight, and the last beta taken as four
// index bytes.
struct BlendVertex {
  float x, y, z;
  float weight;
  BYTE index[4];
};

using VertexBlendTest = NullDeviceTest;

TEST_F(VertexBlendTest, BlendsByStateAndPalette) {
  const D3DMATRIX m0 = Translation(10, 0, 0), m1 = Translation(0, 20, 0), m5 = Translation(0, 0, 40);
  device->SetTransform(D3DTS_WORLDMATRIX(0), &m0);
  device->SetTransform(D3DTS_WORLDMATRIX(1), &m1);
  device->SetTransform(D3DTS_WORLDMATRIX(5), &m5);
  const BlendVertex tri[3] = {{0, 0, 0, 0.25f, {5, 1, 0, 0}}, {1, 0, 0, 1.0f, {1, 0, 0, 0}}, {0, 1, 0, 0, {0, 5, 0, 0}}};
  struct Case {
    const char* what;
    DWORD fvf, blend, indexed;
    float first[3];  // where vertex 0 lands
  };
  // Vertex 0 sits at the origin, so it lands on the weighted sum of offsets: indexed, 0.75 * 20 =
  // 15 in y and 0.25 * 40 = 10 in z.
  const Case cases[] = {
      // 0.25 of matrix 5 and 0.75 of matrix 1.
      {"indexed, one weight", D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4, D3DVBF_1WEIGHTS, TRUE, {0, 15, 10}},
      // Without indices the matrices are 0 and 1.
      {"plain, one weight", D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4, D3DVBF_1WEIGHTS, FALSE, {2.5f, 15, 0}},
      {"indexed, 0WEIGHTS", D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4, D3DVBF_0WEIGHTS, TRUE, {0, 0, 40}},
      {"blending off", D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4, D3DVBF_DISABLE, TRUE, {10, 0, 0}},
  };
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    device->SetFVF(c.fvf);
    device->SetRenderState(D3DRS_VERTEXBLEND, c.blend);
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, c.indexed);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(BlendVertex)), D3D_OK);
    const auto& out = static_cast<Device*>(device)->LastBlendedVertices();
    // Three floats of position are left per vertex; weight and indices are gone.
    ASSERT_EQ(out.size(), 3u * 12);
    float p[3];
    std::memcpy(p, out.data(), sizeof p);
    EXPECT_FLOAT_EQ(p[0], c.first[0]);
    EXPECT_FLOAT_EQ(p[1], c.first[1]);
    EXPECT_FLOAT_EQ(p[2], c.first[2]);
    // The device keeps its own blend state and world.
    DWORD fvf = 0;
    device->GetFVF(&fvf);
    EXPECT_EQ(fvf, c.fvf);
  }
  device->EndScene();
}

TEST_F(VertexBlendTest, AnIndexedDrawBeyondItsBufferIsRefused) {
  IDirect3DVertexBuffer9* vb = nullptr;
  const DWORD fvf = D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4;
  ASSERT_EQ(device->CreateVertexBuffer(3 * sizeof(BlendVertex), 0, fvf, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(device->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  device->SetStreamSource(0, vb, 0, sizeof(BlendVertex));
  device->SetIndices(ib);
  device->SetFVF(fvf);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  SetDrawViolationHandler(nullptr);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);
  // Base vertex 2 moves the range 0..2 to 2..4, but the buffer ends at vertex 2.
  EXPECT_NE(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 3, 0, 1), D3D_OK);
  device->EndScene();
  device->SetStreamSource(0, nullptr, 0, 0);
  device->SetIndices(nullptr);
  vb->Release();
  ib->Release();
}

}  // namespace
}  // namespace korvane::d3d9
