// A program with one form and a few controls, started by form_close_gl_test and closed from
// outside through the window system. "form_close_child finalize" tears the application down
// before main returns, as the game does; "form_close_child leave" returns without it, which the
// application's static destructor must survive.
#include <QCursor>
#include <QPixmap>

#include <cstdio>
#include <cstring>

#include "platform/vcl/vcl.h"

using namespace korvane::vcl;

int main(int argc, char** argv) {
  const bool finalize = argc > 1 && std::strcmp(argv[1], "finalize") == 0;
  Application->Initialize(argc, argv);
  Application->SetTitle("Close test");
  auto* form = Application->CreateForm<TForm>();
  form->SetCaption("Close test");
  form->SetBounds(40, 40, 320, 200);
  auto* button = new TButton(form);
  button->SetParent(form);
  button->SetBounds(8, 8, 100, 28);
  button->SetText("OK");
  auto* list = new TListBox(form);
  list->SetParent(form);
  list->SetBounds(8, 44, 200, 100);
  list->Items()->Add("one");
  // Something keeps happening while the window closes.
  auto* timer = new TTimer(form);
  timer->SetInterval(10);
  int ticks = 0;
  timer->OnTimer = [&](TObject*) { list->Items()->Add(std::to_string(++ticks)); };
  // Screen state that lives in statics: a registered picture cursor in use, the font list.
  QPixmap arrow(16, 16);
  arrow.fill(Qt::red);
  Screen->SetCursors(1, QCursor(arrow));
  Screen->SetCursor(1);
  Screen->Fonts();
  form->Show();
  Application->Run();
  std::printf("closed\n");
  std::fflush(stdout);
  if (finalize) Application->Finalize();
  return 0;
}
