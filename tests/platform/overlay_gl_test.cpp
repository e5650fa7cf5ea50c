// A panel kept above a hosted GL window (the 3D view) that it overlaps, as the screen shows it:
// over the view while the view renders on, again after the view is made anew or raised or the
// form's frame changes, hidden when hidden, with a native window of its own size only, and its controls still
// taking clicks and keys.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3d9/d3d9.h"
#include "platform/vcl/vcl.h"
#include "tests/support/wait.h"
#include "tests/support_gl/gl_window.h"

using namespace korvane;
using namespace korvane::d3d9;

namespace {

constexpr QRgb kPanel = qRgb(0, 0, 255);  // the panel's colour, clBlue
// The cases, each given a place of its own on the screen.
const std::string kCases[] = {"ShowsOverTheRenderingViewUntilHidden",
                              "StaysOverTheViewWhenTheViewIsMadeAnewOrRaisedOrTheFrameChanges",
                              "OnlyThePanelGetsANativeWindowOfItsOwnSize", "ItsControlsTakeClicksAndKeys"};

class OverTheView : public ::testing::Test {
 protected:
  vcl::TForm form{nullptr};
  vcl::TPanel* view = nullptr;
  vcl::TPanel* panel = nullptr;
  vcl::TButton* button = nullptr;
  vcl::TEdit* edit = nullptr;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  D3DCOLOR viewColour = 0xFFFF0000;

  void SetUp() override {
    UseBackend(BackendKind::OpenGL);
    // The screen is shared with the tests that run meanwhile: away from (0, 0), where their
    // windows open, and each case in a place of its own (run as processes of their own, the
    // cases run side by side), so that the screen shows this form alone there.
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const int slot = int(std::find(std::begin(kCases), std::end(kCases), name) - std::begin(kCases)) % 4;
    form.SetBorderStyle(vcl::bsNone);
    form.SetBounds(960, 20 + slot * 250, 320, 240);
    view = new vcl::TPanel(&form);
    view->SetParent(&form);
    view->SetBevelOuter(vcl::bvNone);
    view->SetAlign(vcl::alClient);
    panel = new vcl::TPanel(&form);
    panel->SetParent(&form);
    panel->SetBevelOuter(vcl::bvNone);
    panel->SetColor(vcl::clBlue);
    panel->SetBounds(60, 60, 200, 100);
    panel->SetVisible(false);
    panel->SetAboveHostedWindows(true);
    button = new vcl::TButton(&form);
    button->SetParent(panel);
    button->SetBounds(10, 60, 80, 30);
    edit = new vcl::TEdit(&form);
    edit->SetParent(panel);
    edit->SetBounds(100, 60, 90, 30);
    form.Show();
    form.Widget()->activateWindow();
    MakeDevice();
  }
  void TearDown() override {
    ReleaseDevice();
    UseBackend(BackendKind::Default);
  }
  void MakeDevice() {
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp = GlWindow::PresentParameters(view->Handle());
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, view->Handle(),
                                D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
              D3D_OK);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->HostedWindow(), korvane::test::WaitBoundMs()));
  }
  void ReleaseDevice() {
    if (device) device->Release();
    if (d3d) d3d->Release();
    device = nullptr;
    d3d = nullptr;
  }
  // One frame of the view in its colour, as the main loop renders one.
  void Frame() {
    if (!device) return;
    device->Clear(0, nullptr, D3DCLEAR_TARGET, viewColour, 1.0f, 0);
    device->Present(nullptr, nullptr, nullptr, nullptr);
  }
  // The screen's pixel at a point of the form's client area.
  static QRgb ScreenAt(const QImage& screen, const vcl::TForm& form, int x, int y) {
    const QPoint p = form.Widget()->mapToGlobal(QPoint(x, y));
    return screen.pixel(p) & 0xFFFFFFu;
  }
  QImage Screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }
  // Renders frames until the panel's middle and a point of the view beside it show `inside`
  // and the view's colour (within the tests' common bound); false with the last picture saved when
  // they never do.
  bool Shows(QRgb inside, const std::string& picture) {
    QImage screen;
    const QRgb outside = viewColour & 0xFFFFFFu;
    const bool ok = QTest::qWaitFor(
        [&] {
          Frame();
          vcl::Application->ProcessMessages();
          screen = Screen();
          return ScreenAt(screen, form, 160, 110) == (inside & 0xFFFFFFu) &&
                 ScreenAt(screen, form, 30, 200) == outside && ScreenAt(screen, form, 160, 40) == outside;
        }, korvane::test::WaitBoundMs());
    const QPoint origin = form.Widget()->mapToGlobal(QPoint(0, 0));
    const std::string dir = KORVANE_ARTIFACTS;
    std::filesystem::create_directories(dir);
    screen.copy(origin.x(), origin.y(), 320, 240).save(QString::fromStdString(dir + "/overlay_" + picture + ".png"));
    return ok;
  }
};

TEST_F(OverTheView, ShowsOverTheRenderingViewUntilHidden) {
  ASSERT_TRUE(Shows(viewColour, "hidden"));
  panel->SetVisible(true);
  EXPECT_TRUE(Shows(kPanel, "shown"));
  // The view goes on rendering round the panel.
  viewColour = 0xFF00FF00;
  EXPECT_TRUE(Shows(kPanel, "view_rendering"));
  panel->SetVisible(false);
  EXPECT_TRUE(Shows(viewColour, "hidden_again"));
}

// The view's window made anew (a new device, as a 2D/3D switch makes one), the view raised over
// the panel, the form's frame changed (the window mode): the panel stays over the view, and
// hidden and shown again it comes back over it.
TEST_F(OverTheView, StaysOverTheViewWhenTheViewIsMadeAnewOrRaisedOrTheFrameChanges) {
  const std::vector<std::pair<std::string, std::function<void()>>> steps = {
      {"device_made_anew",
       [&] {
         ReleaseDevice();
         MakeDevice();
       }},
      {"view_brought_to_front", [&] { view->BringToFront(); }},
      {"sizeable_frame", [&] { form.SetBorderStyle(vcl::bsSizeable); }},
      {"no_frame", [&] { form.SetBorderStyle(vcl::bsNone); }},
  };
  panel->SetVisible(true);
  ASSERT_TRUE(Shows(kPanel, "before"));
  for (const auto& [name, step] : steps) {
    step();
    EXPECT_TRUE(Shows(kPanel, name)) << name;
    panel->SetVisible(false);
    EXPECT_TRUE(Shows(viewColour, name + "_hidden")) << name;
    panel->SetVisible(true);
    EXPECT_TRUE(Shows(kPanel, name + "_shown")) << name;
  }
}

// Only the panel becomes a native window beside the view's, at the panel's size; nothing else
// of the form does and no other window appears.
TEST_F(OverTheView, OnlyThePanelGetsANativeWindowOfItsOwnSize) {
  panel->SetVisible(true);
  ASSERT_TRUE(Shows(kPanel, "windows"));
  QWindow* top = form.Widget()->windowHandle();
  ASSERT_NE(top, nullptr);
  std::vector<std::string> children;
  for (QObject* o : top->children())
    if (auto* w = qobject_cast<QWindow*>(o); w && w->isVisible())
      children.push_back(std::to_string(w->width()) + "x" + std::to_string(w->height()) +
                         (w == view->HostedWindow() ? " view" : w == panel->Widget()->windowHandle() ? " panel" : ""));
  std::sort(children.begin(), children.end());
  EXPECT_EQ(children, (std::vector<std::string>{"200x100 panel", "320x240 view"}));
  for (vcl::TWinControl* plain : std::vector<vcl::TWinControl*>{view, button, edit})
    EXPECT_EQ(plain->Widget()->internalWinId(), 0u) << "a plain widget became native";
  int shownTopLevels = 0;
  for (QWindow* w : QGuiApplication::topLevelWindows()) shownTopLevels += w->isVisible();
  EXPECT_EQ(shownTopLevels, 1);
  panel->SetVisible(false);
  vcl::Application->ProcessMessages();
  EXPECT_FALSE(panel->Widget()->windowHandle()->isVisible());
}

// Input that arrives at the panel's window reaches its controls: a click the button, typed
// keys the focused edit box. Which window of the shared screen has the keyboard is not this
// test's to decide (another test's window may take it at any time): the focus is the form's own
// choice of control, and the keys are given to the panel's window.
TEST_F(OverTheView, ItsControlsTakeClicksAndKeys) {
  panel->SetVisible(true);
  ASSERT_TRUE(Shows(kPanel, "input"));
  int clicks = 0;
  button->OnClick = [&](vcl::TObject*) { ++clicks; };
  QWindow* native = panel->Widget()->windowHandle();
  ASSERT_NE(native, nullptr);
  QTest::mouseClick(native, Qt::LeftButton, Qt::NoModifier, QPoint(50, 75));
  EXPECT_EQ(clicks, 1);
  // A click in the view first (it takes the keyboard), then in the edit box.
  auto formFocus = [&] { return form.Widget()->focusWidget(); };
  QTest::mouseClick(view->HostedWindow(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 200));
  EXPECT_NE(formFocus(), edit->Widget());
  QTest::mouseClick(native, Qt::LeftButton, Qt::NoModifier, QPoint(140, 75));
  ASSERT_TRUE(QTest::qWaitFor([&] { return formFocus() == edit->Widget(); }, korvane::test::WaitBoundMs()));
  for (char c : std::string("ok")) QTest::keyClick(native, c);
  EXPECT_EQ(edit->Text(), "ok");
}

}  // namespace
