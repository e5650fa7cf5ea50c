// The ini control: its rules for entries and file names, resolution on our folders, the
// in-memory file, and string coding in every mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/settings/paths.h"
#include "platform/vcl/sysutils.h"
#include "widgets/ini_ctrl.h"

namespace vcl = korvane::vcl;
using namespace korvane::widgets;

// Drives a TSknIniCtrl made without an owner in each test, calling setters and reading back what
// the control reports. Settings carry over from one step to the next, so the order of calls within
// a test matters: the last file name set in a loop is the one resolved afterwards, and string
// coding goes on in the mode last chosen. While letters count the entries, a count above 26 is cut
// to 26, whichever of the two settings is made last.
TEST(IniCtrl, EntryCountRules) {
  TSknIniCtrl ini(nullptr);
  EXPECT_EQ(ini.MaxEntries(), 16);
  ini.SetMaxEntries(40);
  ini.SetAlphaCounter(true);  // letters a..z only
  EXPECT_EQ(ini.MaxEntries(), 26);
  ini.SetMaxEntries(30);
  EXPECT_EQ(ini.MaxEntries(), 26);
  ini.SetMaxEntries(20);
  EXPECT_EQ(ini.MaxEntries(), 20);
  // Lifting the letter limit does not bring back the earlier 40 or 30: the count stays 20 until
  // SetMaxEntries is called again.
  ini.SetAlphaCounter(false);
  EXPECT_EQ(ini.MaxEntries(), 20);
  ini.SetMaxEntries(30);
  EXPECT_EQ(ini.MaxEntries(), 30);
}

TEST(IniCtrl, FileNamesResolveOnOurFolders) {
  TSknIniCtrl ini(nullptr);
  struct Case { const char* given; const char* stored; };
  for (Case c : {Case{"settings", "settings.INI"}, Case{"settings.cfg", "settings.cfg"},
                 Case{"dir/chess.ini", "dir/chess.ini"}}) {
    ini.SetIniFile(c.given);
    EXPECT_EQ(ini.IniFile(), c.stored);
  }
  const std::string config = korvane::settings::UserConfigDir();
  EXPECT_EQ(ini.IniPrefix(), ppWindows);
  // The loop's last name, dir/chess.ini, is still set. The first two prefixes put their own folder
  // in place of dir, while ppFixed returns the name as it was given.
  EXPECT_EQ(ini.ResolveIniName(), config + "/chess.ini");
  ini.SetIniPrefix(ppProgram);
  EXPECT_EQ(ini.ResolveIniName(), korvane::settings::ProgramDir() + "/chess.ini");
  ini.SetIniPrefix(ppFixed);
  EXPECT_EQ(ini.ResolveIniName(), "dir/chess.ini");

  TSknIniCtrl unnamed(nullptr);  // the program's own name with ".INI"
  std::string name = unnamed.ResolveIniName();
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  EXPECT_EQ(name, config + "/" + program + ".INI");
}

TEST(IniCtrl, InMemoryFileFollowsTheTarget) {
  TSknIniCtrl ini(nullptr);
  EXPECT_EQ(ini.Target(), itAuto);
  EXPECT_EQ(ini.EffectiveTarget(), itRegistry);
  ini.SetTarget(itMemIniFile);
  EXPECT_EQ(ini.MemIniFile(), nullptr);  // made on resolving the name
  ini.SetIniFile("one");
  std::string first = ini.ResolveIniName();
  ASSERT_NE(ini.MemIniFile(), nullptr);
  EXPECT_EQ(ini.MemIniFile()->FileName(), first);
  ini.MemIniFile()->WriteString("S", "k", "v");
  ini.SetIniFile("two");  // renamed without reloading
  EXPECT_EQ(ini.MemIniFile()->FileName(), korvane::settings::UserConfigDir() + "/two.INI");
  // Written as S and k, read as s and K: the lookup ignores case, and the value survives the
  // rename.
  EXPECT_EQ(ini.MemIniFile()->ReadString("s", "K", ""), "v");
  ini.SetTarget(itIniFile);
  EXPECT_EQ(ini.MemIniFile(), nullptr);
}

TEST(IniCtrl, StringsDecodeToWhatWasEncoded) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += char(i);
  TSknIniCtrl ini(nullptr);
  EXPECT_EQ(ini.EncKey(), 40917);
  for (TSknIniCryptMode mode : {icmKey, icmTextKey}) {
    ini.SetCryptMode(mode);
    for (const std::string& s : {std::string(), std::string("Hallo Welt"), all}) {
      std::string coded = ini.EncodeString(s);
      EXPECT_EQ(ini.DecodeString(coded), s) << mode;
      if (mode == icmTextKey) {
        // The coded text opens with the plain length in decimal and a colon, 0: for the empty
        // string and 256: for the one with all byte values. What follows stays within 64
        // neighbouring characters, codes 48 to 111.
        std::string prefix = std::to_string(s.size()) + ":";
        ASSERT_EQ(coded.compare(0, prefix.size(), prefix), 0);
        for (char c : coded.substr(prefix.size())) EXPECT_TRUE(c >= '0' && c <= 'o');
      }
    }
  }
  // The loop left the control in icmTextKey, which the length prefix and the missing-colon error
  // both depend on.
  EXPECT_EQ(ini.EncodeString("AB").substr(0, 2), "2:");
  EXPECT_THROW(ini.DecodeString("no colon"), vcl::EConvertError);

  ini.SetCryptMode(icmCustom);
  EXPECT_EQ(ini.EncodeString("plain"), "plain");  // without events both pass the text
  EXPECT_EQ(ini.DecodeString("plain"), "plain");
  ini.OnEncodeString = [](vcl::TObject*, std::string& d) { d = "<" + d + ">"; };
  ini.OnDecodeString = [](vcl::TObject*, std::string& d) { d = d.substr(1, d.size() - 2); };
  EXPECT_EQ(ini.EncodeString("x"), "<x>");
  EXPECT_EQ(ini.DecodeString(ini.EncodeString("text")), "text");
}

TEST(IniCtrl, NetUserTakesTheLogonName) {
  TSknIniCtrl ini(nullptr);
  ini.SetNetUser(true);
  EXPECT_EQ(ini.User(), ini.LogonUserName());
  EXPECT_FALSE(ini.User().empty());
}
