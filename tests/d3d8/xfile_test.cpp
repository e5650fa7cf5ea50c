// The older build's .x models on the null device: loading through the engine (found again, load
// scale, failures), scaling, the frame tree's drawing order and blending, and the lost device.
#include <algorithm>

#include "platform/d3d8/bridge.h"
#include "platform/d3dx9/xmesh_load.h"
#include "tests/d3d8/mesh_fixture.h"

namespace korvane::d3d8 {
namespace {

// Adds to the mesh fixture a lookup of loaded models, a one-frame step and the place of a call in
// the null device's log, so that tests can compare what came first.
class XFileTest : public MeshFixture {
 protected:
  TXFile& Model(int32_t index) { return *engine_->XFiles[std::size_t(index)]; }
  HRESULT Frame() {
    // The clock moves on before each render, so no two frames of a test see the same time.
    gNow += 20000000;
    return engine_->Render();
  }
  // Pointer distance from the start of the log's array. The call must point into the log as it
  // stands now; one kept from before a Clear has no meaningful place.
  static std::size_t IndexOf(const d3d9::LoggedCall* call) {
    return std::size_t(call - d3d9::NullLog().Calls().data());
  }
};

// The triangle reaches 1.0, so a load scale of 0.052 leaves vertices up to 0.052 while VertexScale
// still reads 1: the load scale becomes the model's own size, and SetMeshScale is measured from
// there.
TEST_F(XFileTest, TheLoadScaleIsAppliedOnceAndMeshScalesCountFromIt) {
  Make();
  WriteModel("Piece.x", TriangleModel({{1.0f}}));
  // Written as "Piece.x" and asked for in lower case: the file must be found whatever its case.
  const int32_t small = engine_->LoadXFile("piece.x", {0.052f, 0.052f, 0.052f}, 1, 3);
  ASSERT_EQ(small, 0);
  TXFile& model = Model(small);
  EXPECT_EQ(model.Root->Name, "root");
  EXPECT_EQ(model.Root->Child, nullptr);
  EXPECT_EQ(model.VertexScale, D3DXVECTOR3(1, 1, 1));
  // Largest x or y, starting at 0; z and negative coordinates do not count.
  const auto max = [](const std::vector<D3DXVECTOR3>& p) {
    float m = 0;
    for (const auto& v : p) m = std::max({m, v.x, v.y});
    return m;
  };
  TD3DMesh& mesh = *model.RootMesh();
  EXPECT_FLOAT_EQ(max(Positions(mesh.Mesh)), 0.052f);
  EXPECT_FLOAT_EQ(max(Positions(mesh.DrawMesh)), 0.052f);
  model.SetMeshScale(D3DXVECTOR3{2, 2, 2});
  EXPECT_FLOAT_EQ(max(Positions(mesh.Mesh)), 0.104f);
  // The same scale through the float overload. Scales replace each other: a multiplying one would
  // give 0.208 here instead of 0.104.
  model.SetMeshScale(2.0f);
  EXPECT_FLOAT_EQ(max(Positions(mesh.Mesh)), 0.104f);
  // A zero scale is refused: the vertices stay and later scales still work.
  model.SetMeshScale(D3DXVECTOR3{0, 1, 1});
  model.SetMeshScale(1.0f);
  EXPECT_FLOAT_EQ(max(Positions(mesh.Mesh)), 0.052f);

  // The loaded name (any case) is the loaded model, whatever scale is asked.
  EXPECT_EQ(engine_->LoadXFile("PIECE.X", {5, 5, 5}, 1, 0), small);
  // Had the second request applied its scale of 5, this would read 0.26 or 5.
  EXPECT_FLOAT_EQ(max(Positions(mesh.Mesh)), 0.052f);
  EXPECT_EQ(engine_->XFiles.size(), 1u);

  // Scale 1 loads as the file has it.
  WriteModel("other.x", TriangleModel({{1.0f}}));
  // Index 1, because the repeated request above added no entry.
  const int32_t plain = engine_->LoadXFile("other.x", {1, 1, 1}, 1, 0);
  EXPECT_EQ(plain, 1);
  EXPECT_FLOAT_EQ(max(Positions(Model(plain).RootMesh()->Mesh)), 1.0f);
  EXPECT_EQ(engine_->FindXFile("Other.X"), plain);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(XFileTest, ModelsThatDoNotLoadLeaveAMessageAndNoEntry) {
  Make();
  WriteModel("noface.x", kNoFaces);
  // The mesh announces three vertices but the text ends after two, with its brace still open.
  WriteModel("broken.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;");
  WriteModel("good.x", TriangleModel({{1.0f}}));
  ASSERT_EQ(engine_->LoadXFile("good.x", {1, 1, 1}, 1, 0), 0);
  // In turn: no such file, a mesh without faces, a text cut short, and a name with a path in it,
  // which must fail although good.x itself is loaded.
  for (const char* name : {"missing.x", "noface.x", "broken.x", "../program/Data/good.x"}) {
    SCOPED_TRACE(name);
    // Emptied for each name, so the exact comparison below also proves that a failure shows one
    // message and not several.
    boxes_.clear();
    EXPECT_EQ(engine_->LoadXFile(name, {1, 1, 1}, 1, 0), -1);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Can not create xFile!"});
    EXPECT_EQ(engine_->XFiles.size(), 1u);
  }
}

TEST_F(XFileTest, AModelWithoutMaterialsLoadsDrawsNothingAndScales) {
  Make();
  WriteModel("bare.x", TriangleModel({}, 2));
  const int32_t index = engine_->LoadXFile("bare.x", {2, 2, 2}, 1, 0);
  ASSERT_EQ(index, 0);
  TD3DMesh& mesh = *Model(index).RootMesh();
  EXPECT_EQ(mesh.SubsetCount, 0u);
  Model(index).SetMeshScale(3.0f);
  BYTE* data = nullptr;
  ASSERT_EQ(mesh.Mesh->LockVertexBuffer(0, &data), D3D_OK);  // left unlocked by the scaling
  mesh.Mesh->UnlockVertexBuffer();
  engine_->Device->BeginScene();
  // Cleared after BeginScene, so what is counted comes from the model's Render alone.
  d3d9::NullLog().Clear();
  Model(index).Render(false, -1, -1, -1, -1, nullptr);
  engine_->Device->EndScene();
  EXPECT_TRUE(d3d9::NullLog().Draws().empty());
}

TEST_F(XFileTest, MaterialTexturesAreFileNamesOfTheTexturesFolder) {
  Make();
  const int32_t wood = MakeTexture("wood.bmp", vcl::clMaroon);
  // Names with backslashes, with slashes and empty. Only the part after the last separator is
  // kept, so the first finds the wood.bmp made above; the other two match no texture and get -1.
  WriteModel("textured.x", TriangleModel({{1.0f, "..\\\\..\\\\secret\\\\wood.bmp"},
                                          {1.0f, "/etc/passwd"}, {1.0f, ""}}));
  const int32_t index = engine_->LoadXFile("textured.x", {1, 1, 1}, 1, 0);
  ASSERT_GE(index, 0);
  TD3DMesh& mesh = *Model(index).RootMesh();
  EXPECT_EQ(mesh.TextureNames, (std::vector<std::string>{"wood.bmp", "passwd", ""}));
  EXPECT_EQ(mesh.TextureIndices, (std::vector<int32_t>{wood, -1, -1}));
}

TEST_F(XFileTest, WithoutTheCapabilitiesNormalMappingIsRefusedAndFailedRestoresGiveNoMesh) {
  // Construct and Init are called separately here so that the capability bit is already gone when
  // Init runs.
  Construct();
  d3d9::NullConfig().caps.TextureOpCaps &= ~DWORD(D3DTEXOPCAPS_MODULATE);
  panel_ = MakePanel(64, 48);
  ASSERT_TRUE(engine_->Init(panel_));
  WriteModel("a.x", TriangleModel({{1.0f}}));
  const int32_t a = engine_->LoadXFile("a.x", {1, 1, 1}, 1, 0);
  EXPECT_FALSE(Model(a).SetNormalMapping(true));
  d3dx8::ID3DXMesh* mesh = Model(a).GetMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh, Model(a).RootMesh()->DrawMesh);
  // GetMesh hands out a counted reference, which the caller has to release.
  mesh->Release();

  // The drawn copy lives in the default pool: when that refuses, the model still loads.
  d3d9::NullConfig().failingPools = d3d9::PoolBit(D3DPOOL_DEFAULT);
  WriteModel("b.x", TriangleModel({{1.0f}}));
  const int32_t b = engine_->LoadXFile("b.x", {2, 2, 2}, 1, 0);
  ASSERT_GE(b, 0);
  // The index is valid but there is no drawn copy, so callers of GetMesh must be ready for null.
  EXPECT_EQ(Model(b).GetMesh(), nullptr);
}

// ---- Drawing

TEST_F(XFileTest, BlendingOfBothPartsAndTheWorldPutBack) {
  Make();
  // Two materials, opaque (1.0) and half transparent (0.5), give two subsets and so two draws, the
  // opaque one first.
  WriteModel("glass.x", TriangleModel({{1.0f}, {0.5f}}));
  const int32_t index = engine_->LoadXFile("glass.x", {1, 1, 1}, 1, 0);
  IDirect3DDevice8* d = engine_->Device;
  D3DXMATRIX world;
  d3dx8::D3DXMatrixTranslation(&world, 1, 2, 3);
  // A world that is not the identity, so that a Render which merely reset it would be noticed.
  d->SetTransform(D3DTS_WORLD, &world);
  for (bool additive : {false, true}) {
    SCOPED_TRACE(additive);
    d->BeginScene();
    d3d9::NullLog().Clear();
    Model(index).Render(additive, -1, -1, -1, -1, nullptr);
    d->EndScene();
    const auto draws = d3d9::NullLog().Draws();
    ASSERT_EQ(draws.size(), 2u);
    const auto* src = d3d9::NullLog().FindLast("SetRenderState", {D3DRS_SRCBLEND});
    ASSERT_NE(src, nullptr);
    // Null when depth writing was never switched off, which is what the pass without additive
    // blending expects.
    const auto* zOff = d3d9::NullLog().Find("SetRenderState", {D3DRS_ZWRITEENABLE, FALSE});
    if (additive) {
      EXPECT_EQ(src->arg(1), DWORD(D3DBLEND_ONE));
      EXPECT_LT(IndexOf(src), IndexOf(draws[0]));
      ASSERT_NE(zOff, nullptr);
      EXPECT_LT(IndexOf(zOff), IndexOf(draws[0]));
      // Set once for both parts, not once per part.
      EXPECT_EQ(d3d9::NullLog().Count("SetRenderState", {D3DRS_DESTBLEND, D3DBLEND_ONE}), 1u);
    } else {
      // Source-alpha blending for the transparent part only.
      EXPECT_EQ(src->arg(1), DWORD(D3DBLEND_SRCALPHA));
      EXPECT_GT(IndexOf(src), IndexOf(draws[0]));
      EXPECT_LT(IndexOf(src), IndexOf(draws[1]));
      EXPECT_EQ(zOff, nullptr);
    }
    // Depth writing is switched on after the last draw in both passes, even in the one that never
    // switched it off.
    const auto* zOn = d3d9::NullLog().FindLast("SetRenderState", {D3DRS_ZWRITEENABLE});
    ASSERT_NE(zOn, nullptr);
    EXPECT_EQ(zOn->arg(1), DWORD(TRUE));
    EXPECT_GT(IndexOf(zOn), IndexOf(draws[1]));
    DWORD blending = TRUE;
    d->GetRenderState(D3DRS_ALPHABLENDENABLE, &blending);
    EXPECT_EQ(blending, DWORD(FALSE));
    D3DXMATRIX after;
    d->GetTransform(D3DTS_WORLD, &after);
    EXPECT_EQ(after, world);
  }
}

TEST_F(XFileTest, AFrameTreeDrawsMeshChildThenSiblingAndPutsTheWorldBack) {
  Make();
  const int32_t red = MakeTexture("red.bmp", vcl::clRed);
  const int32_t green = MakeTexture("green.bmp", vcl::clLime);
  const int32_t blue = MakeTexture("blue.bmp", vcl::clBlue);
  WriteModel("tree.x", TriangleModel({{1.0f, "red.bmp"}}));
  WriteModel("child.x", TriangleModel({{1.0f, "green.bmp"}}));
  WriteModel("sibling.x", TriangleModel({{1.0f, "blue.bmp"}}));
  const int32_t index = engine_->LoadXFile("tree.x", {1, 1, 1}, 1, 0);
  TXFile& model = Model(index);
  // Builds a frame with its own mesh, moved along x, outside the engine's model list. LoadFromFile
  // only loads it; the drawn copies come with RestoreDeviceObjects below.
  auto meshFrame = [&](const char* file, float x) {
    auto* frame = new TD3DFrame;
    frame->Mesh = new TD3DMesh(*engine_);
    EXPECT_EQ(frame->Mesh->LoadFromFile(file), D3D_OK);
    d3dx8::D3DXMatrixTranslation(&frame->Matrix, x, 0, 0);
    return frame;
  };
  // root (red) -> child (green), whose sibling is blue; the blue frame's own child is red again.
  model.Root->Child = meshFrame("child.x", 10);
  model.Root->Child->Sibling = meshFrame("sibling.x", 20);
  model.Root->Child->Sibling->Child = meshFrame("tree.x", 30);
  model.RestoreDeviceObjects();
  std::vector<std::string> visited;
  // The callback captures nothing, so the list travels through the data pointer. The walk goes
  // down before it goes sideways: root, green child, blue sibling, then blue's own child.
  model.Root->ForEach([](TD3DFrame& f, void* data) {
    static_cast<std::vector<std::string>*>(data)->push_back(f.Mesh ? f.Mesh->TextureNames[0] : "");
  }, &visited);
  EXPECT_EQ(visited, (std::vector<std::string>{"red.bmp", "green.bmp", "blue.bmp", "red.bmp"}));

  IDirect3DDevice8* d = engine_->Device;
  D3DXMATRIX world;
  d3dx8::D3DXMatrixTranslation(&world, 0, 5, 0);
  d->SetTransform(D3DTS_WORLD, &world);
  d->BeginScene();
  d3d9::NullLog().Clear();
  model.Render(false, -1, -1, -1, -1, nullptr);
  d->EndScene();
  std::vector<const void*> order;
  for (const auto* c : d3d9::NullLog().Draws()) order.push_back(c->draw.textures[0]);
  // The log holds the textures of the device underneath, so the engine's wrapper is unwrapped
  // before comparing.
  auto inner = [&](int32_t t) -> const void* {
    return d3d8::Inner(engine_->Textures[std::size_t(t)]->Texture);
  };
  EXPECT_EQ(order, (std::vector<const void*>{inner(red), inner(green), inner(blue), inner(red)}));
  D3DXMATRIX after;
  d->GetTransform(D3DTS_WORLD, &after);
  EXPECT_EQ(after, world);
}

// ---- Lost device

TEST_F(XFileTest, ALostDeviceLetsEveryDrawnCopyGoAndBringsItBackWithoutLosingBlocks) {
  Make();
  WriteModel("a.x", TriangleModel({{1.0f}}));
  WriteModel("b.x", TriangleModel({{1.0f}, {0.5f}}));
  const int32_t a = engine_->LoadXFile("a.x", {1, 1, 1}, 1, 0);
  const int32_t b = engine_->LoadXFile("b.x", {0.5f, 0.5f, 0.5f}, 1, 0);
  // Normal mapping changes the vertex format of b's drawn copy, so the checks at the end can tell
  // whether the setting survived the reset.
  ASSERT_TRUE(Model(b).SetNormalMapping(true));
  const UINT tokens = LiveStateBlockTokens(engine_->Device);
  // Two models with three blocks each. This also keeps the unsigned tokens - 6 below from
  // wrapping.
  EXPECT_GE(tokens, 6u);
  // The engine's walk before a reset lets every drawn copy and block go ...
  engine_->InvalidateDeviceObjects();
  for (int32_t i : {a, b}) {
    TD3DMesh& mesh = *Model(i).RootMesh();
    EXPECT_EQ(mesh.DrawMesh, nullptr);
    // The OR is zero only if all three tokens are.
    EXPECT_EQ(mesh.TexturingBlock | mesh.NormalMapBlock | mesh.GuardBlock, 0u);
  }
  EXPECT_EQ(LiveStateBlockTokens(engine_->Device), tokens - 6);
  EXPECT_EQ(engine_->RestoreDeviceObjects(), 0);
  EXPECT_EQ(LiveStateBlockTokens(engine_->Device), tokens);
  // ... and a real loss goes through a reset (refused while a copy is left in the default pool).
  ASSERT_EQ(Frame(), D3D_OK);
  d3d9::LoseNullDevice(1);
  EXPECT_EQ(Frame(), D3DERR_DEVICELOST);
  Frame();  // still lost
  // Cleared so that the Reset found below belongs to the frame that recovers the device.
  d3d9::NullLog().Clear();
  EXPECT_EQ(Frame(), D3D_OK);
  const d3d9::LoggedCall* reset = d3d9::NullLog().Find("Reset");
  ASSERT_NE(reset, nullptr);
  EXPECT_EQ(reset->result, D3D_OK);
  Frame();
  EXPECT_EQ(engine_->DeviceLost, 0);
  EXPECT_EQ(engine_->DeviceObjectsValid, 1);
  for (int32_t i : {a, b}) {
    TD3DMesh& mesh = *Model(i).RootMesh();
    EXPECT_NE(mesh.DrawMesh, nullptr);
    EXPECT_NE(mesh.TexturingBlock, 0u);
    EXPECT_NE(mesh.NormalMapBlock, 0u);
    EXPECT_NE(mesh.GuardBlock, 0u);
  }
  EXPECT_TRUE(Model(b).RootMesh()->NormalMapping);
  EXPECT_EQ(Model(b).RootMesh()->DrawMesh->GetFVF(), NormalMapFVF);
  // The same count as before the loss: the reset neither leaked blocks nor left any out.
  EXPECT_EQ(LiveStateBlockTokens(engine_->Device), tokens);
}

TEST_F(XFileTest, LoadingAndDeletingAModelAgainAndAgainKeepsNoStateBlocks) {
  Make();
  WriteModel("again.x", TriangleModel({{1.0f}}));
  const UINT tokens = LiveStateBlockTokens(engine_->Device);
  for (int i = 0; i < 100; ++i) {
    const int32_t index = engine_->LoadXFile("again.x", {0.5f, 0.5f, 0.5f}, 1, 0);
    // The index is 0 every time, so a deleted model's slot is used again.
    ASSERT_EQ(index, 0);
    // Three blocks per live model; if deleting kept them, the count would climb by three each
    // round, to 300 at the end.
    EXPECT_EQ(LiveStateBlockTokens(engine_->Device), tokens + 3);
    ASSERT_TRUE(engine_->DeleteObject(KindXFile, index));
  }
  EXPECT_EQ(LiveStateBlockTokens(engine_->Device), tokens);
  EXPECT_EQ(engine_->FindXFile("again.x"), -1);
}

TEST_F(XFileTest, AModelComesFromTheDataPackWhenTheDataFolderHasNone) {
  const std::string text = TriangleModel({{1.0f}, {0.5f}});
  std::vector<uint8_t> pack;
  const std::string name = "packed.x";
  const uint32_t size = uint32_t(text.size());
  // The size goes in low byte first: 300 would be 2C 01 00 00.
  for (int i = 0; i < 4; ++i) pack.push_back(uint8_t(size >> (8 * i)));
  pack.push_back(0);
  // The name field is 100 bytes, a length byte and then the characters, padded with zeros. With
  // the size and the single byte before it, the header takes 105 bytes and the text follows
  // directly.
  std::vector<uint8_t> field(100, 0);
  field[0] = uint8_t(name.size());
  std::copy(name.begin(), name.end(), field.begin() + 1);
  pack.insert(pack.end(), field.begin(), field.end());
  pack.insert(pack.end(), text.begin(), text.end());
  // The temporary stream closes at the end of this statement, so the pack is complete on disk
  // before it is read.
  std::ofstream(program_ / "Data" / "data.pak", std::ios::binary)
      .write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
  Make();
  // The index is read afresh from this pack, so the model can only come from the entry built
  // above.
  engine_->PakIndex.clear();
  engine::ReadPakIndex((program_ / "Data" / "data.pak").string(), engine_->PakIndex);
  const int32_t index = engine_->LoadXFile("PACKED.x", {1, 1, 1}, 1, 0);
  ASSERT_EQ(index, 0);
  EXPECT_EQ(Model(index).RootMesh()->SubsetCount, 2u);
}

}  // namespace
}  // namespace korvane::d3d8
