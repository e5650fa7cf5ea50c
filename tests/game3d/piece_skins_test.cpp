// The skins of the animated piece sets: every figure of every kind wears its own side's skin,
// loaded from the generated data.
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
      const bool shared = set == 6 && f->GetKind() == KindBishop;  // the minotaur: one skin for both
      const std::string ending = shared ? "w.jpg" : f->GetColor() == 1 ? "w.jpg" : "b.jpg";
      EXPECT_TRUE(skin.size() > ending.size() && skin.compare(skin.size() - ending.size(), ending.size(), ending) == 0)
          << (f->GetColor() == 1 ? "White's" : "Black's") << " figure of kind " << int(f->GetKind()) << " wears \""
          << skin << "\"";
    }
  }
}

}  // namespace
}  // namespace korvane::game3d::testing
