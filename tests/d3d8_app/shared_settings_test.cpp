// Both builds keep their options in one settings file, each in its own section. Their closes at
// the same moment lose nothing of either section, and a close killed at any moment leaves the
// section as one whole close wrote it. The closes run in child processes, as two programs would.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/registry_settings.h"
#include "d3d8/design_tables.h"
#include "d3d8_app/older_settings.h"
#include "platform/settings/registry.h"
#include "tests/support/sanitized.h"
#include "tests/support/wait.h"

namespace korvane::d3d8 {
namespace {

namespace fs = std::filesystem;
using Section = std::map<std::string, std::string>;

const std::string kCurrentSection = "Software\\Korvane\\30";
const std::string kOlderSection = "Software\\Korvane\\Default";

// Options of round `r`: every value differs from the round before.
app::TLiveSettings CurrentBuildRound(int r) {
  app::TLiveSettings v;
  const bool odd = r % 2 != 0;
  v.Mode3D = v.MusicOn = v.Animated = v.ShowCoordinates = v.UseOpenLib = odd;
  v.UseMultiSampling = v.UseODEStatic = v.UseODEAnim = v.UseAutoSave = v.TeachingMode = odd;
  v.MirrorBoard = v.ReflectionsOn = v.Shadows = v.AskLowFrameRate = v.Windowed = odd;
  v.Level = v.VMusic = v.VSound = v.OpponentItem = v.LiftSlider = v.AnimSpeed = v.Brightness = r;
  v.ShadowQuality = v.DesignIndex = v.WhitePieceSet = v.BlackPieceSet = v.MaterialIndex = v.Environment = r;
  v.PieceSize = float(r) / 100.0f;
  return v;
}

TOlderSettings OlderBuildRound(int r) {
  TOlderSettings v;
  const bool odd = r % 2 != 0;
  v.GrafikMode = v.MusicOn = v.Animated = v.ShowKO = v.UseOpenLib = v.UseMultiSampling = odd;
  v.UseODEStatic = v.UseODEAnim = v.UseAutoSave = v.Lernmodus = v.LichtSpot = odd;
  v.MirrorTisch = v.MirrorBrett = v.Reflections = v.Schatten = v.AskLowFrameRate = odd;
  v.OpponentItem = v.Level = v.Scale = v.Zughoehe = v.VMusic = v.VSound = v.AnimSpeed = r;
  v.Helligkeit = v.TexTisch = v.TexBrett = v.SetFig = v.TexFig = v.Background = r;
  return v;
}

// Each build's close: its own settings read at start, written at the close.
void CloseCurrentBuild(int r) {
  app::TLiveSettings live = CurrentBuildRound(r);
  app::WriteRegistrySettings(live);
}
void CloseOlderBuild(int r) { WriteOlderSettings(OlderBuildRound(r)); }

// The file's sections; a line that is neither a section, a value nor a comment is damage.
struct FileContent {
  std::map<std::string, Section> sections;
  int damagedLines = 0;
};

FileContent ReadContent(const fs::path& file) {
  FileContent content;
  std::ifstream in(file, std::ios::binary);
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      content.sections[section];
    } else if (const auto eq = line.find('='); eq != std::string::npos && eq > 0 && !section.empty()) {
      content.sections[section][line.substr(0, eq)] = line.substr(eq + 1);
    } else {
      ++content.damagedLines;
    }
  }
  return content;
}

// Runs `work` in a child process once `start` is closed by the parent; the child ends with
// _exit, so that nothing of the test program's teardown runs in it. With `ready` named, the
// child makes that file once `prepare` is done.
pid_t Spawn(int (&start)[2], const std::function<void()>& prepare, const std::function<void()>& work,
            const fs::path& ready = {}) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(start[1]);
    prepare();
    if (!ready.empty()) std::ofstream{ready};
    char c;
    while (::read(start[0], &c, 1) < 0) {
    }
    work();
    ::_exit(0);
  }
  return pid;
}

int ExitStatus(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class SharedSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::path(::testing::TempDir()) / ("d3d8_app_shared_settings_" + std::to_string(::getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_);
    UseHome(home_);
    // What one uninterrupted close of each build writes, per round, on a file of its own.
    const fs::path alone = home_ / "alone";
    fs::create_directories(alone);
    UseHome(alone);
    for (int r = kFirstRound; r < kFirstRound + kRounds; ++r) {
      fs::remove(alone / "korvane.ini");
      settings::ResetSettingsCache();
      CloseCurrentBuild(r);
      CloseOlderBuild(r);
      const FileContent content = ReadContent(alone / "korvane.ini");
      current_[r] = content.sections.at(kCurrentSection);
      older_[r] = content.sections.at(kOlderSection);
    }
    fs::remove_all(alone);
    UseHome(home_);
  }
  void TearDown() override {
    settings::ResetSettingsCache();
    fs::remove_all(home_);
  }
  static void UseHome(const fs::path& home) {
    ::setenv("KORVANE_HOME", home.c_str(), 1);
    settings::ResetSettingsCache();
  }
  fs::path File() const { return home_ / "korvane.ini"; }
  // Files beside the settings file other than itself and its lock: temporaries, a copy of a
  // damaged file.
  std::vector<std::string> StrayFiles() const {
    std::vector<std::string> stray;
    for (const auto& entry : fs::directory_iterator(home_)) {
      const std::string name = entry.path().filename().string();
      if (name != "korvane.ini" && name != "korvane.ini.lock") stray.push_back(name);
    }
    return stray;
  }

  // Under the sanitizers a fork of the large test process costs many times as long, and there
  // the closes' code paths matter more than the chance of a rare race: fewer rounds, still each
  // order of the closes twice, and fewer kills (each still at an arbitrary moment of a close).
  static constexpr int kFirstRound = 2, kRounds = korvane::test::UnderSanitizers ? 6 : 50;
  static constexpr int kKills = korvane::test::UnderSanitizers ? 6 : 20;
  fs::path home_;
  std::map<int, Section> current_, older_;
};

TEST_F(SharedSettingsTest, BothBuildsClosingAtOnceLoseNothing) {
  for (int r = kFirstRound; r < kFirstRound + kRounds; ++r) {
    SCOPED_TRACE("round " + std::to_string(r));
    // Both programs read the file as the round before left it, and close at the same moment.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    const pid_t current = Spawn(start, [] { app::ReadRegistrySettings(); }, [r] { CloseCurrentBuild(r); });
    const pid_t older = Spawn(start, [] { ReadOlderSettings(BackgroundCount); }, [r] { CloseOlderBuild(r); });
    ::close(start[0]);
    ::close(start[1]);
    EXPECT_EQ(ExitStatus(current), 0);
    EXPECT_EQ(ExitStatus(older), 0);
    FileContent content = ReadContent(File());
    EXPECT_EQ(content.damagedLines, 0);
    EXPECT_EQ(content.sections[kCurrentSection], current_[r]);
    EXPECT_EQ(content.sections[kOlderSection], older_[r]);
    EXPECT_EQ(StrayFiles(), std::vector<std::string>{});
    if (HasFailure()) break;
  }
}

// Two programs of the current build and one of the older build on one file, each with one
// option changed since it read the file, close at once: every change is kept, and the values a
// program left alone keep what the other wrote. Closes at once may also follow each other, so
// some rounds let one of the two end its close before the other begins.
TEST_F(SharedSettingsTest, ProgramsOfOneBuildClosingAtOnceKeepEachOnesChange) {
  // The first round starts with no file: its section is what a close of the defaults writes.
  UseHome(home_ / "alone");
  fs::create_directories(home_ / "alone");
  app::TLiveSettings defaults = app::ReadRegistrySettings();
  app::WriteRegistrySettings(defaults);
  Section before = ReadContent(home_ / "alone" / "korvane.ini").sections.at(kCurrentSection);
  fs::remove_all(home_ / "alone");
  UseHome(home_);
  const fs::path sync = home_ / "sync";
  // A program of the current build: reads its options at start, turns `option` over and writes
  // them at its close, which waits for `after` when named and then makes `closed`.
  auto program = [&](int (&start)[2], bool app::TLiveSettings::*option, const std::string& name,
                     const std::string& after) {
    auto live = std::make_shared<app::TLiveSettings>();
    const fs::path wait = after.empty() ? fs::path() : sync / (after + ".closed");
    return Spawn(start, [live] { *live = app::ReadRegistrySettings(); },
                 [live, option, wait, closed = sync / (name + ".closed")] {
                   if (!wait.empty() && !test::WaitUntil([&] { return fs::exists(wait); })) ::_exit(1);
                   app::TLiveSettings& v = *live;
                   v.*option = !(v.*option);
                   app::WriteRegistrySettings(v);
                   std::ofstream{closed};
                 },
                 sync / (name + ".ready"));
  };
  auto turned = [](const std::string& flag) { return flag == "0" ? "1" : "0"; };
  for (int r = kFirstRound; r < kFirstRound + kRounds; ++r) {
    SCOPED_TRACE("round " + std::to_string(r));
    settings::ResetSettingsCache();  // the children read the file for themselves
    fs::create_directories(sync);
    // 0: both at once; 1: teaching mode's close ends first; 2: the opening book's.
    const int order = r % 3;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    const pid_t teaching = program(start, &app::TLiveSettings::TeachingMode, "teaching", order == 2 ? "book" : "");
    const pid_t book = program(start, &app::TLiveSettings::UseOpenLib, "book", order == 1 ? "teaching" : "");
    const pid_t older = Spawn(start, [] { ReadOlderSettings(BackgroundCount); }, [r] { CloseOlderBuild(r); },
                              sync / "older.ready");
    ::close(start[0]);
    // All three have read the file before any of them closes.
    const bool allRead = test::WaitUntil([&] {
      return fs::exists(sync / "teaching.ready") && fs::exists(sync / "book.ready") && fs::exists(sync / "older.ready");
    });
    ::close(start[1]);
    EXPECT_EQ(ExitStatus(teaching), 0);
    EXPECT_EQ(ExitStatus(book), 0);
    EXPECT_EQ(ExitStatus(older), 0);
    ASSERT_TRUE(allRead);
    fs::remove_all(sync);
    Section expected = before;
    expected["Lernmodus"] = turned(before["Lernmodus"]);
    expected["UseOpenLib"] = turned(before["UseOpenLib"]);
    FileContent content = ReadContent(File());
    EXPECT_EQ(content.damagedLines, 0);
    EXPECT_EQ(content.sections[kCurrentSection], expected);
    EXPECT_EQ(content.sections[kOlderSection], older_[r]);
    EXPECT_EQ(StrayFiles(), std::vector<std::string>{});
    if (HasFailure()) break;
    before = content.sections[kCurrentSection];
  }
}

// Two programs of the older build read the file; one (B) chooses a background and closes, then
// the other (A) closes, having left its background alone or chosen one. A background left alone
// keeps B's choice, also where B's erased the name of the user's picture; A's own choice is the
// last one. Pictures of the user's are the items from BackgroundCount on.
TEST_F(SharedSettingsTest, AnOlderProgramThatLeftTheBackgroundAloneKeepsAnothersChoice) {
  constexpr int kPictures = 3;
  struct Choice {
    int background = -1;  // -1: left as read
    std::string file;     // the user's picture's name
  };
  const struct {
    const char* name;
    Choice start, b, a, after;
  } cases[] = {
      {"a built-in replaces a picture", {BackgroundCount, "mine.jpg"}, {20, ""}, {}, {20, ""}},
      {"another picture", {BackgroundCount, "mine.jpg"}, {BackgroundCount + 1, "other.jpg"}, {}, {BackgroundCount + 1, "other.jpg"}},
      {"a picture replaces a built-in", {3, ""}, {BackgroundCount, "mine.jpg"}, {}, {BackgroundCount, "mine.jpg"}},
      {"A chooses last", {BackgroundCount, "mine.jpg"}, {20, ""}, {BackgroundCount + 2, "third.jpg"}, {BackgroundCount + 2, "third.jpg"}},
  };
  const fs::path ready = home_ / "a.ready";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(ready);
    std::string start = "[" + kOlderSection + "]\nBackGround=" + std::to_string(c.start.background) + "\n";
    if (!c.start.file.empty()) start += "BackGroundFile=" + c.start.file + "\n";
    std::ofstream(File(), std::ios::binary) << start;
    settings::ResetSettingsCache();  // the children read the file for themselves
    // A program: reads at start; at its close takes `choice` (when any) and writes.
    auto program = [](int (&pipeEnds)[2], const Choice& choice, const fs::path& readyFile) {
      auto v = std::make_shared<TOlderSettings>();
      return Spawn(pipeEnds, [v] { *v = ReadOlderSettings(BackgroundCount + kPictures); },
                   [v, choice] {
                     if (choice.background >= 0) {
                       v->Background = choice.background;
                       v->BackgroundFile = choice.file;
                     }
                     WriteOlderSettings(*v);
                   },
                   readyFile);
    };
    int startA[2], startB[2];
    ASSERT_EQ(::pipe(startA), 0);
    const pid_t a = program(startA, c.a, ready);
    ::close(startA[0]);
    const bool aRead = test::WaitUntil([&] { return fs::exists(ready); });
    ASSERT_EQ(::pipe(startB), 0);
    const pid_t b = program(startB, c.b, {});
    ::close(startB[0]);
    ::close(startB[1]);
    EXPECT_EQ(ExitStatus(b), 0);
    ::close(startA[1]);
    EXPECT_EQ(ExitStatus(a), 0);
    ASSERT_TRUE(aRead);
    Section section = ReadContent(File()).sections[kOlderSection];
    EXPECT_EQ(section["BackGround"], std::to_string(c.after.background));
    EXPECT_EQ(section.count("BackGroundFile") ? section["BackGroundFile"] : "", c.after.file);
    settings::ResetSettingsCache();
    const TOlderSettings next = ReadOlderSettings(BackgroundCount + kPictures);
    EXPECT_EQ(next.Background, c.after.background);
    EXPECT_EQ(next.BackgroundFile, c.after.file);
  }
}

TEST_F(SharedSettingsTest, AKilledCloseLeavesTheSectionOfAWholeClose) {
  for (int attempt = 0; attempt < kKills; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    fs::remove(File());
    // A program closing again and again, each close with the next round's values, killed once
    // its first close is in the file: at an arbitrary moment of a later one.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    const pid_t pid = Spawn(start, [] {}, [] {
      for (int r = kFirstRound;; r = r + 1 < kFirstRound + kRounds ? r + 1 : kFirstRound) CloseCurrentBuild(r);
    });
    ::close(start[0]);
    ::close(start[1]);
    const bool closed = test::WaitUntil([&] {
      return ReadContent(File()).sections[kCurrentSection].size() == current_[kFirstRound].size();
    });
    ::kill(pid, SIGKILL);
    EXPECT_EQ(ExitStatus(pid), 128 + SIGKILL);
    ASSERT_TRUE(closed) << "the first close never reached the file";
    FileContent content = ReadContent(File());
    EXPECT_EQ(content.damagedLines, 0);
    const int round = std::atoi(content.sections[kCurrentSection]["Level"].c_str());
    ASSERT_TRUE(current_.count(round)) << "Level=" << content.sections[kCurrentSection]["Level"];
    EXPECT_EQ(content.sections[kCurrentSection], current_[round]);
    // The next save (here the other build's close) clears what the killed one left behind and
    // keeps the section.
    settings::ResetSettingsCache();
    CloseOlderBuild(kFirstRound);
    content = ReadContent(File());
    EXPECT_EQ(content.sections[kCurrentSection], current_[round]);
    EXPECT_EQ(content.sections[kOlderSection], older_[kFirstRound]);
    EXPECT_EQ(StrayFiles(), std::vector<std::string>{});
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace korvane::d3d8
