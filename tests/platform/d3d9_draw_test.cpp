// Draws on the null device: the checks against Direct3D's rules, what the log records, and
// pixels read back from a render target.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/d3d9/null_gtest.h"

namespace korvane::d3d9 {

namespace {

// Draws from a small set of buffers on the null device and compares three accounts of each draw:
// the returned HRESULT, the record in NullLog() and, for refused draws, the message caught by
// DrawViolationCapture. The fixture binds a valid vertex format, stream and index buffer, and
// tests then break one rule at a time or write the indices anew. The vertex is 12 bytes of
// position, 12 of normal and 8 of texture coordinates, 32 in all. Its size serves as the stride,
// so it must change together with kFVF and the numbers in the expected messages.
struct DrawVertex {
  float x, y, z, nx, ny, nz, u, v;
};
constexpr DWORD kFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;  // 0x112, 32 bytes

// A device with a managed buffer of four vertices and six 16-bit indices (two triangles).
class DrawTest : public NullDeviceTest {
 protected:
  // The log is cleared last, so creating the buffers and locking the index buffer do not show up
  // in what a test counts. The vertices stay unwritten, since these tests look at ranges and
  // strides and not at drawn triangles.
  void SetUp() override {
    NullDeviceTest::SetUp();
    ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(DrawVertex), D3DUSAGE_WRITEONLY, kFVF,
                                         D3DPOOL_MANAGED, &vb, nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateIndexBuffer(6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                        &ib, nullptr),
              D3D_OK);
    // The two triangles share the edge 1-2, and the highest index, 3, is the last of the four
    // vertices. Raising it, or the base vertex, by one is therefore enough to leave the buffer.
    SetIndices({0, 1, 2, 2, 1, 3});
    NullLog().Clear();
  }
  // Unbinds before releasing, and releases before the base class tears down, because a living
  // resource holds a reference on its device.
  void TearDown() override {
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    vb->Release();
    ib->Release();
    NullDeviceTest::TearDown();
  }

 public:
  // Rewrites the index buffer from its start; Lock(0, 0) maps the whole of it. The buffer has room
  // for six indices and memcpy does not check, so a list may have at most six. A failed ASSERT
  // here returns from this helper, not from the test that called it. Public, like the members
  // below, because the case lambdas reach them through a DrawTest reference.
  void SetIndices(std::initializer_list<std::uint16_t> indices) {
    void* data = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, indices.begin(), indices.size() * 2);
    ib->Unlock();
  }
  // Puts back the bindings that the cases below take away: format, stream 0 and index buffer.
  // Textures, further streams and the scene are left to the test.
  void Bind() {
    device->SetFVF(kFVF);
    device->SetStreamSource(0, vb, 0, sizeof(DrawVertex));
    device->SetIndices(ib);
  }

  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
};

TEST_F(DrawTest, AValidDrawIsRecordedWithWhatItDrewWith) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
  Bind();
  // Slot 1 is used and slot 0 left empty, so the checks below show that the record keeps the slot
  // number and not just a list of bound textures.
  device->SetTexture(1, texture);
  device->BeginScene();
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
  // A strip of n triangles reads n + 2 vertices: two triangles take vertices 0 to 3 and just fit
  // the buffer.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  device->EndScene();
  // The unbinding comes before the record is read, so textures[1] below has to be the state at the
  // time of the draw.
  device->SetTexture(1, nullptr);

  const auto draws = NullLog().Draws();
  ASSERT_EQ(draws.size(), 2u);
  const DrawRecord& d = draws[0]->draw;
  EXPECT_STREQ(draws[0]->method, "DrawIndexedPrimitive");
  EXPECT_EQ(d.primitive, D3DPT_TRIANGLELIST);
  EXPECT_EQ(d.primitiveCount, 2u);
  EXPECT_EQ(d.vertexCount, 4u);
  EXPECT_EQ(d.fvf, kFVF);
  EXPECT_EQ(d.stride, sizeof(DrawVertex));
  EXPECT_EQ(d.textures[0], nullptr);
  EXPECT_EQ(d.textures[1], texture);
  EXPECT_TRUE(NullLog().Violations().empty());
  // The test sets no render state, so a count of zero shows that binding and drawing log none of
  // their own.
  EXPECT_EQ(NullLog().Count("SetRenderState"), 0u);
  // The 5 is the value of D3DPT_TRIANGLESTRIP, followed by start vertex and primitive count. 0x112
  // is position 0x002, normal 0x010 and one texture set 0x100.
  EXPECT_NE(NullLog().Text().find("DrawPrimitive(5, 0, 2) fvf=0x112 stride=32 tex1"),
            std::string::npos)
      << NullLog().Text();
  texture->Release();
}

// Table test: every case starts from good bindings inside a scene, breaks a rule and returns the
// result of its draw. The loop then expects one refusal, one message and one record that agree
// with each other.
TEST_F(DrawTest, BrokenRulesAreCaughtRecordedAndRefused) {
  struct Case {
    const char* what;
    std::function<HRESULT(DrawTest&)> draw;
    const char* message;  // part of the expected violation
  };
  // Ranges in the messages exclude their end. One triangle from vertex 2 reads 2, 3 and 4,
  // reported as "2 to 5"; two triangles from index 3 read six indices, reported as "3 to 9".
  const Case cases[] = {
      {"index past the vertex count",
       [](DrawTest& t) {
         // With base vertex 0, index 4 means vertex 4, one past the last vertex, 3.
         t.SetIndices({0, 1, 2, 2, 1, 4});
         return t.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
       },
       "index 4 (vertex 4) past the 4 vertices"},
      {"base vertex moves an index past the end",
       [](DrawTest& t) { return t.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 3, 0, 2); },
       "past the 4 vertices"},
      {"draw outside BeginScene",
       [](DrawTest& t) {
         // Closes the scene the loop opened. The loop's own EndScene then has no scene to end,
         // which is why its result is not checked.
         t.device->EndScene();
         return t.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
       },
       "outside BeginScene"},
      {"no vertex format",
       [](DrawTest& t) {
         t.device->SetFVF(0);
         return t.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
       },
       "no FVF"},
      {"stream not bound",
       [](DrawTest& t) {
         t.device->SetStreamSource(0, nullptr, 0, 0);
         return t.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
       },
       "stream 0 not bound"},
      {"stride below the FVF's size",
       [](DrawTest& t) {
         // 24 bytes hold position and normal but not the 8 bytes of texture coordinates. A point
         // list reads a single vertex, so the stride is the only rule broken.
         t.device->SetStreamSource(0, t.vb, 0, 24);
         return t.device->DrawPrimitive(D3DPT_POINTLIST, 0, 1);
       },
       "stride 24 below the vertex size 32"},
      {"vertices past the buffer",
       [](DrawTest& t) { return t.device->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 1); },
       "vertices 2 to 5 past the 4"},
      {"no index buffer",
       [](DrawTest& t) {
         t.device->SetIndices(nullptr);
         // One triangle would fit the six indices, so the missing buffer is the only reason to
         // refuse.
         return t.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 1);
       },
       "no index buffer"},
      {"indices past the index buffer",
       [](DrawTest& t) { return t.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2); },
       "indices 3 to 9 past the 6 indices"},
      {"memory draw with an index outside its vertices",
       [](DrawTest& t) {
         const DrawVertex v[3] = {};
         // Valid indices for three vertices are 0 to 2. Vertices and indices come from memory
         // here, so the bound buffers play no part in the limit.
         const std::uint16_t i[3] = {0, 1, 3};
         return t.device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, i, D3DFMT_INDEX16, v,
                                                 sizeof(DrawVertex));
       },
       "index 3 outside the 3 vertices"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Done anew each turn, because a case may have cleared the format, unbound a buffer or written
    // a bad index.
    Bind();
    SetIndices({0, 1, 2, 2, 1, 3});
    device->BeginScene();
    NullLog().Clear();
    // A capture per turn, made after the setup calls, so the single message expected below belongs
    // to this case.
    DrawViolationCapture capture;
    EXPECT_EQ(c.draw(*this), D3DERR_INVALIDCALL);
    // Fatal on purpose: Messages()[0] is read next and must exist.
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_NE(capture.Messages()[0].find(c.message), std::string::npos) << capture.Messages()[0];
    ASSERT_EQ(NullLog().Violations().size(), 1u);
    const auto draws = NullLog().Draws();
    ASSERT_EQ(draws.size(), 1u);
    // The caller's message and the logged violation must be the same text, so either can be used
    // to find the other.
    EXPECT_EQ(draws[0]->violation, capture.Messages()[0]);
    EXPECT_EQ(draws[0]->result, D3DERR_INVALIDCALL);
    device->EndScene();
  }
}

// The indices of a range drawn before are checked again once the buffer was written, and a
// range drawn with another base vertex is checked against it.
TEST_F(DrawTest, IndicesWrittenAfterADrawAreCheckedAgain) {
  Bind();
  device->BeginScene();
  DrawViolationCapture capture;
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
  // The same six indices passed a moment ago with base vertex 0. With base 1, index 3 becomes
  // vertex 4, so the earlier pass must not be reused.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 3, 0, 2), D3DERR_INVALIDCALL);
  SetIndices({0, 1, 2, 2, 1, 4});
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL);
  // Writing the good indices back makes the first draw valid again: a remembered failure must be
  // dropped on a write just like a remembered pass.
  SetIndices({0, 1, 2, 2, 1, 3});
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
  device->EndScene();
  ASSERT_EQ(capture.Messages().size(), 2u);
  // Both messages end at vertex 4 by different ways: index 3 plus base 1 here, index 4 plus base 0
  // in the next.
  EXPECT_NE(capture.Messages()[0].find("index 3 (vertex 4) past the 4 vertices"), std::string::npos)
      << capture.Messages()[0];
  EXPECT_NE(capture.Messages()[1].find("index 4 (vertex 4) past the 4 vertices"), std::string::npos)
      << capture.Messages()[1];
}

TEST_F(DrawTest, MemoryDrawsCheckTheirStrideAndUnbindStreamZero) {
  Bind();
  device->BeginScene();
  const DrawVertex v[3] = {};
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(DrawVertex)), D3D_OK);
  // Starts as a real pointer, so the null checked below can only have been written by
  // GetStreamSource.
  IDirect3DVertexBuffer9* bound = vb;
  UINT offset = 1, stride = 1;
  device->GetStreamSource(0, &bound, &offset, &stride);
  EXPECT_EQ(bound, nullptr);
  {
    DrawViolationCapture capture;
    // The format set by Bind still applies and needs 32 bytes a vertex; 12 cover just the
    // position.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, 12), D3DERR_INVALIDCALL);
    EXPECT_EQ(capture.Messages().size(), 1u);
  }
  device->EndScene();
}

TEST_F(DrawTest, DeclarationStreamsAreChecked) {
  // Position comes from stream 0 and texture coordinates from stream 1, so a draw needs both
  // streams bound. D3DDECL_END closes the list.
  const D3DVERTEXELEMENT9 elements[] = {
      {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
      {1, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
      D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), D3D_OK);
  Bind();
  device->SetVertexDeclaration(decl);
  device->BeginScene();
  {
    DrawViolationCapture capture;
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_NE(capture.Messages()[0].find("stream 1 not bound"), std::string::npos);
  }
  // The same buffer serves as stream 1. At 8 bytes a vertex its 128 bytes hold 16 vertices, more
  // than the three drawn.
  device->SetStreamSource(1, vb, 0, 8);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  EXPECT_EQ(NullLog().Draws().back()->draw.declaration, decl);
  device->EndScene();
  // TearDown clears stream 0 and the indices alone, so stream 1 and the declaration are undone
  // here.
  device->SetStreamSource(1, nullptr, 0, 0);
  device->SetVertexDeclaration(nullptr);
  decl->Release();
}

TEST_F(DrawTest, BufferLocksAreRecordedWithTheirFlags) {
  IDirect3DVertexBuffer9* dynamic = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(256, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                       D3DPOOL_DEFAULT, &dynamic, nullptr),
            D3D_OK);
  void* data = nullptr;
  ASSERT_EQ(dynamic->Lock(0, 64, &data, D3DLOCK_DISCARD), D3D_OK);
  dynamic->Unlock();
  ASSERT_EQ(dynamic->Lock(64, 64, &data, D3DLOCK_NOOVERWRITE), D3D_OK);
  dynamic->Unlock();
  // 200 + 100 is 300, past the 256 bytes. The refused lock leaves nothing locked, so the Unlock
  // after it is refused as well.
  EXPECT_EQ(dynamic->Lock(200, 100, &data, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(dynamic->Unlock(), D3DERR_INVALIDCALL);
  EXPECT_EQ(NullLog().Count("VertexBuffer.Lock", {0, 64, D3DLOCK_DISCARD}), 1u);
  EXPECT_EQ(NullLog().Count("VertexBuffer.Lock", {64, 64, D3DLOCK_NOOVERWRITE}), 1u);
  // Refused calls are recorded too, with their result, so the last lock in the log is the failed
  // one.
  EXPECT_EQ(NullLog().FindLast("VertexBuffer.Lock")->result, D3DERR_INVALIDCALL);
  dynamic->Release();
  NullLog().Clear();
  EXPECT_EQ(NullLog().Size(), 0u);
}

TEST_F(DrawTest, ClearedPixelsReadBackThroughAnOffscreenSurface) {
  IDirect3DSurface9* back = nullptr;
  IDirect3DSurface9* copy = nullptr;
  device->GetRenderTarget(0, &back);
  ASSERT_EQ(device->CreateOffscreenPlainSurface(params.BackBufferWidth, params.BackBufferHeight,
                                                D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
            D3D_OK);
  // Covers x and y from 4 to 11. Pixels 4 and 11 are its first and last, 12 is the first one
  // outside.
  D3DVIEWPORT9 corner{4, 4, 8, 8, 0.0f, 1.0f};
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER,
                          D3DCOLOR_XRGB(10, 20, 30), 1.0f, 0),
            D3D_OK);
  // A clear without rectangles fills the viewport, so from here on clears reach the corner alone.
  device->SetViewport(&corner);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(200, 0, 0), 1.0f, 0);
  ASSERT_EQ(device->GetRenderTargetData(back, copy), D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Captures locked by reference, so it also serves the second LockRect below. Rows are Pitch
  // bytes apart and pixels 4: pixel (11, 11) lies at 11 * Pitch + 44.
  auto pixel = [&](int x, int y) {
    return UnpackColor(D3DFMT_X8R8G8B8,
                       static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * 4);
  };
  EXPECT_EQ(pixel(0, 0), D3DCOLOR_XRGB(10, 20, 30));
  EXPECT_EQ(pixel(4, 4), D3DCOLOR_XRGB(200, 0, 0));
  EXPECT_EQ(pixel(11, 11), D3DCOLOR_XRGB(200, 0, 0));
  EXPECT_EQ(pixel(12, 12), D3DCOLOR_XRGB(10, 20, 30));
  copy->UnlockRect();
  // Two whole clears in a row: the second one's colour reaches every pixel, the last one too.
  D3DVIEWPORT9 whole{0, 0, params.BackBufferWidth, params.BackBufferHeight, 0.0f, 1.0f};
  // Without this the next two clears would still be cut to the corner and pixel (0, 0) would keep
  // its old colour.
  device->SetViewport(&whole);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(1, 2, 3), 1.0f, 0);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(40, 50, 60), 1.0f, 0);
  ASSERT_EQ(device->GetRenderTargetData(back, copy), D3D_OK);
  ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(pixel(0, 0), D3DCOLOR_XRGB(40, 50, 60));
  EXPECT_EQ(pixel(int(params.BackBufferWidth) - 1, int(params.BackBufferHeight) - 1),
            D3DCOLOR_XRGB(40, 50, 60));
  copy->UnlockRect();
  // A copy of another size or format is refused.
  IDirect3DSurface9* small = nullptr;
  device->CreateOffscreenPlainSurface(8, 8, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &small, nullptr);
  EXPECT_EQ(device->GetRenderTargetData(back, small), D3DERR_INVALIDCALL);
  small->Release();
  copy->Release();
  back->Release();
}

}  // namespace

}  // namespace korvane::d3d9
