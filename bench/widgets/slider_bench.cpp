// The option slider: one UserValue step of a 164-pixel segmented progress bar standing on a
// picture panel, drawn at once as the window's mouse-drag handler does it.
#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "platform/vcl/forms.h"
#include "widgets/library.h"
#include "widgets/meters.h"
#include "widgets/panels.h"

namespace vcl = korvane::vcl;
namespace widgets = korvane::widgets;

namespace {
double CpuNow() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
}  // namespace

void SliderBench() {
  if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int argc = 1;
  char name[] = "widget-bench";
  char* argv[] = {name, nullptr};
  std::unique_ptr<QApplication> app;
  if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
  widgets::SknLibraryStartup();
  {
    vcl::TBitmap picture(400, 300);
    for (int y = 0; y < 300; y += 10)
      for (int x = 0; x < 400; x += 10) {
        picture.Canvas()->Brush()->SetColor(vcl::RGB(x / 2, y / 2, 90));
        picture.Canvas()->FillRect(vcl::Bounds(x, y, 10, 10));
      }
    vcl::TForm form{nullptr};
    form.SetBounds(0, 0, 420, 320);
    auto* panel = new widgets::TSknPanelFill(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 400, 300);
    panel->FillObject()->SetBitmap(&picture);
    panel->FillObject()->SetTileMode(widgets::tmStretch);
    panel->FillObject()->SetStyle(widgets::sfBitmap);
    auto* bar = new widgets::TSknProgress(&form);
    bar->SetParent(panel);
    bar->SetBounds(100, 100, 164, 20);
    bar->SmallBar()->SetBarCount(20);
    bar->SmallBar()->SetHSpace(2);
    bar->SetMaxValue(50);
    form.Show();
    vcl::Application->ProcessMessages();

    // Drags across the bar and back: every step moves the value by one unit (2 %), so each
    // one is drawn.
    const int draws = bar->DrawCount();
    int steps = 0;
    const double c0 = CpuNow();
    for (int round = 0; round < 20; ++round)
      for (int v = 1; v <= 100; ++v, ++steps) bar->SetUserValue(v <= 50 ? v : 100 - v);
    const double mean = (CpuNow() - c0) / steps;
    if (bar->DrawCount() - draws != steps) std::printf("  (some steps were not drawn)\n");
    std::printf("option slider, 164 x 20 over a picture panel (mean of 2000 steps, one core)\n");
    std::printf("  one UserValue step drawn at once %.3f ms (goal <= 1)\n", mean * 1000);
  }
  widgets::SknLibraryShutdown();
}
