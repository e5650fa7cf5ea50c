// Panel backgrounds: building an 800 x 600 TSknPanelFill's buffer from a stretched 1024 x 768
// picture with a grayscale BackFX, and repainting it with twenty transparent controls on it.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "platform/vcl/forms.h"
#include "widgets/library.h"
#include "widgets/panels.h"

namespace vcl = korvane::vcl;
namespace widgets = korvane::widgets;

namespace {

// Sums the processor time of all the process's threads, in seconds. Time spent waiting does not
// count, and only the difference of two readings means anything.
double Cpu() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Paints the panel's picture behind itself, as a transparent label does.
class BackOnly : public widgets::TSknBaseGraphicControl {
 public:
  using TSknBaseGraphicControl::TSknBaseGraphicControl;

 protected:
  void Paint() override {
    if (UsesParentBackground()) PaintBackground(Canvas(), ClientRect(), vcl::TPoint(0, 0));
  }
};

}  // namespace

void PanelsBench() {
  // Qt picks its platform plugin while QApplication is constructed, so the variable has to be set
  // before that.
  if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // QApplication keeps referring to argc and argv, so they are declared before the pointer that
  // owns it and outlive it.
  int argc = 1;
  char name[] = "widget-bench";
  char* argv[] = {name, nullptr};
  std::unique_ptr<QApplication> app;
  if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
  widgets::SknLibraryStartup();
  {
    // Declared before the form and so destroyed after it; the block ends both before
    // SknLibraryShutdown runs.
    vcl::TBitmap picture(1024, 768);
    for (int y = 0; y < 768; y += 16)
      for (int x = 0; x < 1024; x += 16) {
        // The largest x is 1008 and the largest y is 752, giving 252, 250 and 220, so each channel
        // stays within a byte.
        picture.Canvas()->Brush()->SetColor(vcl::RGB(x / 4, y / 3, (x + y) / 8));
        picture.Canvas()->FillRect(vcl::Bounds(x, y, 16, 16));
      }
    vcl::TForm form{nullptr};
    form.SetBounds(0, 0, 820, 620);
    auto* panel = new widgets::TSknPanelFill(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 800, 600);
    panel->FillObject()->SetBitmap(&picture);
    panel->FillObject()->SetTileMode(widgets::tmStretch);
    panel->FillObject()->SetStyle(widgets::sfBitmap);
    panel->BackFX()->SetGrayScale(true);
    for (int i = 0; i < 20; ++i) {
      auto* c = new BackOnly(&form);
      c->SetParent(panel);
      // Five columns by four rows: the last control (i = 19) starts at 620, 440 and ends at 740,
      // 480, inside the panel and overlapping no other.
      c->SetBounds(20 + (i % 5) * 150, 20 + (i / 5) * 140, 120, 40);
    }
    form.Show();
    vcl::Application->ProcessMessages();

    double build = 1e9, paint = 1e9;
    for (int i = 0; i < 10; ++i) {
      double c0 = Cpu();
      panel->BuildBackground(true);
      build = std::min(build, Cpu() - c0);
      // Runs between the two timed stretches, and c0 is read again after it, so neither figure
      // includes it.
      panel->Invalidate();
      c0 = Cpu();
      panel->Update();
      paint = std::min(paint, Cpu() - c0);
    }
    std::printf("panel fill, 800 x 600 (best of 10, one core)\n");
    std::printf("  building the stretched grey background %.2f ms (goal <= 25)\n", build * 1000);
    std::printf("  repainting with 20 transparent controls %.2f ms (goal <= 10)\n", paint * 1000);
  }
  widgets::SknLibraryShutdown();
}
