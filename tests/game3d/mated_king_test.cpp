// The mated king's fall at the end of a game (its death row, through the game's hook): the
// animated sets' kings fall a body's length, and the fallen king lies over its own square, on
// the board's edge rows too, until a return to its square stands it there again.
#include <algorithm>
#include <string>

#include "scene/md2_model.h"
#include "scene/md2_object.h"
#include "scene/terrain.h"
#include "tests/game3d/scene_fixture.h"

namespace korvane::game3d::testing {
namespace {

class MatedKing : public SceneTest, public ::testing::WithParamInterface<int> {};

// The horizontal middle of the figure's lying pose (the last frame of its death row) on the board.
D3DXVECTOR3 LyingMiddle(const TFigur& f) {
  auto* md2 = dynamic_cast<engine::TD3DMD2*>(f.ModelObject());
  if (!md2 || !md2->ModelObject()) return {1e6f, 0, 1e6f};
  engine::TTriangleArray triangles;
  md2->ModelObject()->GetTriangles(triangles, float(f.AnimTable[4].Last));
  float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
  for (const engine::TTriangle& t : triangles)
    for (const D3DVECTOR& corner : t.Corners) {
      D3DXVECTOR3 p(corner.x, corner.y, corner.z);
      md2->LocalToWorld(p);
      lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
      lo[1] = std::min(lo[1], p.z), hi[1] = std::max(hi[1], p.z);
    }
  return {(lo[0] + hi[0]) / 2, 0, (lo[1] + hi[1]) / 2};
}

TEST_P(MatedKing, FallsOverItsOwnSquare) {
  WhitePieceSet = BlackPieceSet = uint8_t(GetParam());
  UseODEAnim = 1;
  BuildScene(9);
  ASSERT_EQ(PhysicsOn, 1);
  const engine::TD3DTerrain& board = *engine_->Terrains[std::size_t(BoardTerrain)];
  // Black's king mated on g8 (its fall points off the board), White's on e1.
  const struct {
    int8_t colour;
    TPos square;
  } cases[] = {{-1, {6, 0}}, {1, {4, 7}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.colour > 0 ? "White" : "Black") + "'s king");
    TFigur* king = nullptr;
    for (auto& f : Figures)
      if (f && f->GetKind() == KindKing && f->GetColor() == c.colour) king = f.get();
    ASSERT_NE(king, nullptr);
    king->SetSquare(c.square);
    king->ReturnToSquare();
    chess::FigureSetAnimation(king->Index, 4, 5.0f);
    king->Update();
    const D3DXVECTOR3 middle = LyingMiddle(*king);
    const engine::TBoundingBox cell = board.GetCellBox(c.square);
    EXPECT_TRUE(middle.x >= cell.MinX && middle.x <= cell.MaxX && middle.z >= cell.MinZ && middle.z <= cell.MaxZ)
        << "the fallen king lies about " << middle.x << "," << middle.z << ", its square spans " << cell.MinX << ".."
        << cell.MaxX << ", " << cell.MinZ << ".." << cell.MaxZ;
    // Stood up on its square: the model stands where the figure does.
    king->ReturnToSquare();
    king->Update();
    const engine::TRenderobject* model = king->ModelObject();
    EXPECT_NEAR(model->Position.x, king->Position.x, 1e-4);
    EXPECT_NEAR(model->Position.z, king->Position.z, 1e-4);
  }
}

INSTANTIATE_TEST_SUITE_P(AnimatedSets, MatedKing, ::testing::Range(5, 11),
                         [](const ::testing::TestParamInfo<int>& set) { return "Set" + std::to_string(set.param); });

}  // namespace
}  // namespace korvane::game3d::testing
