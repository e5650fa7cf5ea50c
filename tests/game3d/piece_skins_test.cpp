// The skins of the animated piece sets: every figure of every kind wears its own side's skin,
// loaded from the generated data; a skin both sides share is darkened for Black, also for a
// figure that changes its kind.
#include <cctype>
#include <string>

#include "engine/resources.h"
#include "engine/slots.h"
#include "game3d/piece_sets.h"
#include "scene/md2_object.h"
#include "tests/game3d/scene_fixture.h"

namespace korvane::game3d::testing {
namespace {

using PieceSkinsTest = SceneTest;

// The name of the skin a figure is drawn with (lower case), "" when it has none.
std::string SkinOf(const TFigur& f) {
  uint8_t kind = 0;
  const int32_t model = f.GetModel(kind);
  if (kind != KindMD2Object || !IsValidIndex(TheEngine->MD2Objects, model)) return "";
  const int32_t skin = TheEngine->MD2Objects[std::size_t(model)]->Texture;
  if (!IsValidIndex(TheEngine->Textures, skin)) return "";
  std::string name = TheEngine->Textures[std::size_t(skin)]->GetName();
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

TEST_F(PieceSkinsTest, EveryFigureOfAnAnimatedSetWearsItsSidesSkin) {
  WhitePieceSet = BlackPieceSet = 5;
  BuildScene(9, false);
  for (uint8_t set = 5; set <= 10; ++set) {
    SCOPED_TRACE("set " + std::to_string(set));
    for (int8_t colour : {int8_t(1), int8_t(-1)}) SwitchPieceSet(set, colour, true);
    ASSERT_EQ(Figures.size(), 32u);
    for (const auto& f : Figures) {
      const std::string skin = SkinOf(*f);
      // The minotaur: one skin for both, Black's a darkened copy of it.
      const bool shared = set == 6 && f->GetKind() == KindBishop;
      const std::string ending = f->GetColor() == 1 ? "w.jpg" : shared ? "md2minow.jpg#black" : "b.jpg";
      EXPECT_TRUE(skin.size() >= ending.size() && skin.compare(skin.size() - ending.size(), ending.size(), ending) == 0)
          << (f->GetColor() == 1 ? "White's" : "Black's") << " figure of kind " << int(f->GetKind()) << " wears \""
          << skin << "\"";
    }
  }
}

TEST_F(PieceSkinsTest, AFigureBecomingTheMinotaurWearsItsSidesCopyOfTheSharedSkin) {
  WhitePieceSet = BlackPieceSet = 6;
  BuildScene(9, false);
  for (int8_t colour : {int8_t(1), int8_t(-1)}) SwitchPieceSet(6, colour, true);
  for (int8_t colour : {int8_t(1), int8_t(-1)}) {
    TFigur* pawn = nullptr;
    for (const auto& f : Figures)
      if (!pawn && f->GetColor() == colour && f->GetKind() == KindPawn) pawn = f.get();
    ASSERT_NE(pawn, nullptr);
    pawn->SetKind(KindBishop, true);
    EXPECT_EQ(SkinOf(*pawn), colour == 1 ? "md2minow.jpg" : "md2minow.jpg#black");
  }
}

}  // namespace
}  // namespace korvane::game3d::testing
