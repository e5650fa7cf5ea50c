// This build's part of the network game: the scene's move animation that the inbox waits for, and
// where a peer's text of several rows stands.
#include "app/main_window.h"
#include "effects/sprite.h"
#include "engine/engine.h"
#include "game3d/move_animation.h"

namespace korvane::app {

bool TFMain::AnimationAwaited() { return game3d::WaitFlag != 0; }

void TFMain::PlaceGameTextTop(int32_t Index, int32_t Top) {
  engine::TEngine* e = engine::TheEngine;
  if (!e || Index < 0 || std::size_t(Index) >= e->Sprites.size()) return;
  auto* text = dynamic_cast<engine::TScreenText*>(e->Sprites[std::size_t(Index)]);
  if (!text) return;
  float x = 0, y = 0;
  text->GetPosition(x, y);
  text->SetPosition(x, float(Top) + float(text->BitmapHeight) / 2);
}

}  // namespace korvane::app
