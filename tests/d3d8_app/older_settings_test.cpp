// The older program's section "Default": defaults, bounds, names, and the other build's section
// living beside it in the same file.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/registry_settings.h"
#include "d3d8/design_tables.h"
#include "d3d8_app/older_settings.h"
#include "platform/settings/registry.h"

namespace korvane::d3d8 {
namespace {

namespace fs = std::filesystem;

class OlderSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::path(::testing::TempDir()) / ("d3d8_app_settings_" + std::to_string(::getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_);
    ::setenv("KORVANE_HOME", home_.c_str(), 1);
    settings::ResetSettingsCache();  // each test is a new run of the program
  }
  void TearDown() override { fs::remove_all(home_); }
  fs::path File() const { return home_ / "korvane.ini"; }
  void WriteFile(const std::string& text) const { std::ofstream(File(), std::ios::binary) << text; }
  std::string ReadFile() const {
    std::ifstream in(File(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path home_;
};

TEST_F(OlderSettingsTest, AFirstRunReadsTheDefaultsAndWritesThemWithMusicOff) {
  const TOlderSettings read = ReadOlderSettings(BackgroundCount);
  const TOlderSettings defaults;
  EXPECT_TRUE(read.GrafikMode);
  EXPECT_EQ(read.OpponentItem, 3);
  EXPECT_EQ(read.Level, 4);
  EXPECT_EQ(read.Scale, 130);
  EXPECT_EQ(read.AnimSpeed, 3);
  EXPECT_EQ(read.Helligkeit, 200);
  EXPECT_EQ(read.Background, 10);
  EXPECT_EQ(read.TexTisch, defaults.TexTisch);
  EXPECT_TRUE(read.MirrorTisch && read.MirrorBrett && !read.Schatten && !read.LichtSpot);
  WriteOlderSettings(read);
  const std::string file = ReadFile();
  for (const char* line : {"[Software\\Korvane\\Default]", "GrafikMode=1", "MusicOn=0", "BackGround=10", "TexFig=4",
                           "AskLowFrameRate=1", "Zughoehe=1"})
    EXPECT_NE(file.find(line), std::string::npos) << line << " in\n" << file;
  EXPECT_EQ(file.find("Background="), std::string::npos) << file;
}

TEST_F(OlderSettingsTest, StoredValuesAreBoundedOrReadAsTheirDefaults) {
  struct Case {
    const char* stored;  // the line under [Software\Korvane\Default]
    int (*field)(const TOlderSettings&);
    int expected;
  };
  const Case cases[] = {
      {"Opponent=0", [](const TOlderSettings& v) { return v.OpponentItem; }, 1},
      {"Opponent=7", [](const TOlderSettings& v) { return v.OpponentItem; }, 4},
      {"Zughoehe=12", [](const TOlderSettings& v) { return v.Zughoehe; }, 10},
      {"Zughoehe=-3", [](const TOlderSettings& v) { return v.Zughoehe; }, 0},
      {"AnimSpeed=0", [](const TOlderSettings& v) { return v.AnimSpeed; }, 1},
      {"Level=20", [](const TOlderSettings& v) { return v.Level; }, 20},
      {"Level=0", [](const TOlderSettings& v) { return v.Level; }, 1},
      // Deeper than the search deepens: held where it stops.
      {"Level=21", [](const TOlderSettings& v) { return v.Level; }, 20},
      {"Level=100", [](const TOlderSettings& v) { return v.Level; }, 20},
      {"Level=2147483647", [](const TOlderSettings& v) { return v.Level; }, 20},
      {"VSound=300", [](const TOlderSettings& v) { return int(v.VSound); }, 50},
      {"VMusic=-200", [](const TOlderSettings& v) { return int(v.VMusic); }, 0},
      {"Helligkeit=999", [](const TOlderSettings& v) { return v.Helligkeit; }, 200},
      {"TexFig=99", [](const TOlderSettings& v) { return v.TexFig; }, 4},
      {"TexFig=-1", [](const TOlderSettings& v) { return v.TexFig; }, 0},
      {"TexTisch=10", [](const TOlderSettings& v) { return v.TexTisch; }, 10},
      {"TexTisch=11", [](const TOlderSettings& v) { return v.TexTisch; }, 3},
      {"TexBrett=10", [](const TOlderSettings& v) { return v.TexBrett; }, 2},
      {"SetFig=9", [](const TOlderSettings& v) { return v.SetFig; }, 2},
      {"Background=22", [](const TOlderSettings& v) { return v.Background; }, 0},
      {"Background=21", [](const TOlderSettings& v) { return v.Background; }, 21},
      {"Background=-1", [](const TOlderSettings& v) { return v.Background; }, 0},
      {"Scale=abc", [](const TOlderSettings& v) { return v.Scale; }, 130},
      {"Scale=0", [](const TOlderSettings& v) { return v.Scale; }, 130},
      // A number of any length is brought into range by its sign, as a short one is.
      {"Level=99999999999999999999", [](const TOlderSettings& v) { return v.Level; }, 20},
      {"Level=99999999999", [](const TOlderSettings& v) { return v.Level; }, 20},
      {"Level=-99999999999", [](const TOlderSettings& v) { return v.Level; }, 1},
      {"Helligkeit=-99999999999999999999", [](const TOlderSettings& v) { return v.Helligkeit; }, 0},
      {"Zughoehe=99999999999", [](const TOlderSettings& v) { return v.Zughoehe; }, 10},
      {"TexFig=-99999999999", [](const TOlderSettings& v) { return v.TexFig; }, 0},
      {"TexTisch=99999999999", [](const TOlderSettings& v) { return v.TexTisch; }, 3},
      {"Background=-99999999999", [](const TOlderSettings& v) { return v.Background; }, 0},
      {"Scale=99999999999", [](const TOlderSettings& v) { return v.Scale; }, 130},
      {"Level=1e99", [](const TOlderSettings& v) { return v.Level; }, 4},
      {"VSound=0", [](const TOlderSettings& v) { return int(v.SoundOn); }, 0},
      {"GrafikMode=abc", [](const TOlderSettings& v) { return int(v.GrafikMode); }, 1},
  };
  for (const Case& c : cases) {
    WriteFile(std::string("[Software\\Korvane\\Default]\n") + c.stored + "\n");
    EXPECT_EQ(c.field(ReadOlderSettings(BackgroundCount)), c.expected) << c.stored;
  }
}

TEST_F(OlderSettingsTest, BackGroundReplacesBackgroundAndBothBuildsSectionsSurviveEachOther) {
  WriteFile("[Software\\Korvane\\30]\nLevel=7\nEnvironment=3\n[Software\\Korvane\\Default]\nBackground=5\nLevel=6\n");
  TOlderSettings v = ReadOlderSettings(BackgroundCount);
  EXPECT_EQ(v.Background, 5);
  v.Background = 7;
  WriteOlderSettings(v);
  // One value under either spelling (the store compares names without case).
  std::string file = ReadFile();
  for (char& c : file) c = char(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t at = file.find("background=7");
  EXPECT_NE(at, std::string::npos) << file;
  EXPECT_EQ(file.find("background=", at + 1), std::string::npos) << file;
  EXPECT_EQ(ReadOlderSettings(BackgroundCount).Background, 7);

  // The other build reads its own section as it left it and writes it back; this one's stays.
  app::TLiveSettings other = app::ReadRegistrySettings();
  EXPECT_EQ(other.Level, 7);
  EXPECT_EQ(other.Environment, 3);
  app::WriteRegistrySettings(other);
  const TOlderSettings again = ReadOlderSettings(BackgroundCount);
  EXPECT_EQ(again.Level, 6);
  EXPECT_EQ(again.Background, 7);
  EXPECT_EQ(app::ReadRegistrySettings().Level, 7);
}

// This build hosts on the network values of the other build's section: its close writes the port
// back as it used it where the file holds it, "NetBind" as the player wrote it, and leaves that
// section's other values.
TEST_F(OlderSettingsTest, TheNetworkValuesAreWrittenBackAsUsed) {
  WriteFile("[Software\\Korvane\\30]\nNetPort=99999999\nNetBind=999.999.999.999\nLevel=7\n");
  const TOlderSettings read = ReadOlderSettings(BackgroundCount);
  const app::TLiveSettings net = app::ReadRegistrySettings();  // as the network link reads them
  WriteOlderSettings(read);
  const std::string file = ReadFile();
  for (const std::string& line : {"NetPort=" + std::to_string(net.NetPort), "NetBind=" + net.NetBind, std::string("Level=7")})
    EXPECT_NE(file.find(line + "\n"), std::string::npos) << line << " in\n" << file;
}

// The name of a picture the user added goes with its index; without one (or with a name no line
// can hold) the value is not in the file.
TEST_F(OlderSettingsTest, TheUsersPictureIsStoredByItsName) {
  const struct {
    std::string name, read;
  } cases[] = {{"mine_1.jpg", "mine_1.jpg"}, {"", ""}, {"two\nlines.jpg", ""}, {"tab\tname.jpg", ""}};
  for (const auto& c : cases) {
    TOlderSettings v;
    v.Background = 22;
    v.BackgroundFile = c.name;
    WriteOlderSettings(v);
    const TOlderSettings read = ReadOlderSettings(BackgroundCount + 1);
    EXPECT_EQ(read.BackgroundFile, c.read) << c.name;
    EXPECT_EQ(read.Background, 22) << c.name;
    EXPECT_EQ(ReadFile().find("BackGroundFile") != std::string::npos, !c.read.empty()) << c.name;
  }
}

TEST_F(OlderSettingsTest, AnUnreadableOrForeignFileGivesTheDefaults) {
  WriteFile("\x01\x02garbage\n[Software\\Korvane\\30]\nLevel=x\n");
  const TOlderSettings v = ReadOlderSettings(BackgroundCount);
  EXPECT_EQ(v.Level, 4);
  EXPECT_EQ(v.Background, 10);
  WriteOlderSettings(v);
  EXPECT_EQ(ReadOlderSettings(BackgroundCount).Level, 4);
}

}  // namespace
}  // namespace korvane::d3d8
