// The options kept between runs: stored text to live state, live state to stored text.
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include <algorithm>

#include "app/registry_settings.h"
#include "platform/settings/registry.h"

using namespace korvane;
using namespace korvane::app;
namespace fs = std::filesystem;

namespace {

// Turns stored option text into a TLiveSettings and back, and checks both directions against a
// real settings file. The fixture gives each of its tests a temporary folder and points the
// settings module at a korvane.ini inside it. A typical test fills that file with Store, calls
// ReadRegistrySettings, passes the result to WriteRegistrySettings and looks at the disk through
// SectionLines or Content. The settings module keeps a cache between calls, so ResetSettingsCache
// has to come between a change on disk and the read meant to see it. The address suites use no
// file and test plain text only.
struct RegistrySettings : ::testing::Test {
  std::string dir, file;
  void SetUp() override {
    // The process id and the test's name keep test processes that run side by side out of each
    // other's settings file.
    dir = (fs::temp_directory_path() /
           ("korvane_options_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name()))
              .string();
    // A run that was killed may have left a folder under the same process id. It has to go, since
    // some tests count on starting with no settings file at all.
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir + "/korvane.ini";
    // The file name is state of the whole process, so it is set before the test body can read or
    // write a setting.
    settings::SetSettingsFileName(file);
  }
  void TearDown() override {
    // The name outlives the fixture object, so it is taken back here; otherwise later code in this
    // process would still point into the folder removed next.
    settings::SetSettingsFileName("");
    fs::remove_all(dir);
  }
  // A settings file of this build's section holding the given lines, as another run left it.
  void Store(const std::string& lines) {
    // Opening the file truncates it, so a second Store in one test replaces the first one's lines,
    // which the table loops below rely on. The stream is a temporary and closes at the end of the
    // statement, so the text is on disk before the cache is dropped. Several keys can be given at
    // once, separated by newlines.
    std::ofstream(file) << "[Software\\Korvane\\30]\n" << lines << "\n";
    // Without this a later read could be answered from the text of the previous Store.
    settings::ResetSettingsCache();
  }
  // Reads the disk and not the settings cache. A missing file gives an empty string, because a
  // stream that did not open delivers no characters.
  std::string Content() {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The section's lines after the header, in file order.
  std::vector<std::string> SectionLines() {
    std::istringstream in(Content());
    std::vector<std::string> lines;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
      // Any line that starts with '[' ends the current section, and only the exact header of this
      // build opens one. Lines of "[Software\Korvane\Default]" are therefore left out, and so is
      // whatever stands before the first header. Header lines themselves are not collected.
      if (!line.empty() && line[0] == '[') inside = line == "[Software\\Korvane\\30]";
      else if (inside && !line.empty()) lines.push_back(line);
    }
    return lines;
  }
  void SaveArtifact(const std::string& name) {
    // Does nothing unless the variable is set. The copy has to be made within the test, as
    // TearDown deletes the folder; a repeated run replaces the earlier copy.
    if (const char* a = std::getenv("KORVANE_ARTIFACTS")) {
      fs::create_directories(a);
      fs::copy_file(file, fs::path(a) / name, fs::copy_options::overwrite_existing);
    }
  }
};

TEST_F(RegistrySettings, AnEmptyFileGivesEveryDefault) {
  Store("");
  TLiveSettings live = ReadRegistrySettings();
  EXPECT_EQ(live.OpponentItem, 3);
  EXPECT_EQ(live.OpponentStrength, 2);
  EXPECT_EQ(live.Level, 4);
  EXPECT_FLOAT_EQ(live.PieceSize, 1.4f);
  // The slider counts tenths of the piece size, so 1.4 sits at 14.
  EXPECT_EQ(live.SizeSlider, 14);
  EXPECT_EQ(live.LiftSlider, 1);
  EXPECT_EQ(live.VMusic, 50);
  EXPECT_EQ(live.VSound, 50);
  EXPECT_TRUE(live.SoundOn);
  EXPECT_FALSE(live.MusicOn);
  EXPECT_EQ(live.AnimSpeed, 6);
  EXPECT_EQ(live.Brightness, 180);
  EXPECT_EQ(live.ShadowQuality, 1);
  EXPECT_EQ(live.DesignIndex, 0);
  EXPECT_EQ(live.WhitePieceSet, 2);
  EXPECT_EQ(live.BlackPieceSet, 2);
  EXPECT_EQ(live.MaterialIndex, 4);
  EXPECT_EQ(live.Environment, 1);
  EXPECT_TRUE(live.Mode3D);
  EXPECT_EQ(live.NetPort, 20000);
  EXPECT_EQ(live.NetBind, "");
  // Booleans: on by default but the physics of animated sets, window mode, the board mirror
  // and shadows.
  EXPECT_TRUE(live.Animated && live.ShowCoordinates && live.UseOpenLib && live.UseMultiSampling &&
              live.UseODEStatic && live.UseAutoSave && live.TeachingMode && live.ReflectionsOn &&
              live.AskLowFrameRate);
  EXPECT_FALSE(live.UseODEAnim || live.Windowed || live.MirrorBoard || live.Shadows);
}

TEST_F(RegistrySettings, StoredTextBecomesTheLiveState) {
  using Check = std::function<void(const TLiveSettings&)>;
  // One stored text and what must hold after reading it. The check is a callable and not a single
  // expected number, so a row can look at two fields that come from one key, such as the item and
  // the strength from "Opponent".
  struct Case {
    const char* stored;
    Check check;
  };
  // Numbers out of range are treated in two ways. Some are moved to the nearest end: Level=20
  // gives 9 and Level=0 gives 1. Others fall back to the default: TexBrett=12 gives 0 although 9
  // is accepted, and NetPort=65536 gives 20000. TexFig does both, -2 giving 0 and 16 giving the
  // default 4. Text that is no number gives the default, so "Lernmodus=false" stays true. Key
  // names ignore case, and for a key stored twice either value is accepted.
  const Case cases[] = {
      {"Level=abc", [](auto& l) { EXPECT_EQ(l.Level, 4); }},
      {"Level=true", [](auto& l) { EXPECT_EQ(l.Level, 4); }},
      // A number of any length is brought into range by its sign, as a short one is; what only
      // looks like one ("1e99", a second sign, a letter after the digits) is no number.
      {"Level=1234567890123456789012345678901234567890", [](auto& l) { EXPECT_EQ(l.Level, 9); }},
      {"Level=99999999999", [](auto& l) { EXPECT_EQ(l.Level, 9); }},
      {"Level= -99999999999 ", [](auto& l) { EXPECT_EQ(l.Level, 1); }},
      {"Level=$FFFFFFFFFF", [](auto& l) { EXPECT_EQ(l.Level, 9); }},
      {"Level=-0x123456789", [](auto& l) { EXPECT_EQ(l.Level, 1); }},
      {"Level=1e99", [](auto& l) { EXPECT_EQ(l.Level, 4); }},
      {"Level=--99999999999", [](auto& l) { EXPECT_EQ(l.Level, 4); }},
      {"Level=99999999999x", [](auto& l) { EXPECT_EQ(l.Level, 4); }},
      {"Helligkeit=99999999999999999999", [](auto& l) { EXPECT_EQ(l.Brightness, 200); }},
      {"Helligkeit=-99999999999999999999", [](auto& l) { EXPECT_EQ(l.Brightness, 0); }},
      {"TexFig=-99999999999", [](auto& l) { EXPECT_EQ(l.MaterialIndex, 0); }},
      {"TexFig=99999999999", [](auto& l) { EXPECT_EQ(l.MaterialIndex, 4); }},
      {"TexBrett=-99999999999", [](auto& l) { EXPECT_EQ(l.DesignIndex, 0); }},
      {"NetPort=99999999999", [](auto& l) { EXPECT_EQ(l.NetPort, 20000); }},
      {"Lernmodus=-99999999999", [](auto& l) { EXPECT_TRUE(l.TeachingMode); }},
      {"UseODEAnim=99999999999", [](auto& l) { EXPECT_TRUE(l.UseODEAnim); }},
      {"Opponent=0", [](auto& l) { EXPECT_EQ(l.OpponentItem, 1); EXPECT_EQ(l.OpponentStrength, 0); }},
      {"Opponent=7", [](auto& l) { EXPECT_EQ(l.OpponentItem, 4); EXPECT_EQ(l.OpponentStrength, 3); }},
      {"Level=0", [](auto& l) { EXPECT_EQ(l.Level, 1); }},
      {"Level=20", [](auto& l) { EXPECT_EQ(l.Level, 9); }},
      {"Level= +7 ", [](auto& l) { EXPECT_EQ(l.Level, 7); }},
      {"TexBrett=12", [](auto& l) { EXPECT_EQ(l.DesignIndex, 0); }},
      {"TexBrett=-1", [](auto& l) { EXPECT_EQ(l.DesignIndex, 0); }},
      {"TexBrett=9", [](auto& l) { EXPECT_EQ(l.DesignIndex, 9); }},
      {"SMQuality=7", [](auto& l) { EXPECT_EQ(l.ShadowQuality, 2); }},
      {"Zughoehe=12", [](auto& l) { EXPECT_EQ(l.LiftSlider, 10); }},
      {"Zughoehe=-3", [](auto& l) { EXPECT_EQ(l.LiftSlider, 0); }},
      {"AnimSpeed=0", [](auto& l) { EXPECT_EQ(l.AnimSpeed, 1); }},
      {"AnimSpeed=20", [](auto& l) { EXPECT_EQ(l.AnimSpeed, 11); }},
      {"VSound=0", [](auto& l) { EXPECT_FALSE(l.SoundOn); EXPECT_EQ(l.VSound, 0); }},
      {"VMusic=300", [](auto& l) { EXPECT_EQ(l.VMusic, 50); }},
      {"VMusic=-4", [](auto& l) { EXPECT_EQ(l.VMusic, 0); }},
      {"Helligkeit=250", [](auto& l) { EXPECT_EQ(l.Brightness, 200); }},
      {"SetFigW=11", [](auto& l) { EXPECT_EQ(l.WhitePieceSet, 2); }},
      {"SetFigS=10", [](auto& l) { EXPECT_EQ(l.BlackPieceSet, 10); }},
      {"TexFig=-2", [](auto& l) { EXPECT_EQ(l.MaterialIndex, 0); }},
      {"TexFig=16", [](auto& l) { EXPECT_EQ(l.MaterialIndex, 4); }},
      {"Environment=12", [](auto& l) { EXPECT_EQ(l.Environment, 1); EXPECT_TRUE(l.Mode3D); }},
      {"Environment=0", [](auto& l) { EXPECT_EQ(l.Environment, 0); EXPECT_FALSE(l.Mode3D); }},
      {"Scale=140", [](auto& l) { EXPECT_FLOAT_EQ(l.PieceSize, 1.4f); EXPECT_EQ(l.SizeSlider, 14); }},
      {"Scale=100", [](auto& l) { EXPECT_FLOAT_EQ(l.PieceSize, 1.0f); EXPECT_EQ(l.SizeSlider, 10); }},
      {"Scale=105", [](auto& l) { EXPECT_FLOAT_EQ(l.PieceSize, 1.05f); EXPECT_EQ(l.SizeSlider, 11); }},
      {"Scale=200", [](auto& l) { EXPECT_FLOAT_EQ(l.PieceSize, 1.4f); EXPECT_EQ(l.SizeSlider, 14); }},
      {"Scale=100000000", [](auto& l) { EXPECT_FLOAT_EQ(l.PieceSize, 1.4f); EXPECT_EQ(l.SizeSlider, 14); }},
      {"Scale=50", [](auto& l) { EXPECT_FLOAT_EQ(l.PieceSize, 0.8f); EXPECT_EQ(l.SizeSlider, 8); }},
      {"Scale=-50", [](auto& l) { EXPECT_FLOAT_EQ(l.PieceSize, 0.8f); EXPECT_EQ(l.SizeSlider, 8); }},
      {"lernmodus=0", [](auto& l) { EXPECT_FALSE(l.TeachingMode); }},
      {"Lernmodus=5", [](auto& l) { EXPECT_TRUE(l.TeachingMode); }},
      {"Lernmodus=false", [](auto& l) { EXPECT_TRUE(l.TeachingMode); }},
      {"UseODEAnim=1", [](auto& l) { EXPECT_TRUE(l.UseODEAnim); }},
      {"MusicOn=1", [](auto& l) { EXPECT_FALSE(l.MusicOn); }},
      {"NetPort=0", [](auto& l) { EXPECT_EQ(l.NetPort, 20000); }},
      {"NetPort=65536", [](auto& l) { EXPECT_EQ(l.NetPort, 20000); }},
      {"NetPort=4000", [](auto& l) { EXPECT_EQ(l.NetPort, 4000); }},
      // The player's text, read as an address only when hosting (NetBindAddress).
      {"NetBind= 127.0.0.1 ; lo ", [](auto& l) { EXPECT_EQ(l.NetBind, "127.0.0.1 ; lo"); }},
      {"NetBind=010.000.0.01", [](auto& l) { EXPECT_EQ(l.NetBind, "010.000.0.01"); }},
      {"Level=6\nLEVEL=2", [](auto& l) { EXPECT_TRUE(l.Level == 6 || l.Level == 2); }},
  };
  for (const Case& c : cases) {
    // Names the stored text in the failure message, as the checks of all rows share this one loop.
    SCOPED_TRACE(c.stored);
    Store(c.stored);
    c.check(ReadRegistrySettings());
  }
}

TEST_F(RegistrySettings, WritesTheTwentyNineValuesInOrderFromTheLiveState) {
  // Every value written below differs from its default, so a key that is left out or written from
  // the default shows up. The two piece sets also differ from each other, which would reveal a
  // swap.
  TLiveSettings live;
  live.Mode3D = false;
  live.Environment = 0;
  live.MusicOn = true;
  live.Level = 7;
  live.VMusic = 20;
  live.VSound = 0;
  live.SoundOn = true;  // the button is down, but the volume is 0
  live.OpponentItem = 0;  // "<none>": the strength the computer had is written in its place
  live.OpponentStrength = 3;
  // The file holds whole percent, so 1.234 is written as "Scale=123" and the third decimal is
  // lost. The slider is not set here, so the text has to come from the size.
  live.PieceSize = 1.234f;
  live.LiftSlider = 3;
  live.Animated = false;
  live.AnimSpeed = 9;
  live.ShowCoordinates = false;
  live.UseOpenLib = false;
  live.UseMultiSampling = false;
  live.UseODEStatic = false;
  live.UseODEAnim = true;
  live.UseAutoSave = false;
  live.TeachingMode = false;
  live.Brightness = 99;
  live.MirrorBoard = true;
  live.ReflectionsOn = false;
  live.Shadows = true;
  live.ShadowQuality = 2;
  live.AskLowFrameRate = false;
  live.DesignIndex = 5;
  live.WhitePieceSet = 7;
  live.BlackPieceSet = 8;
  live.MaterialIndex = 11;
  live.Windowed = true;
  live.NetPort = 4000;
  live.NetBind = "127.0.0.1";
  WriteRegistrySettings(live);
  // The write also changes the state it is given: with a volume of 0 the sound is off in the live
  // state too. There is no key for the sound switch; a stored VSound=0 turns it off again on
  // reading.
  EXPECT_FALSE(live.SoundOn);
  // The comparison is for the whole list, so order counts and an extra line fails. NetPort and
  // NetBind were set above but are missing here, because they are written only when the file
  // already holds them.
  const std::vector<std::string> expected = {
      "GrafikMode=0", "MusicOn=1",      "Level=7",          "VMusic=20",
      "VSound=0",     "Opponent=4",     "Scale=123",        "Zughoehe=3",
      "Animated=0",   "AnimSpeed=9",    "ShowKO=0",         "UseOpenLib=0",
      "UseMultiSampling=0", "UseODEStatic=0", "UseODEAnim=1", "UseAutoSave=0",
      "Lernmodus=0",  "Helligkeit=99",  "MirrorBrett=1",    "Reflections=0",
      "Schatten=1",   "SMQuality=2",    "AskLowFrameRate=0", "TexBrett=5",
      "SetFigW=7",    "SetFigS=8",      "TexFig=11",        "Environment=0",
      "Fenstermodus=1"};
  EXPECT_EQ(SectionLines(), expected);
  SaveArtifact("settings-changed-run.ini");

  // Read back: the same state, but "<none>" comes back as the strength kept for it and music
  // stays off.
  settings::ResetSettingsCache();
  TLiveSettings back = ReadRegistrySettings();
  EXPECT_EQ(back.OpponentItem, 4);
  EXPECT_FALSE(back.MusicOn);
  EXPECT_EQ(back.Level, 7);
  // 123 percent comes back as 1.23, and its 12.3 tenths put the slider at 12.
  EXPECT_FLOAT_EQ(back.PieceSize, 1.23f);
  EXPECT_EQ(back.SizeSlider, 12);
  EXPECT_EQ(back.NetPort, 20000);  // not in the file, so not written
  EXPECT_FALSE(back.SoundOn);
  EXPECT_EQ(back.MaterialIndex, 11);
  EXPECT_EQ(back.WhitePieceSet, 7);
  EXPECT_TRUE(back.Windowed && back.MirrorBoard && back.Shadows && back.UseODEAnim);
  EXPECT_FALSE(back.Mode3D);
}

TEST_F(RegistrySettings, AFirstRunWritesEveryDefaultAndARoundTripKeepsThem) {
  // SetUp made only the folder, so this reads with no file present, unlike the test of the empty
  // section above.
  TLiveSettings first = ReadRegistrySettings();
  WriteRegistrySettings(first);
  // The two network keys are not among the 29, as no file held them before.
  EXPECT_EQ(SectionLines().size(), 29u);
  SaveArtifact("settings-first-run.ini");
  // Makes the second read come from the file; otherwise it could just repeat what the write left
  // in memory.
  settings::ResetSettingsCache();
  TLiveSettings again = ReadRegistrySettings();
  EXPECT_EQ(again.Level, first.Level);
  EXPECT_EQ(again.OpponentItem, first.OpponentItem);
  EXPECT_FLOAT_EQ(again.PieceSize, first.PieceSize);
  EXPECT_EQ(again.Environment, first.Environment);
  EXPECT_EQ(again.SoundOn, first.SoundOn);
  EXPECT_EQ(again.ShowCoordinates, first.ShowCoordinates);
}

TEST_F(RegistrySettings, ACommaLocaleChangesNeitherFileNorValues) {
  TLiveSettings live;
  live.PieceSize = 1.25f;
  WriteRegistrySettings(live);
  // The text written before the locale changes is the reference for the second write of the same
  // state.
  std::string dotText = Content();
  // The returned pointer belongs to the C library and a later setlocale may overwrite what it
  // points to, so the name is copied.
  std::string saved = std::setlocale(LC_ALL, nullptr);
  const char* comma = nullptr;
  // Installed locales and their spelling differ between systems. The first call that succeeds has
  // already switched the whole process, so the loop stops there.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
    if (std::setlocale(LC_ALL, name)) { comma = name; break; }
  // Each failed setlocale leaves the locale as it was, so nothing has to be restored before
  // skipping.
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma installed";
  // With the old file and the cache gone, the text compared next can only come from the write made
  // under the comma locale.
  fs::remove(file);
  settings::ResetSettingsCache();
  WriteRegistrySettings(live);
  EXPECT_EQ(Content(), dotText);
  settings::ResetSettingsCache();
  TLiveSettings back = ReadRegistrySettings();
  // Restored before the last check, since the locale belongs to the process and would carry over
  // into later tests.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_FLOAT_EQ(back.PieceSize, 1.25f);
}

TEST_F(RegistrySettings, AnotherBuildsSectionWrittenMeanwhileSurvivesTheExit) {
  Store("Level=5");
  TLiveSettings live = ReadRegistrySettings();
  // The older build, running beside this one, writes its own section to the same file.
  {
    // Appended after the read, so a copy of the file cached by then lacks this section. A write
    // that put that copy back whole would erase it.
    std::ofstream f(file, std::ios::app);
    f << "\n[Software\\Korvane\\Default]\nLevel=8\n";
  }
  WriteRegistrySettings(live);
  settings::ResetSettingsCache();
  // Opened on the parent key, so both builds' sections can be read by name. The fallback 0 equals
  // neither expected value, so a lost section fails the check.
  settings::TRegIniFile ini(SettingsKey);
  EXPECT_EQ(ini.ReadInteger("Default", "Level", 0), 8);
  EXPECT_EQ(ini.ReadInteger("30", "Level", 0), 5);
}

// Values outside what their controls show come back at exit as the values used; so does the
// network port, which the file holds only where it was set by hand. "NetBind" is the player's.
TEST_F(RegistrySettings, OutOfRangeValuesAreWrittenBackAsUsed) {
  // Each row lists only the lines it is about; the other keys may be written with their defaults.
  // In the hexadecimal row 0x0FA0 is 15 * 256 + 10 * 16 = 4000, and it is written back in decimal,
  // while the text of "NetBind" keeps its leading zeros.
  const struct {
    const char* stored;
    std::vector<const char*> used;
  } cases[] = {
      {"Scale=100000000\nVMusic=300\nLevel=20\nZughoehe=-3\nTexFig=99",
       {"Scale=140", "VMusic=50", "Level=9", "Zughoehe=0", "TexFig=4"}},
      {"Level=99999999999\nHelligkeit=99999999999999999999\nVSound=-99999999999",
       {"Level=9", "Helligkeit=200", "VSound=0"}},
      // "NetBind" stays as the player wrote it, an address or not: the host refuses one that is none.
      {"NetPort=99999999\nNetBind=999.999.999.999", {"NetPort=20000", "NetBind=999.999.999.999"}},
      {"NetPort=port\nNetBind=host", {"NetPort=20000", "NetBind=host"}},
      {"NetPort=0x0FA0\nNetBind=010.000.0.01", {"NetPort=4000", "NetBind=010.000.0.01"}},
      {"NetPort=4000\nNetBind=127.0.0.1", {"NetPort=4000", "NetBind=127.0.0.1"}},
      {"NetBind=::1", {"NetBind=::1"}},
      {"NetBind=127.0.0.1 ; lo", {"NetBind=127.0.0.1 ; lo"}},
      {"NetBind=localhost", {"NetBind=localhost"}},
      {"NetBind=", {"NetBind="}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Store(c.stored);
    TLiveSettings live = ReadRegistrySettings();
    WriteRegistrySettings(live);
    const std::vector<std::string> lines = SectionLines();
    // Whole lines are compared, so "Level=9" is not satisfied by a line such as "Level=99".
    for (const char* used : c.used)
      EXPECT_NE(std::find(lines.begin(), lines.end(), used), lines.end()) << used;
  }
}

TEST_F(RegistrySettings, ADamagedFileGivesDefaultsAndTheExitWritesACleanOne) {
  // The first header lacks its closing bracket, "Level==" has a second equals sign where the
  // number should be, and "=7" has no key. Only the last section is well formed, and its "1e9"
  // does not count as a number, so the size is the default too.
  std::ofstream(file) << "\x01\x02 garbage\n[Software\\Korvane\\30\nLevel==\n=7\n[Software\\Korvane\\30]\nScale=1e9\n";
  // The file was written without Store, so the cache has to be dropped here.
  settings::ResetSettingsCache();
  TLiveSettings live = ReadRegistrySettings();
  EXPECT_EQ(live.Level, 4);
  EXPECT_FLOAT_EQ(live.PieceSize, 1.4f);
  WriteRegistrySettings(live);
  settings::ResetSettingsCache();
  EXPECT_EQ(ReadRegistrySettings().Level, 4);
  EXPECT_EQ(SectionLines().size(), 29u);
}

TEST(DottedAddress, OnlyFourDecimalPartsUpTo255) {
  for (const char* good : {"0.0.0.0", "192.168.1.20", "255.255.255.255"})
    EXPECT_TRUE(IsDottedIPv4(good)) << good;
  // Each row breaks one rule: the number of parts, an empty part, a part above 255, a blank at the
  // end, letters, or more than three digits. "0004" is refused for its length although its value
  // would fit.
  for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "1..2.3", "256.1.1.1", "1.2.3.4 ", "a.b.c.d",
                          "1.2.3.0004", ".1.2.3", "1.2.3."})
    EXPECT_FALSE(IsDottedIPv4(bad)) << bad;
}

// What the host listens on for a "NetBind": every address only for an empty one or 0.0.0.0, no
// address at all for text that names none (the host then stays off), never every address by
// mistake.
TEST(NetBindAddress, EmptyIsEveryAddressAndTextThatNamesNoneIsNoAddress) {
  // The optional keeps two results apart: one that holds an empty text, meaning every address, and
  // one that holds nothing, meaning no address. They do not compare equal, so mixing them up
  // fails. Leading zeros are read as decimal, so "010" gives 10 and not the octal 8, and
  // "localhost" is accepted in any case but not with a dot after it.
  const struct {
    const char* text;
    std::optional<std::string> address;
  } cases[] = {{"", ""},
               {"127.0.0.1", "127.0.0.1"},
               {"010.000.0.01", "10.0.0.1"},
               {"0.0.0.0", ""},
               {"000.00.0.0", ""},
               {"localhost", "127.0.0.1"},
               {"LocalHost", "127.0.0.1"},
               {"::1", std::nullopt},
               {"127.0.0.1 ; lo", std::nullopt},
               {"300.1.1.1", std::nullopt},
               {"10.0.0.300", std::nullopt},
               {"1.2.3", std::nullopt},
               {"host", std::nullopt},
               {"localhost.", std::nullopt},
               {" ", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(NetBindAddress(c.text), c.address) << '"' << c.text << '"';
}

}  // namespace

namespace {

TEST_F(RegistrySettings, AnExitThatCannotWriteLosesTheValuesAndGoesOn) {
  // The settings file's folder is a plain file: nothing can be written there, even as root.
  std::ofstream(dir + "/blocked") << "x";
  // Replaces the name from SetUp. The blocked path lies in the same folder, so TearDown still
  // removes everything.
  settings::SetSettingsFileName(dir + "/blocked/korvane.ini");
  TLiveSettings live = ReadRegistrySettings();
  live.Level = 8;
  // The write happens as the program ends, so a failure must not come out as an exception that
  // would stop the rest of the exit.
  EXPECT_NO_THROW(WriteRegistrySettings(live));
  EXPECT_FALSE(fs::exists(dir + "/blocked/korvane.ini"));
}

}  // namespace
