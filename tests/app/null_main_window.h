// This build's main window started on the null device, 3D, with the window's later commands and
// its border-picture loads recorded, and Qt events for keys and the mouse sent so that they pass
// the application hook as in the running program. For the app folder's test files.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/shell_forms.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "engine/engine.h"
#include "game3d/design_tables.h"
#include "game3d/game_scene.h"
#include "game3d/scene_state.h"
#include "platform/d3d9/null_backend.h"
#include "platform/settings/paths.h"
#include "platform/sound/output.h"
#include "platform/vcl/dialogs.h"
#include "widgets/library.h"

namespace korvane::app {

// Runs the real main window on a null graphics device with sound off, and lets a test read which
// commands reached it. The window subclass adds an entry to calls for each command it overrides;
// some overrides stop there, others go on to the base class, so a test must name TFMain explicitly
// to run a command that is otherwise just recorded. The fixture prepares the surroundings, builds
// the window, starts 3D and then empties the list; TearDown takes this apart again. The event
// helpers deliver their Qt events before they return.
class RecordingMain : public TFMain {
 public:
  RecordingMain() : TFMain(nullptr) {}
  void btNeuClick(TObject*) override { calls.push_back("btNeuClick"); }
  void bSetPosClick(TObject*) override { calls.push_back("bSetPosClick"); }
  void bOptionenClick(TObject*) override { calls.push_back("bOptionenClick"); }
  void btFileClick(TObject*) override { calls.push_back("btFileClick"); }
  void btSuggestClick(TObject*) override { calls.push_back("btSuggestClick"); }
  void btOptionsCloseClick(TObject* s) override {
    // The entry is made before the base runs, so commands that the base calls in turn are listed
    // after it.
    calls.push_back("btOptionsCloseClick");
    TFMain::btOptionsCloseClick(s);
  }
  void CloseFilePanel() override {
    calls.push_back("CloseFilePanel");
    TFMain::CloseFilePanel();
  }
  void LeaveSetupMode() override { calls.push_back("LeaveSetupMode"); }
  void LoadBorderPictures(int set) override {
    // The set number is part of the entry: set 2 is listed as "LoadBorderPictures 2".
    calls.push_back("LoadBorderPictures " + std::to_string(set));
    TFMain::LoadBorderPictures(set);
  }
  std::vector<std::string> calls;
};

class NullMainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so w_ stays null; TearDown and derived fixtures test w_ for
    // this reason.
    for (const char* file : {"Textures/h2.jpg", "Data/brett1.x", "Textures/fig2d0.bmp"})
      if (settings::FindFileNoCase(settings::ProgramDir(), file).empty())
        GTEST_SKIP() << file << " is missing: assetgen has not run";
    home_ = std::filesystem::path(::testing::TempDir()) / ("null_main_window_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_);
    ::setenv("KORVANE_HOME", home_.c_str(), 1);
    // The library is started once per process: TearDown leaves it running, hence the question.
    if (!widgets::SknLibraryStarted()) widgets::SknLibraryStartup();
    vcl::SetMessageHook([](const vcl::TMessageRequest&) { return int(vcl::mrOk); });
    sound::SetOutputKind(sound::OutputKind::None);
    d3d9::UseBackend(d3d9::BackendKind::Null);
    d3d9::ResetNullConfig();
    // Off: recording every call of every frame cost seconds a file; the few tests that count the
    // device's calls turn it on (broken draw rules are reported without it).
    d3d9::NullLog().enabled = false;
    game3d::FillDesignTables();
    FHelp = new TFHelp(nullptr);
    w_ = std::make_unique<RecordingMain>();
    // A failed ASSERT leaves SetUp with w_ already set, so TearDown still does its full work.
    ASSERT_TRUE(w_->Start3D());
    ASSERT_EQ(game3d::Mode3D, 1);
    QuitRequested = false;
    // The handler holds this fixture's pointer, so TearDown must clear it before the window goes.
    vcl::Application->OnMessage = [this](vcl::TMsg& m, bool& handled) { w_->AppMessage(m, handled); };
    w_->Show();
    w_->calls.clear();
    ClearInput();
  }
  void TearDown() override {
    if (!w_) return;
    vcl::Application->OnMessage = nullptr;
    // These are globals that outlive the window; a value left by one test would reach the next.
    game3d::PhysicsOn = 0;
    game3d::ResizePending = 0;
    chess::SetupMode = false;
    chess::Players[0].IsComputer = false;
    chess::Players[1].IsComputer = true;
    QuitRequested = true;
    w_->Close();
    w_.reset();
    // FHelp was made without an owner, so it is deleted by hand, after the window.
    delete FHelp;
    FHelp = nullptr;
    d3d9::ResetNullConfig();
    sound::SetOutputKind(sound::OutputKind::Device);
    vcl::SetMessageHook(nullptr);
    std::filesystem::remove_all(home_);
  }
  static void ClearInput() {
    for (uint8_t& k : engine::KeyStates) k = 0;
    engine::MouseState = engine::TMouseState{};
  }
  static QString Text(Qt::Key key) {
    // Letters come out in lower case even with Shift among the modifiers: Key_C is 2 past Key_A
    // and gives "c".
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar('a' + (key - Qt::Key_A)));
    if (key == Qt::Key_Space) return " ";
    return {};
  }
  static void Down(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, Text(key));
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    QApplication::sendEvent(target, &press);
  }
  static void Up(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent release(QEvent::KeyRelease, key, mods, Text(key));
    QApplication::sendEvent(target, &release);
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Down(w_->Widget(), key, mods);
    Up(w_->Widget(), key, mods);
  }
  static void Mouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint at) {
    // Qt's held buttons leave out the one just released, but include the one just pressed.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }
  static void MoveTo(QWidget* target, QPoint at, Qt::MouseButtons held = Qt::NoButton) {
    // A move has no button of its own; a drag shows in the held buttons alone.
    QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::NoButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }
  std::filesystem::path home_;
  std::unique_ptr<RecordingMain> w_;
};

}  // namespace korvane::app
