// The settings store: an INI file with registry-like keys.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/settings/registry.h"

using korvane::settings::ERegistryException;
using korvane::settings::HKEY_LOCAL_MACHINE;
using korvane::settings::ResetSettingsCache;
using korvane::settings::SetSettingsFileName;
using korvane::settings::TRegIniFile;
using korvane::settings::TRegistry;
using korvane::settings::TSettingsBatch;
namespace fs = std::filesystem;

namespace {

struct Settings : ::testing::Test {
  std::string dir, file;
  void SetUp() override {
    dir = (fs::temp_directory_path() / ("korvane_settings_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name()))
              .string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir + "/korvane.ini";
    SetSettingsFileName(file);
  }
  void TearDown() override {
    ::chmod(dir.c_str(), 0755);
    SetSettingsFileName("");
    fs::remove_all(dir);
  }
  std::string Content() {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST_F(Settings, ValuesRoundTripThroughAReadableFileIgnoringCase) {
  {
    TRegIniFile ini("Software\\Korvane");
    ini.WriteInteger("30", "Level", 4);
    ini.WriteBool("30", "Sound", true);
    ini.WriteString("30", "Player", "Anna Schmidt");
    ini.WriteFloat("30", "Speed", 1.25);
  }
  std::string text = Content();
  EXPECT_NE(text.find("[Software\\Korvane\\30]"), std::string::npos);
  EXPECT_NE(text.find("Level=4"), std::string::npos);
  EXPECT_NE(text.find("Speed=1.25"), std::string::npos);
  ResetSettingsCache();
  TRegIniFile ini("\\SOFTWARE\\korvane\\");
  EXPECT_EQ(ini.ReadInteger("30", "LEVEL", 0), 4);
  EXPECT_TRUE(ini.ReadBool("30", "sound", false));
  EXPECT_EQ(ini.ReadString("30", "player", ""), "Anna Schmidt");
  EXPECT_DOUBLE_EQ(ini.ReadFloat("30", "Speed", 0), 1.25);
  EXPECT_EQ(ini.ReadInteger("31", "Level", 9), 9);
  ini.WriteInteger("30", "level", 5);  // same value, other spelling
  EXPECT_EQ(ini.ReadInteger("30", "Level", 0), 5);
  EXPECT_EQ(ini.ReadSection("30").size(), 4u);
  // Values with line breaks survive.
  ini.WriteString("30", "Note", "a\nb \"c\"");
  ResetSettingsCache();
  EXPECT_EQ(TRegIniFile("Software\\Korvane").ReadString("30", "Note", ""), "a\nb \"c\"");
}

TEST_F(Settings, NonNumbersReadAsTheDefault) {
  std::ofstream(file) << "[Software\\Korvane\\30]\nLevel=abc\nSize=12x\nFlag=maybe\nZoom=1,5\nHex=0x10\n";
  TRegIniFile ini("Software\\Korvane");
  EXPECT_EQ(ini.ReadInteger("30", "Level", 3), 3);
  EXPECT_EQ(ini.ReadInteger("30", "Size", 7), 7);
  EXPECT_TRUE(ini.ReadBool("30", "Flag", true));
  EXPECT_DOUBLE_EQ(ini.ReadFloat("30", "Zoom", 2.0), 2.0);
  EXPECT_EQ(ini.ReadInteger("30", "Hex", 0), 16);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Korvane\\30", false));
  EXPECT_THROW(reg.ReadInteger("Level"), ERegistryException);
  EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
}

TEST_F(Settings, SignsAndNonFiniteNumbersReadAsTheDefault) {
  std::ofstream(file) << "[K]\nA=--5\nB=+-5\nC=-5\nD=nan\nE=inf\nF=-2.5\nG=+\n";
  TRegIniFile ini("K");
  EXPECT_EQ(ini.ReadInteger("", "A", 1), 1);
  EXPECT_EQ(ini.ReadInteger("", "B", 1), 1);
  EXPECT_EQ(ini.ReadInteger("", "C", 1), -5);
  EXPECT_EQ(ini.ReadInteger("", "G", 1), 1);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("", "B", 1), 1);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("", "D", 1), 1);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("", "E", 1), 1);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("", "F", 1), -2.5);
}

TEST_F(Settings, ADamagedFileIsNotReplacedWhenNoCopyCanBeKept) {
  const std::string garbage = "[K]\nLevel=6\nbroken line\n";
  std::ofstream(file, std::ios::binary) << garbage;
  fs::create_directories(file + ".bak");  // the copy cannot be made
  TRegIniFile ini("K");
  ini.WriteInteger("", "Other", 2);
  EXPECT_EQ(ini.ReadInteger("", "Other", 0), 2);  // kept for the run
  EXPECT_EQ(Content(), garbage);                  // the original untouched
}

TEST_F(Settings, AFileThatIsNoPlainFileIsNeitherReadNorReplaced) {
  // A pipe would block a reader for ever.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  TRegIniFile ini("K");
  EXPECT_EQ(ini.ReadInteger("", "Level", 3), 3);
  ini.WriteInteger("", "Level", 4);
  EXPECT_EQ(ini.ReadInteger("", "Level", 0), 4);
  EXPECT_TRUE(fs::is_fifo(file));
}

TEST_F(Settings, ADamagedFileGivesDefaultsAndIsKept) {
  // Binary bytes, an embedded NUL and broken lines before one good section.
  static const char kGarbage[] =
      "\x01\x02[[[\0\xff\xfe garbage\nno equals sign\n=novalue\n[Software\\Korvane\\30]\nLevel=6\n";
  const std::string garbage(kGarbage, sizeof kGarbage - 1);
  std::ofstream(file, std::ios::binary) << garbage;
  TRegIniFile ini("Software\\Korvane");
  EXPECT_EQ(ini.ReadInteger("30", "Level", 1), 6);  // the good part is still read
  EXPECT_EQ(ini.ReadString("30", "Other", "def"), "def");
  ini.WriteInteger("30", "Other", 2);
  EXPECT_TRUE(fs::exists(file + ".bak"));  // the damaged original is not lost
  ResetSettingsCache();
  EXPECT_EQ(TRegIniFile("Software\\Korvane").ReadInteger("30", "Other", 0), 2);
}

TEST_F(Settings, AnUnwritableFileKeepsValuesForTheRun) {
  if (::geteuid() == 0) {
    // root writes anyway: make the target a directory so that saving fails for everyone
    fs::create_directories(file);
  } else {
    ::chmod(dir.c_str(), 0555);
  }
  TRegIniFile ini("Software\\Korvane");
  ini.WriteInteger("30", "Level", 8);  // no crash, no exception
  EXPECT_EQ(ini.ReadInteger("30", "Level", 0), 8);
  EXPECT_EQ(TRegIniFile("Software\\Korvane").ReadInteger("30", "Level", 0), 8);
}

// A lock file that cannot be opened (a folder in its place, a link into a missing folder) is
// named on standard error once, and the values are saved without it.
TEST_F(Settings, AnUnusableLockIsReportedOnceAndTheSaveGoesOn) {
  const std::string lock = file + ".lock";
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"a folder", [&] { fs::create_directories(lock); }},
      {"a link into a missing folder", [&] { fs::create_symlink(dir + "/missing/korvane.ini.lock", lock); }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    fs::remove_all(lock);
    fs::remove(file);
    ResetSettingsCache();
    make();
    ::testing::internal::CaptureStderr();
    TRegIniFile ini("K");
    ini.WriteInteger("", "A", 1);
    ini.WriteInteger("", "B", 2);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(Content().find("A=1\nB=2\n"), std::string::npos) << Content();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(lock), std::string::npos) << err;
  }
}

TEST_F(Settings, MachineKeysReadAsMissing) {
  std::ofstream(file) << "[SOFTWARE\\Microsoft\\DirectX]\nVersion=4.09.00.0904\n";
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\Microsoft\\DirectX", false));
  EXPECT_FALSE(reg.OpenKeyReadOnly("\\SOFTWARE\\Microsoft\\DirectX"));
  EXPECT_EQ(reg.ReadString("Version"), "");
  TRegIniFile ini("Software\\Korvane");
  ini.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(ini.ReadString("", "Version", "none"), "none");
  ini.WriteString("30", "X", "1");  // ignored
  EXPECT_EQ(Content().find("X=1"), std::string::npos);
  // The same path below the user's root opens.
  TRegistry user;
  EXPECT_TRUE(user.OpenKeyReadOnly("\\SOFTWARE\\Microsoft\\DirectX"));
  EXPECT_EQ(user.ReadString("version"), "4.09.00.0904");
  EXPECT_FALSE(user.OpenKey("\\Software\\Nothing", false));
}

}  // namespace

namespace {

TEST_F(Settings, NumbersBeyondThirtyTwoBitsReadAsTheDefault) {
  struct Case {
    const char* text;
    int expected;  // 7 is the default
  } const cases[] = {
      {"4294967295", 7},  {"$FFFFFFFF", 7},       {"0xFFFFFFFF", 7},  {"2147483648", 7},
      {"-2147483649", 7}, {"99999999999999999999", 7}, {"$80000000", 7},
      {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"$7FFFFFFF", 2147483647},
      {"-$10", -16},
  };
  std::ofstream out(file);
  out << "[K]\n";
  for (std::size_t i = 0; i < std::size(cases); ++i) out << "V" << i << "=" << cases[i].text << "\n";
  out.close();
  TRegIniFile ini("K");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("K", false));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "V" + std::to_string(i);
    EXPECT_EQ(ini.ReadInteger("", name, 7), cases[i].expected) << cases[i].text;
    if (cases[i].expected == 7) EXPECT_THROW(reg.ReadInteger(name), ERegistryException) << cases[i].text;
    else EXPECT_EQ(reg.ReadInteger(name), cases[i].expected) << cases[i].text;
  }
}

// "[\]" and "[/]" are the root key; its values, and keys without values, survive a save.
TEST_F(Settings, RootValuesAndEmptyKeysReadBackAfterASave) {
  std::ofstream(file) << "[\\]\nA=1\n[/]\nB=2\n[Empty\\Child]\n[K]\nC=3\n";
  {
    TRegistry root;
    ASSERT_TRUE(root.OpenKey("\\", false));
    EXPECT_EQ(root.ReadString("A"), "1");
    EXPECT_EQ(root.ReadString("B"), "2");
    TRegIniFile ini("K");
    ini.WriteInteger("", "D", 4);  // saves the file
  }
  ResetSettingsCache();
  TRegistry root;
  ASSERT_TRUE(root.OpenKey("\\", false));
  EXPECT_EQ(root.ReadString("A"), "1");
  EXPECT_EQ(root.ReadString("B"), "2");
  EXPECT_TRUE(root.KeyExists("Empty\\Child"));
  EXPECT_EQ(TRegIniFile("K").ReadInteger("", "D", 0), 4);
  // Values written at the root read back too, and the saved file is not taken for damaged.
  root.WriteString("E", "5");
  ResetSettingsCache();
  EXPECT_EQ(TRegIniFile("").ReadString("", "E", ""), "5");
  EXPECT_EQ(Content().find("[]"), std::string::npos);
  EXPECT_FALSE(fs::exists(file + ".bak"));
}

// Many values and keys: names are found without regard to case after reading, deleting and adding.
TEST_F(Settings, LargeKeysFindEveryValueAfterDeletions) {
  {
    std::ofstream out(file);
    out << "[Big]\n";
    for (int i = 0; i < 20000; ++i) out << "Value" << i << "=" << i << "\n";
    out << "VALUE5=five\n";  // the later line of a name wins
    for (int i = 0; i < 20000; ++i) out << "[Key" << i << "]\nX=" << i << "\n";
  }
  TRegIniFile ini("");
  EXPECT_EQ(ini.ReadString("big", "value5", ""), "five");
  EXPECT_EQ(ini.ReadSection("Big").size(), 20000u);
  ini.DeleteKey("Big", "Value10");
  EXPECT_FALSE(ini.ValueExists("Big", "Value10"));
  EXPECT_EQ(ini.ReadInteger("Big", "value19999", 0), 19999);
  ini.EraseSection("Key100");
  EXPECT_FALSE(ini.SectionExists("Key100"));
  EXPECT_EQ(ini.ReadInteger("KEY19999", "x", 0), 19999);
  ini.WriteInteger("Key100", "X", -1);
  EXPECT_EQ(ini.ReadInteger("key100", "X", 0), -1);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\", false));
  EXPECT_EQ(reg.GetKeyNames().size(), 20001u);
  ResetSettingsCache();
  EXPECT_EQ(TRegIniFile("").ReadInteger("Big", "Value19999", 0), 19999);
  EXPECT_EQ(TRegIniFile("").ReadString("Big", "Value5", ""), "five");
}

// Any value name reads back: names that look like sections, comments or assignments are written
// quoted, while the names the program writes stay exactly as they were.
TEST_F(Settings, ValueNamesOfAnyTextSurviveASave) {
  const std::string names[] = {"a=b", "=", "[Section]", "[", ";note", "#note", "\"quoted\"", "\"",
                               " lead", "trail\t", "", "line\nbreak", "cr\r", std::string("nul\0x", 5),
                               "back\\slash=", "mid\"quote", "C:\\path", "Level", "TexBrett"};
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Korvane\\30", true));
    for (std::size_t i = 0; i < std::size(names); ++i) reg.WriteInteger(names[i], int(i));
  }
  const std::string text = Content();
  for (const char* line : {"\nLevel=17\n", "\nTexBrett=18\n", "\nmid\"quote=15\n", "\nC:\\path=16\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  for (int round = 0; round < 2; ++round) {
    ResetSettingsCache();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Korvane\\30", false));
    EXPECT_EQ(reg.GetValueNames().size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(reg.ReadInteger(names[i]), int(i)) << names[i];
    reg.WriteString("Saved again", "yes");  // a second save writes what the first one read
    reg.DeleteValue("Saved again");
  }
  EXPECT_FALSE(fs::exists(file + ".bak"));
}

}  // namespace

namespace {

// The file as another program saves it: a new file renamed over the old one.
void SaveAsAnotherProgram(const std::string& file, const std::string& text) {
  std::ofstream(file + ".other", std::ios::binary) << text;
  fs::rename(file + ".other", file);
}

TEST_F(Settings, ABatchSavesItsWritesTogetherAtTheEndOfTheOutermost) {
  std::ofstream(file) << "[K]\nA=1\n";
  const std::string before = Content();
  {
    TSettingsBatch batch;
    TRegIniFile ini("K");
    ini.WriteInteger("", "A", 2);
    {
      TSettingsBatch inner;
      ini.WriteInteger("", "B", 3);
    }
    ini.DeleteKey("", "B");
    ini.WriteInteger("", "C", 4);
    EXPECT_EQ(ini.ReadInteger("", "A", 0), 2);  // reads see the changes at once
    EXPECT_FALSE(ini.ValueExists("", "B"));
    EXPECT_EQ(Content(), before);
  }
  EXPECT_NE(Content().find("[K]\nA=2\nC=4\n"), std::string::npos) << Content();
  // Outside a batch every change is saved at once.
  TRegIniFile("K").WriteInteger("", "A", 5);
  EXPECT_NE(Content().find("A=5\n"), std::string::npos) << Content();
}

// A program reads the file, another saves it, the first one saves its own changes: the other's
// sections and the values the first did not change stay as the other left them.
TEST_F(Settings, ASaveKeepsWhatAnotherProgramSavedSinceThisOneRead) {
  std::ofstream(file) << "[Software\\Korvane\\30]\nLevel=1\nScale=100\nGone=1\n"
                         "[Software\\Korvane\\Default]\nLevel=1\n[Old\\Sub]\nX=1\n";
  TRegIniFile ini("Software\\Korvane");
  EXPECT_EQ(ini.ReadInteger("30", "Level", 0), 1);
  {
    TSettingsBatch batch;
    ini.WriteInteger("30", "Level", 5);
    ini.DeleteKey("30", "Gone");
    TRegistry().DeleteKey("\\Old");
    SaveAsAnotherProgram(file, "[Software\\Korvane\\30]\nLevel=1\nScale=120\nGone=1\n"
                               "[Software\\Korvane\\Default]\nLevel=9\n[Old\\Sub]\nX=1\n[New]\nY=2\n");
    ini.WriteInteger("30", "Sound", 1);
  }
  ResetSettingsCache();
  TRegIniFile again("Software\\Korvane");
  EXPECT_EQ(again.ReadInteger("30", "Level", 0), 5);
  EXPECT_EQ(again.ReadInteger("30", "Sound", 0), 1);
  EXPECT_EQ(again.ReadInteger("30", "Scale", 0), 120);
  EXPECT_FALSE(again.ValueExists("30", "Gone"));
  EXPECT_EQ(again.ReadInteger("Default", "Level", 0), 9);
  EXPECT_FALSE(TRegistry().KeyExists("\\Old"));
  EXPECT_EQ(TRegIniFile("New").ReadInteger("", "Y", 0), 2);
  // Saved, the changes are no longer made over the next program's save.
  SaveAsAnotherProgram(file, "[Software\\Korvane\\30]\nLevel=2\nGone=3\n");
  again.WriteInteger("Default", "Level", 8);
  ResetSettingsCache();
  EXPECT_EQ(TRegIniFile("Software\\Korvane").ReadInteger("30", "Level", 0), 2);
  EXPECT_EQ(TRegIniFile("Software\\Korvane").ReadInteger("30", "Gone", 0), 3);
}

// Two programs of one build write the same values at their closes. A close saves a value only
// where this program changed it since it read (or saved) it last, even where it ends as read;
// the other values keep what another program saved or erased meanwhile, and a default for a
// value missing when read is written where the file lacks it.
TEST_F(Settings, ASaveWritesOnlyTheValuesThisProgramChangedSinceItRead) {
  struct Case {
    const char* name;
    const char* read;   // in the file when this program reads it; nullptr: missing (reads as 5)
    const char* other;  // saved by another program meanwhile; nullptr: missing
    std::vector<const char*> writes;  // this program's close, in order; nullptr erases
    const char* after;  // nullptr: missing
  };
  const Case cases[] = {
      {"Changed", "1", "1", {"0"}, "0"},
      {"KeptAsRead", "1", "2", {"1"}, "2"},
      {"ChangedBack", "1", "2", {"0", "1"}, "1"},
      {"ChangedAsAnotherThenBack", "1", "2", {"2", "1"}, "1"},
      {"ErasedByAnother", "1", nullptr, {"1"}, nullptr},
      {"ChangedBackWhereAnotherErased", "1", nullptr, {"0", "1"}, "1"},
      {"ErasedAfterAChange", nullptr, "7", {"6", nullptr}, nullptr},
      {"ChangedByBoth", "1", "2", {"3"}, "3"},
      {"DefaultOnAFreshFile", nullptr, nullptr, {"5"}, "5"},
      {"DefaultAnotherWrote", nullptr, "7", {"5"}, "7"},
      {"ChangedFromDefault", nullptr, "7", {"6"}, "6"},
      {"ErasedAsRead", nullptr, "7", {nullptr}, "7"},
      {"Erased", "1", "2", {nullptr}, nullptr},
  };
  auto section = [&](const char* Case::*column) {
    std::string text = "[K]\n";
    for (const Case& c : cases)
      if (c.*column) text += std::string(c.name) + "=" + c.*column + "\n";
    return text;
  };
  std::ofstream(file) << section(&Case::read);
  TRegIniFile ini("K");
  for (const Case& c : cases) ini.ReadInteger("", c.name, 5);
  {
    TSettingsBatch close;
    SaveAsAnotherProgram(file, section(&Case::other));
    for (const Case& c : cases)
      for (const char* w : c.writes) w ? ini.WriteString("", c.name, w) : ini.DeleteKey("", c.name);
  }
  auto saved = [&](const std::string& name) {
    std::istringstream in(Content());
    for (std::string line; std::getline(in, line);)
      if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
    return std::string("missing");
  };
  for (const Case& c : cases) EXPECT_EQ(saved(c.name), c.after ? c.after : "missing") << c.name;
  // What this program saved is what it holds afterwards: writing it again is no change, and a
  // default it wrote where the file lacked it is its own to erase.
  ini.DeleteKey("", "DefaultOnAFreshFile");
  EXPECT_EQ(saved("DefaultOnAFreshFile"), "missing");
  SaveAsAnotherProgram(file, "[K]\nChanged=9\nChangedByBoth=9\n");
  ini.WriteInteger("", "Changed", 0);
  ini.WriteInteger("", "ChangedByBoth", 4);
  EXPECT_EQ(saved("Changed"), "9");
  EXPECT_EQ(saved("ChangedByBoth"), "4");
}

// A save goes through a temporary file of its own process; one left by a writer that died
// before its rename is removed by the next save, a live writer's is not touched.
TEST_F(Settings, TemporariesOfDeadWritersAreRemovedByTheNextSave) {
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_GT(dead, 0);
  ::waitpid(dead, nullptr, 0);
  const std::string deadTemp = file + "." + std::to_string(dead) + ".tmp";
  const std::string liveTemp = file + "." + std::to_string(::getppid()) + ".tmp";
  std::ofstream(deadTemp) << "[K]\nA=";
  std::ofstream(liveTemp) << "[K]\nA=";
  TRegIniFile("K").WriteInteger("", "A", 1);
  EXPECT_FALSE(fs::exists(deadTemp));
  EXPECT_TRUE(fs::exists(liveTemp));
  EXPECT_FALSE(fs::exists(file + "." + std::to_string(::getpid()) + ".tmp"));
  EXPECT_EQ(Content(), "; Korvane settings\n\n[K]\nA=1\n");
}

}  // namespace
