// texts-draw: the board's 32 labels, three screen texts and one texture-font text drawn in a
// frame, the frame with them less the frame without (medians of alternating runs).
// screen-text-new: a new screen text made (its text bitmap and texture) and drawn once.
#include "bench/effects/texts.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "effects/sprite.h"
#include "effects/text3d.h"
#include "effects/texture_font.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "platform/settings/paths.h"
#include "platform/vcl/vcl.h"

namespace korvane::bench {

using namespace engine;

namespace {

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void Frames(TEngine& e, int count, std::vector<double>* times) {
  for (int i = 0; i < count; ++i) {
    vcl::Application->ProcessMessages();
    const double start = Now();
    e.Render();
    if (times) times->push_back(Now() - start);
  }
}

const char kLabelSet[] =
    "1,2,3,4,5,6,7,8,A,B,C,D,E,F,G,H|F1,F2,F3,F4,F5,F6,F7,F8,FA,FB,FC,FD,FE,FF,FG,FH";

}  // namespace

void TextFigures(TEngine& e) {
  e.Eye = D3DXVECTOR3(0, 3, -3);
  e.CameraRotation = D3DXVECTOR3(0.8f, 0, 0);
  // The labels round a board of 8 squares of 0.3 about the origin, lit as the game's are.
  for (int k = 0; k < 8; ++k) {
    const float along = -1.05f + 0.3f * float(k);
    const D3DVECTOR at[4] = {{along, 0.005f, -1.37f}, {along, 0.005f, 1.37f}, {-1.28f, 0.005f, along},
                             {1.28f, 0.005f, along}};
    for (int side = 0; side < 4; ++side) {
      const std::string ch(1, char(side < 2 ? 'A' + k : '1' + k));
      const int32_t i = e.CreateText3D(ch, at[side], 0.06f, 0.06f, 0, 0, true, kLabelSet, false, 5, 255);
      if (i >= 0)
        e.Texts3D[std::size_t(i)]->SetRotation(D3DXVECTOR3(float(M_PI) / 2, side % 2 ? float(M_PI) : 0, 0));
    }
  }
  const char* messages[3] = {"Check", "White to move", "Draw by repetition"};
  for (int k = 0; k < 3; ++k)
    e.CreateScreenText("Times New Roman", messages[k], 28, 0xFFFFFF, 400, 30.0f + 60.0f * float(k), 2, -1, 1,
                       255, -50, nullptr, 0x303030, false);
  e.CreateTextureFont(settings::ProgramDir() + "/Test/texfont.bmp",
                      "The texture font: sixty characters or so on one line.", D3DVECTOR{20, 500, 0}, 0, 0, 0);

  std::vector<TD2DText*> labels;
  std::vector<TD3DSprite*> sprites;
  std::vector<TD3DTextureFont*> fonts;
  std::vector<double> emptyTimes, withTimes;
  Frames(e, 5, nullptr);
  for (int round = 0; round < 12; ++round) {
    std::swap(e.Texts3D, labels);
    std::swap(e.Sprites, sprites);
    std::swap(e.TextureFonts, fonts);
    Frames(e, 25, &emptyTimes);
    std::swap(e.Texts3D, labels);
    std::swap(e.Sprites, sprites);
    std::swap(e.TextureFonts, fonts);
    Frames(e, 25, &withTimes);
  }
  std::printf("effects-bench texts-draw %.3f ms\n", Median(withTimes) - Median(emptyTimes));

  // New texts at a place of their own, each made and drawn once, then deleted.
  std::vector<double> newTimes;
  for (int k = 0; k < 40; ++k) {
    const std::string text = "Move " + std::to_string(k + 1) + ": the knight takes on f7";
    const double start = Now();
    const int32_t i = e.CreateScreenText("Times New Roman", text, 28, 0xFFFFFF, 400, 300, 2, -1, 1, 255,
                                         -50, nullptr, 0x303030, false);
    if (i >= 0) e.Sprites[std::size_t(i)]->Render();
    e.Device->SetRenderState(D3DRS_LIGHTING, FALSE);  // a state change makes the driver draw
    newTimes.push_back(Now() - start);
    if (i >= 0) e.DeleteObject(KindSprite, i);
  }
  std::printf("effects-bench screen-text-new %.3f ms\n", Median(newTimes));
}

}  // namespace korvane::bench
