// A small hand-built form, grabbed as a picture (KORVANE_ARTIFACTS/vcl_form.png).
#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/vcl/vcl.h"

using namespace korvane::vcl;

namespace {

// A form built as the program builds its windows: controls in tab order, properties, handlers.
class TFDemo : public TForm {
 public:
  // Each control is created with the form as owner and then placed in it with SetParent, two
  // separate steps. The handlers capture this and reach the controls through the members, so they
  // depend on the form being alive whenever they run.
  explicit TFDemo(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("Korvane");
    SetBounds(0, 0, 320, 220);
    pTop = new TPanel(this);
    pTop->SetParent(this);
    pTop->SetAlign(alTop);
    pTop->SetHeight(36);
    pTop->SetCaption("Partie 1: Weiß am Zug");
    pTop->Font()->SetStyle({fsBold});
    lInfo = new TLabel(this);
    lInfo->SetParent(this);
    lInfo->SetBounds(8, 44, 200, 16);
    lInfo->SetCaption("Gespeicherte Partien:");
    lbGames = new TListBox(this);
    lbGames->SetParent(this);
    lbGames->SetBounds(8, 64, 200, 140);
    lbGames->SetStyle(lbOwnerDrawVariable);
    // Row 0 is 28 pixels high and the others 18, which the test reads back through ItemRect.
    lbGames->OnMeasureItem = [](TWinControl*, int index, int& h) { h = index == 0 ? 28 : 18; };
    lbGames->OnDrawItem = [this](TWinControl*, int index, TRect r, TOwnerDrawState state) {
      TCanvas* c = lbGames->Canvas();
      // The fill comes before the brush is cleared, as it needs the brush's colour. The clear
      // brush then keeps the text from painting a background of its own.
      c->FillRect(r);
      c->Brush()->SetStyle(bsClear);
      if (index == 0) c->Font()->SetStyle({fsBold});
      c->TextOut(r.Left + 4, r.Top + 2, lbGames->Items()->Get(index) + (state.Contains(odSelected) ? " *" : ""));
    };
    for (const char* g : {"Anand - Carlsen 1/2", "Kasparov - Karpov 1-0", "Tal - Botwinnik 0-1"})
      lbGames->Items()->Add(g);
    lbGames->SetItemIndex(1);
    board = new TPaintBox(this);
    board->SetParent(this);
    board->SetBounds(220, 64, 88, 88);
    board->OnPaint = [this](TObject*) {
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          // Eight squares of 11 pixels fill the 88-pixel box. An even x + y gives the light
          // colour, so the top left square is light.
          board->Canvas()->Brush()->SetColor((x + y) % 2 ? RGB(181, 136, 99) : RGB(240, 217, 181));
          board->Canvas()->FillRect(Bounds(x * 11, y * 11, 11, 11));
        }
    };
  }
  TPanel* pTop;
  TLabel* lInfo;
  TListBox* lbGames;
  TPaintBox* board;
};

TEST(Form, HandBuiltFormLooksRight) {
  TFDemo form(nullptr);
  form.Show();
  // Handles pending events so that layout and showing are done before sizes and pixels are read.
  Application->ProcessMessages();
  // Aligned to the top of the client area: the outer width less the two sizing frames.
  EXPECT_EQ(form.pTop->Width(), 320 - 2 * GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(form.pTop->Top(), 0);
  QImage shot = form.Widget()->grab().toImage();
  QDir().mkpath(KORVANE_ARTIFACTS);
  ASSERT_TRUE(shot.save(QString(KORVANE_ARTIFACTS) + "/vcl_form.png"));
  // Turns Qt's pixel into an RGB() value, whose byte order differs, so that it can be compared
  // with VCL colours.
  auto at = [&](int x, int y) { QRgb c = shot.pixel(x, y); return RGB(qRed(c), qGreen(c), qBlue(c)); };
  EXPECT_EQ(at(0, 0), ColorToRGB(clBtnHighlight));   // raised bevel of the panel
  // Row 35 is the last of the 36-pixel panel, where the bevel's shadow runs.
  EXPECT_EQ(at(form.ClientWidth() - 1, 35), ColorToRGB(clBtnShadow));
  EXPECT_EQ(at(225, 66), RGB(240, 217, 181));         // the paint box's first square
  // The box starts at (220, 64), so this is its point (16, 2), in square (1, 0), which is dark.
  // The point before it is (5, 2), in square (0, 0).
  EXPECT_EQ(at(236, 66), RGB(181, 136, 99));
  EXPECT_EQ(form.lbGames->ItemIndex(), 1);
  // A list with single selection has no count of selected rows and answers -1, although row 1 is
  // selected.
  EXPECT_EQ(form.lbGames->SelCount(), -1);
  EXPECT_EQ(form.lbGames->ItemRect(0).Height(), 28);  // variable-height rows
  EXPECT_EQ(form.lbGames->ItemRect(1).Height(), 18);
}

}  // namespace
