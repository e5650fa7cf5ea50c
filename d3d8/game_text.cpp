#include "d3d8/game_text.h"

#include <algorithm>

#include "d3d8/engine.h"
#include "d3d8/game_host.h"
#include "d3d8/game_state.h"
#include "d3d8/scene_services.h"
#include "d3d8/sprite.h"

namespace korvane::d3d8 {

namespace {

// Centred on its position, fully opaque, fading 50 alpha units a second once its duration has
// passed, and moved clear of other texts.
constexpr uint8_t CentreAnchor = 1;
constexpr int32_t Opaque = 255, FadeStep = -50;
// The alpha at and below which a text no longer keeps a new one from its place.
constexpr int32_t YieldingAlpha = 150;

// The previous game text, when it still stands at Y, fades out from now on and gives its place
// to the new one.
void FinishPreviousText(TEngine& e, int32_t y) {
  if (LastGameText < 0 || std::size_t(LastGameText) >= e.Sprites.size()) return;
  auto* text = dynamic_cast<TScreenText*>(e.Sprites[std::size_t(LastGameText)]);
  if (!text || text->Finished || text->Position.y != float(y)) return;
  text->Duration = std::min(text->Duration < 0 ? 0.0 : text->Duration,
                            double(e.Timer(5)) - text->StartTime);
  if (text->FadeStep >= 0) text->FadeStep = FadeStep;
  text->FadeAlpha = std::min(text->FadeAlpha, float(YieldingAlpha));
  text->Alpha = std::min(text->Alpha, YieldingAlpha);
}

}  // namespace

int32_t ShowGameText(const std::string& Text, int32_t Size, int32_t Y, vcl::TColor TextColour,
                     vcl::TColor ShadowColour, int32_t Duration) {
  if (Mode3D && EngineReady()) {
    TEngine& e = *TheEngine;
    FinishPreviousText(e, Y);
    D3DVIEWPORT8 viewport{};
    e.GetViewport(viewport);
    const int32_t index =
        e.CreateScreenText(GameTextFont, Text, Size, TextColour, float(viewport.Width) / 2,
                           float(Y), 1, Duration, CentreAnchor, Opaque, FadeStep, nullptr,
                           ShadowColour, 1);
    LastGameText = index;
    return index;
  }
  Host().MessageBox(Text, vcl::mtInformation, vcl::mbOK);
  return -1;
}

}  // namespace korvane::d3d8
