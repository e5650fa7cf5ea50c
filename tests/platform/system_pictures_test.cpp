// The system's pictures from the program's resources: message-box icons, check-box and radio cells.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/vcl/vcl.h"
#include "platform/vcl/system_pictures.h"

using namespace korvane::vcl;

namespace {

// Checks the built-in pictures pixel by pixel: shared icons by their id, then the check-box and
// radio cells that the frame-drawing call paints into a small bitmap. The cell tests fill the
// bitmap with a marker colour, draw one state, and copy all pixels out, so states can be compared
// as whole pictures. Check boxes must cover the marker completely, while radio cells must leave it
// in the corners.
TEST(SystemPictures, FourIconsAreSharedAndTransparentAroundTheSign) {
  for (int id : {IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK}) {
    SCOPED_TRACE(id);
    TIcon* icon = LoadIcon(nullptr, id);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->Width(), 32);
    EXPECT_EQ(icon->Height(), 32);
    // The second load returns the very same object, so changing or deleting it through one holder
    // would affect the others.
    EXPECT_EQ(LoadIcon(nullptr, id), icon);
    const QImage img = icon->ToImage();
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(img.pixel(16, 16)), 255);
  }
  // In Win32 the four icons have the ids 32513 to 32516; these two are the neighbours on either
  // side.
  EXPECT_EQ(LoadIcon(nullptr, 32512), nullptr);
  EXPECT_EQ(LoadIcon(nullptr, 32517), nullptr);
}

TEST(SystemPictures, CheckBoxCellsByState) {
  TBitmap bmp(13, 13, pf24bit);
  // Refills the bitmap on every call, so no state shows through from the one before. Pixels are
  // stored row by row, so (x, y) is at y * 13 + x and the centre at 6 * 13 + 6 = 84.
  auto cell = [&](UINT state) {
    bmp.Canvas()->Brush()->SetColor(clFuchsia);
    bmp.Canvas()->FillRect(Rect(0, 0, 13, 13));
    EXPECT_TRUE(DrawFrameControl(bmp.Canvas(), Rect(0, 0, 13, 13), DFC_BUTTON, state));
    std::vector<TColor> px;
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 13; ++x) px.push_back(bmp.Canvas()->Pixels(x, y));
    return px;
  };
  const auto unchecked = cell(DFCS_BUTTONCHECK), checked = cell(DFCS_BUTTONCHECK | DFCS_CHECKED);
  const auto inactive = cell(DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE);
  const auto grey = cell(DFCS_BUTTON3STATE | DFCS_CHECKED);
  const auto flat = cell(DFCS_BUTTONCHECK | DFCS_FLAT);
  EXPECT_EQ(std::count(unchecked.begin(), unchecked.end(), clFuchsia), 0);  // the cell is covered
  // The mark sits in the middle; the frame is the same in both.
  EXPECT_NE(unchecked[6 * 13 + 6], checked[6 * 13 + 6]);
  EXPECT_EQ(checked[6 * 13 + 6], clBlack);
  EXPECT_EQ(unchecked[0], checked[0]);
  EXPECT_NE(inactive, checked);
  EXPECT_NE(grey, checked);
  EXPECT_NE(flat, unchecked);
  // Other sizes are the same cell stretched nearest-pixel.
  TBitmap big(26, 26, pf24bit);
  ASSERT_TRUE(DrawFrameControl(big.Canvas(), Rect(0, 0, 26, 26), DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED));
  // Each source pixel becomes a 2 by 2 block, and its lower right pixel is read: cell pixel (6, 6)
  // is found at (13, 13).
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 13; ++x) ASSERT_EQ(big.Canvas()->Pixels(2 * x + 1, 2 * y + 1), checked[std::size_t(y * 13 + x)]);
  EXPECT_FALSE(DrawFrameControl(bmp.Canvas(), Rect(0, 0, 13, 13), DFC_BUTTON, 0x10));  // not a check box
  EXPECT_FALSE(DrawFrameControl(nullptr, Rect(0, 0, 13, 13), DFC_BUTTON, DFCS_BUTTONCHECK));
}

TEST(SystemPictures, RadioCellsByStateLeaveTheirSurround) {
  TBitmap bmp(13, 13, pf24bit);
  // Olive marks the surround here, which leaves fuchsia free for the check further down.
  auto cell = [&](UINT state) {
    bmp.Canvas()->Brush()->SetColor(clOlive);
    bmp.Canvas()->FillRect(Rect(0, 0, 13, 13));
    EXPECT_TRUE(DrawFrameControl(bmp.Canvas(), Rect(0, 0, 13, 13), DFC_BUTTON, state));
    std::vector<TColor> px;
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 13; ++x) px.push_back(bmp.Canvas()->Pixels(x, y));
    return px;
  };
  const UINT R = DFCS_BUTTONRADIO;
  const std::vector<std::vector<TColor>> cells = {
      cell(R), cell(R | DFCS_INACTIVE), cell(R | DFCS_CHECKED), cell(R | DFCS_CHECKED | DFCS_INACTIVE),
      cell(R | DFCS_FLAT), cell(R | DFCS_FLAT | DFCS_CHECKED)};
  // Compares all 15 pairs of the six states, so no two may share a picture.
  for (std::size_t i = 0; i < cells.size(); ++i)
    for (std::size_t j = i + 1; j < cells.size(); ++j) EXPECT_NE(cells[i], cells[j]) << i << " " << j;
  for (const auto& c : cells) {
    EXPECT_EQ(c[0], clOlive);  // round: the corners keep what was there
    EXPECT_EQ(c[12 * 13 + 12], clOlive);
    // Nothing here was filled with fuchsia, so such a pixel could only come from the picture
    // itself.
    EXPECT_EQ(std::count(c.begin(), c.end(), clFuchsia), 0);
  }
  // The dot: black when checked, none when not; the ring is the same.
  EXPECT_EQ(cells[2][6 * 13 + 6], clBlack);
  EXPECT_NE(cells[0][6 * 13 + 6], clBlack);
  // Index 6 is the middle of the top row, where the ring runs.
  EXPECT_EQ(cells[0][6], cells[2][6]);
  EXPECT_FALSE(DrawFrameControl(bmp.Canvas(), Rect(0, 0, 13, 13), DFC_BUTTON, R | 0x10));
}

}  // namespace
