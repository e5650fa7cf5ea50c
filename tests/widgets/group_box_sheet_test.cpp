// A sheet of the twelve caption positions of the group box and of the image styles, saved as
// widgets-groupbox.png.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <string>

#include "platform/vcl/forms.h"
#include "widgets/group_box.h"
#include "widgets/image_control.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;

namespace {

// Lays out twelve group boxes in a grid of four by three with a row of images below, paints them
// and saves one picture for viewing. The boxes are windowed controls with pictures of their own,
// so after the repaints their pixels are pasted over a copy of the form's picture. The only check
// is that saving succeeds; the look itself is not asserted.
TEST(GroupBoxSheet, CaptionPositionsAndImageStyles) {
  vcl::TForm form{nullptr};
  form.SetBounds(0, 0, 4 * 150 + 20, 3 * 130 + 10 + 100);
  form.Font()->SetName("Arial");
  form.Font()->SetHeight(-13);
  const char* names[12] = {"TopLeft",    "TopCenter",    "TopRight",    "LeftBottom",
                           "LeftCenter", "LeftTop",      "BottomLeft",  "BottomCenter",
                           "BottomRight", "RightTop",    "RightCenter", "RightBottom"};
  for (int i = 0; i < 12; ++i) {
    auto* box = new w::TSknGroupBox(&form);
    box->SetParent(&form);
    box->SetBounds(10 + (i % 4) * 150, 10 + (i / 4) * 130, 140, 120);
    // The loop index is cast to the alignment, so names must keep the order of the enumeration or
    // a box shows the wrong label.
    box->SetAlignment(w::TSknGroupCaptionAlign(i));
    box->SetCaption(std::string("&") + names[i]);
    if (i == 4) box->CaptionFont3D()->SetStyle(w::tdRaised);
    if (i == 11) box->SetEnabled(false);
  }
  vcl::TBitmap pic(20, 10);
  // The channels stay within a byte: 12 * 19 is 228 and 25 * 9 is 225.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x)
      pic.Canvas()->SetPixels(x, y, vcl::RGB(200, 12 * x, 25 * y));
  for (int s = 0; s <= w::sbKeepHeight; ++s) {
    auto* image = new w::TSknNImage(&form);
    image->SetParent(&form);
    image->SetBounds(10 + s * 60, 400, 50, 50);
    image->SetTransparent(false);
    image->Bevel()->SetMode(s % 2 ? w::bmWindows : w::bmCustom);
    image->SetBitmap(&pic);
    image->SetStyle(w::TSknBitmapStyle(s));
  }
  form.Show();
  vcl::Application->ProcessMessages();
  form.Repaint();
  for (int i = 0; i < form.ControlCount(); ++i)
    if (auto* c = dynamic_cast<vcl::TWinControl*>(form.Controls(i))) c->Repaint();

  QImage sheet = form.Picture()->copy();
  for (int i = 0; i < form.ControlCount(); ++i)
    if (auto* c = dynamic_cast<vcl::TWinControl*>(form.Controls(i))) {
      QImage part = c->Picture()->copy();
      // Box 6 stands at (310, 140), so its pixel (0, 0) lands there in the sheet.
      for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x) sheet.setPixel(c->Left() + x, c->Top() + y,
                                                              part.pixel(x, y));
    }
  const QString dir = KORVANE_ARTIFACTS;
  QDir().mkpath(dir);
  EXPECT_TRUE(sheet.save(dir + "/widgets-groupbox.png"));
}

}  // namespace
