// The chat line on the OpenGL device (needs the test display): a line written without a network
// game stands in the middle of the 3D view, over the board's wooden squares, and a few seconds
// after it came its letters and shadow still stand out from the board as they did at first.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/shell_forms.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "effects/sprite.h"
#include "engine/engine.h"
#include "game3d/design_tables.h"
#include "game3d/scene_state.h"
#include "platform/d3d9/d3d9.h"
#include "platform/settings/paths.h"
#include "platform/sound/output.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "tests/support/held_engine_clock.h"
#include "tests/support/wait.h"
#include "tests/support_gl/gl_window.h"
#include "widgets/library.h"

namespace korvane::app {
namespace {

class ChatTextOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"Textures/h2.jpg", "Data/brett1.x"})
      if (settings::FindFileNoCase(settings::ProgramDir(), file).empty())
        GTEST_SKIP() << file << " is missing: assetgen has not run";
    home_ = std::filesystem::path(::testing::TempDir()) / ("chat_text_gl_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_);
    ::setenv("KORVANE_HOME", home_.c_str(), 1);
    if (!widgets::SknLibraryStarted()) widgets::SknLibraryStartup();
    vcl::SetMessageHook([](const vcl::TMessageRequest&) { return int(vcl::mrOk); });
    sound::SetOutputKind(sound::OutputKind::None);
    d3d9::UseBackend(d3d9::BackendKind::OpenGL);
    game3d::FillDesignTables();
    FHelp = new TFHelp(nullptr);
    w_ = std::make_unique<TFMain>(nullptr);
    w_->SetBounds(0, 0, 1024, 768);
    ASSERT_TRUE(w_->Start3D());
    ASSERT_EQ(game3d::Mode3D, 1);
    QuitRequested = false;
    w_->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w_->Widget(), korvane::test::WaitBoundMs()));
  }
  void TearDown() override {
    if (w_) {
      QuitRequested = true;
      w_->Close();
      w_.reset();
    }
    delete FHelp;
    FHelp = nullptr;
    d3d9::UseBackend(d3d9::BackendKind::Default);
    sound::SetOutputKind(sound::OutputKind::Device);
    vcl::SetMessageHook(nullptr);
    if (!home_.empty()) std::filesystem::remove_all(home_);
  }
  // A pass of the main loop after the held clock moved on by a frame's time.
  void Pass(korvane::test::HeldEngineClock& clock) {
    clock.Advance(FrameSeconds);
    vcl::Application->ProcessMessages();
    w_->MainLoopPass();
  }
  std::vector<d3d9::DWORD> Shot(int& width, int& height) {
    using namespace d3d9;
    IDirect3DDevice9* device = engine::TheEngine->Device;
    IDirect3DSurface9* back = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    if (!back) return {};
    D3DSURFACE_DESC d{};
    back->GetDesc(&d);
    width = int(d.Width);
    height = int(d.Height);
    std::vector<DWORD> pixels = korvane::GlWindow::ReadSurface(device, back, width, height);
    back->Release();
    return pixels;
  }

  static constexpr double FrameSeconds = 0.05;
  std::filesystem::path home_;
  std::unique_ptr<TFMain> w_;
};

double Luma(d3d9::DWORD c) {
  return 0.299 * double(c >> 16 & 0xFF) + 0.587 * double(c >> 8 & 0xFF) + 0.114 * double(c & 0xFF);
}

TEST_F(ChatTextOnScreen, AChatLineStillStandsOutFromTheBoardAFewSecondsAfterItCame) {
  ASSERT_TRUE(chess::EngineReady());
  korvane::test::HeldEngineClock clock;
  // Frames of a steady rate first: a new text fades by the frames' average time.
  for (int i = 0; i < 40; ++i) Pass(clock);
  w_->edNachricht->SetText("Hello there, good move");
  w_->bMsgSendClick(nullptr);
  const int32_t index = chess::CurrentScreenText();
  ASSERT_GE(index, 0);
  auto* text = dynamic_cast<engine::TScreenText*>(engine::TheEngine->Sprites[std::size_t(index)]);
  ASSERT_NE(text, nullptr);
  int width = 0, height = 0;
  // The text's pixels at `seconds` after it came, and the board behind them.
  std::vector<d3d9::DWORD> first, later, board;
  Pass(clock);
  first = Shot(width, height);
  for (double age = FrameSeconds; age < 3.0; age += FrameSeconds) Pass(clock);
  ASSERT_EQ(engine::TheEngine->Sprites[std::size_t(index)], text) << "the line is gone after 3 s";
  later = Shot(width, height);
  text->Position.x += 100000;  // out of the view for a frame
  Pass(clock);
  board = Shot(width, height);
  text->Position.x -= 100000;
  korvane::GlWindow::SavePixels(first, width, height, "chat_text_first.png");
  korvane::GlWindow::SavePixels(later, width, height, "chat_text_3s.png");
  ASSERT_EQ(first.size(), board.size());
  ASSERT_EQ(later.size(), board.size());
  // The text's own pixels: those of its picture that differ from the board when it came.
  float x = 0, y = 0;
  text->GetPosition(x, y);
  const int left = std::max(0, int(x + text->AnchorOffset.x)), top = std::max(0, int(y + text->AnchorOffset.y));
  const int right = std::min(width, left + text->BitmapWidth), bottom = std::min(height, top + text->BitmapHeight);
  double atFirst = 0, atThree = 0, boardLuma = 0;
  int count = 0;
  for (int row = top; row < bottom; ++row)
    for (int col = left; col < right; ++col) {
      const std::size_t i = std::size_t(row * width + col);
      const double behind = Luma(board[i]);
      if (std::abs(Luma(first[i]) - behind) < 30) continue;
      atFirst += std::abs(Luma(first[i]) - behind);
      atThree += std::abs(Luma(later[i]) - behind);
      boardLuma += behind;
      ++count;
    }
  ASSERT_GT(count, 200) << "the text's pixels were not found";
  atFirst /= count;
  atThree /= count;
  EXPECT_GT(boardLuma / count, 120) << "the line stands over the light wood";
  EXPECT_GE(atThree, 0.8 * atFirst) << "the contrast to the board fell from " << atFirst << " to " << atThree;
}

}  // namespace
}  // namespace korvane::app
