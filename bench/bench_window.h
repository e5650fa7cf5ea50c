// The window the GL benchmarks draw in: an 800 x 600 client area filled by one panel, shown
// and with its first messages handled, so the engine can start on the panel at once.
#pragma once

#include "platform/vcl/vcl.h"

namespace korvane::bench {

// The form (the caller deletes it) and the panel filling it.
inline vcl::TPanel* OpenBenchWindow(vcl::TForm*& form) {
  form = vcl::Application->CreateForm<vcl::TForm>();
  form->SetBounds(0, 0, 800, 600);
  form->SetClientWidth(800);
  form->SetClientHeight(600);
  auto* panel = new vcl::TPanel(form);
  panel->SetParent(form);
  panel->SetBevelOuter(vcl::bvNone);
  panel->SetAlign(vcl::alClient);
  form->Show();
  vcl::Application->ProcessMessages();
  return panel;
}

}  // namespace korvane::bench
