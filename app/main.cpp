// Korvane: a chess game.
#include <clocale>
#include <cstdlib>
#include <malloc.h>

#include "app/play_window.h"
#include "engine/logger.h"
#include "platform/vcl/forms.h"

int main(int argc, char** argv) {
  using namespace korvane;
  // llvmpipe maps and unmaps large vertex buffers on every draw unless glibc keeps them: 3-4
  // times slower 3D without these.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  // The start/stop log comes first, before any window; its stop entry is written at exit.
  engine::StartLogger();
  std::atexit(engine::StopLogger);
  // Numbers are written and read with "." whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  vcl::Application->Initialize(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  vcl::Application->SetTitle("Korvane");
  auto* window = vcl::Application->CreateForm<app::TPlayWindow>();
  window->RunGame();
  delete window;
  vcl::Application->Finalize();
  return 0;
}
