// The picture of the position on this build's main window (null device, 3D shown): the name a
// chosen file gets, the dialog in the pictures folder, the file as the 2D board's picture pixel
// for pixel (brought in line with the game first), and writes that fail without losing a file.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/position_picture.h"
#include "app/save_folder.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/notation.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/graphics.h"
#include "tests/app/null_main_window.h"
#include "widgets/speed_button.h"

namespace korvane::app {
namespace {

namespace fs = std::filesystem;

TEST(PictureFileName, TheExtensionBecomesBmp) {
  const std::pair<const char*, const char*> cases[] = {
      {"pos.txt", "pos.bmp"},
      {"pos", "pos.bmp"},
      {"/home/a/pos.BMP", "/home/a/pos.bmp"},
      {"/home/a/pos.tar.gz", "/home/a/pos.tar.bmp"},
      {"/home/a.b/pos", "/home/a.b/pos.bmp"},
      {"/home/a/.hidden", "/home/a/.hidden.bmp"},
  };
  for (const auto& [chosen, written] : cases) EXPECT_EQ(PictureFileName(chosen), written) << chosen;
}

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PositionPicture : public NullMainWindow {
 protected:
  void SetUp() override {
    NullMainWindow::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    vcl::SetMessageHook([this](const vcl::TMessageRequest& r) {
      boxes.push_back(r.Text);
      return int(vcl::mrOk);
    });
    vcl::SetFileDialogHook([this](const vcl::TFileDialogRequest& r, std::string& name) {
      requests.push_back(r);
      if (answer.empty()) return false;
      name = answer;
      return true;
    });
  }
  void TearDown() override {
    vcl::SetFileDialogHook(nullptr);
    FailWriteAfterBytes = -1;
    NullMainWindow::TearDown();
  }
  std::string answer;
  std::vector<vcl::TFileDialogRequest> requests;
  std::vector<std::string> boxes;
};

// With the 3D view shown and the 2D board behind the game, the picture still shows the game's
// position: the board is brought in line first, and the file is its picture pixel for pixel.
TEST_F(PositionPicture, TheFileIsTheBoardsPictureOfTheGamesPosition) {
  ASSERT_EQ(w_->Notation->LoadPGN("1. e4 e5 2. Nf3 *"), 0);
  w_->Notation->GoToEnd();
  w_->Brett2D->SetStellung(chess::InitialBoard);
  w_->Brett2D->Redraw();
  const QImage stale = w_->Brett2D->Picture()->Bitmap()->ToImage();

  answer = (home_ / "pos.txt").string();
  w_->btSavePic->OnClick(w_->btSavePic);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].Save);
  EXPECT_EQ(requests[0].Title, "Aktuelle Stellung speichern");
  EXPECT_EQ(requests[0].Filter, "Bitmaps (*.bmp)|*.bmp");
  EXPECT_EQ(requests[0].InitialDir, (home_ / "Pictures").string());
  EXPECT_TRUE(fs::is_directory(home_ / "Pictures")) << "made when first needed";
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(fs::exists(home_ / "pos.txt"));
  ASSERT_TRUE(fs::exists(home_ / "pos.bmp"));

  chess::TSchachbrett shown{};
  w_->Brett2D->GetStellung(shown);
  EXPECT_EQ(shown, chess::Board);
  QImage file;
  ASSERT_TRUE(file.load(QString::fromStdString((home_ / "pos.bmp").string()), "BMP"));
  const QImage board = w_->Brett2D->Picture()->Bitmap()->ToImage().convertToFormat(QImage::Format_RGB32);
  file = file.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(file.size(), board.size());
  EXPECT_EQ(file, board);
  EXPECT_NE(file, stale.convertToFormat(QImage::Format_RGB32)) << "the picture shows the game, not the stale board";
  fs::create_directories(KORVANE_ARTIFACTS);
  file.save(QString::fromStdString(std::string(KORVANE_ARTIFACTS) + "/position_picture_in_3d.png"));

  // A name without extension gets one; a cancelled dialog writes nothing.
  answer = (home_ / "Pictures" / "second").string();
  w_->btSavePicClick(nullptr);
  EXPECT_TRUE(fs::exists(home_ / "Pictures" / "second.bmp"));
  answer.clear();
  const auto count = std::distance(fs::directory_iterator(home_ / "Pictures"), {});
  w_->btSavePicClick(nullptr);
  EXPECT_EQ(std::distance(fs::directory_iterator(home_ / "Pictures"), {}), count);
  EXPECT_TRUE(boxes.empty());
}

// A picture that cannot be written says why; a file of that name stays as it was.
TEST_F(PositionPicture, AFailedWriteIsSaidAndKeepsTheOldFile) {
  std::ofstream(home_ / "kept.bmp", std::ios::binary) << "the old picture";
  answer = (home_ / "kept.bmp").string();
  FailWriteAfterBytes = 100;
  w_->btSavePicClick(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("The picture could not be saved as \"" + answer + "\"\n", 0), 0u) << boxes[0];
  EXPECT_EQ(Read(home_ / "kept.bmp"), "the old picture");
  FailWriteAfterBytes = -1;

  boxes.clear();
  answer = (home_ / "no such folder" / "pos").string();
  w_->btSavePicClick(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("no such folder"), std::string::npos) << boxes[0];
  EXPECT_FALSE(fs::exists(home_ / "no such folder"));
}

}  // namespace
}  // namespace korvane::app
