/*
 * Loads the options record from one section of the settings store and writes it back. Ranged
 * numbers are described once as constants that give the name, default, lowest and highest value
 * and the rule for a value outside them; list positions go through ReadItem and switches through
 * the flag helper. The limits are applied only while reading: the writer stores numbers as the
 * record holds them, so a value out of range is corrected at the next read. An option that must
 * survive a restart needs a line in both functions.
 */
#include "d3d8_app/older_settings.h"

#include <algorithm>
#include <climits>

#include "app/registry_settings.h"
#include "app/stored_values.h"
#include "chess/search.h"
#include "d3d8/design_tables.h"

namespace korvane::d3d8 {

namespace {

using app::TIntegerValue;
using R = app::TRangeRule;

// The lower bound of 1 keeps the playing style, which is the item less 1, within 0 ... 3.
constexpr TIntegerValue Opponent{"Opponent", 3, 1, 4, R::Clamp};
// The list offers 1 ... 9; a deeper level is kept up to where the search stops deepening.
constexpr TIntegerValue Level{"Level", 4, 1, chess::DeepestLevel, R::Clamp};
// No control bounds the scale; a size of nothing or of a thousandfold is no piece size.
constexpr TIntegerValue Scale{"Scale", 130, 10, 1000, R::Default};
constexpr TIntegerValue Zughoehe{"Zughoehe", 1, 0, 10, R::Clamp};
// The upper bound of 50 also lets the reader narrow both volumes to int8_t without loss.
constexpr TIntegerValue VMusic{"VMusic", 50, 0, 50, R::Clamp};
constexpr TIntegerValue VSound{"VSound", 50, 0, 50, R::Clamp};
constexpr TIntegerValue AnimSpeed{"AnimSpeed", 3, 1, 11, R::Clamp};
constexpr TIntegerValue Helligkeit{"Helligkeit", 200, 0, 200, R::Clamp};

// A list's item: below 0 the first, at or beyond the list's count the default.
int ReadItem(const settings::TRegIniFile& ini, const char* name, int fallback, int count) {
  // Read without bounds, because the two sides are treated differently below and a single rule
  // cannot express that. For TexFig, -1 gives item 0, while PieceMaterialCount or more gives the
  // default 4. The fallback is returned unchecked, so it has to be a valid item itself.
  const int value = app::ReadStoredInteger(ini, OlderSettingsSection, {name, fallback, INT_MIN, INT_MAX, R::None});
  return value < 0 ? 0 : value >= count ? fallback : value;
}

}  // namespace

TOlderSettings ReadOlderSettings(int backgroundCount) {
  const settings::TRegIniFile ini(app::SettingsKey);
  const std::string s = OlderSettingsSection;
  auto flag = [&](const char* name, bool fallback) { return app::ReadStoredBool(ini, s, name, fallback); };
  TOlderSettings v;
  v.GrafikMode = flag("GrafikMode", true);
  v.OpponentItem = app::ReadStoredInteger(ini, s, Opponent);
  // Kept beside the item because the item can later become 0, from which no style can be derived.
  // Item 3 gives style 2.
  v.OpponentStrength = v.OpponentItem - 1;
  v.Level = app::ReadStoredInteger(ini, s, Level);
  v.Scale = app::ReadStoredInteger(ini, s, Scale);
  v.Zughoehe = app::ReadStoredInteger(ini, s, Zughoehe);
  v.VMusic = int8_t(app::ReadStoredInteger(ini, s, VMusic));
  v.VSound = int8_t(app::ReadStoredInteger(ini, s, VSound));
  // The switch has no stored value of its own; a volume of 0 is the only form in which silence
  // survives a restart.
  v.SoundOn = v.VSound > 0;
  v.MusicOn = false;
  v.Animated = flag("Animated", true);
  v.AnimSpeed = app::ReadStoredInteger(ini, s, AnimSpeed);
  v.ShowKO = flag("ShowKO", true);
  v.UseOpenLib = flag("UseOpenLib", true);
  v.UseMultiSampling = flag("UseMultiSampling", true);
  v.UseODEStatic = flag("UseODEStatic", true);
  v.UseODEAnim = flag("UseODEAnim", false);
  v.UseAutoSave = flag("UseAutoSave", true);
  v.Lernmodus = flag("Lernmodus", true);
  v.LichtSpot = flag("LichtSpot", false);
  v.Helligkeit = app::ReadStoredInteger(ini, s, Helligkeit);
  v.MirrorTisch = flag("MirrorTisch", true);
  v.MirrorBrett = flag("MirrorBrett", true);
  v.Reflections = flag("Reflections", true);
  v.Schatten = flag("Schatten", false);
  v.AskLowFrameRate = flag("AskLowFrameRate", true);
  // The table list counts one item more than TableSkinItems, so an index equal to that table's
  // size is still accepted; the board list below has no such extra item.
  v.TexTisch = ReadItem(ini, "TexTisch", 3, int(TableSkinItems.size()) + 1);
  v.TexBrett = ReadItem(ini, "TexBrett", 2, int(BoardSkinItems.size()));
  v.SetFig = ReadItem(ini, "SetFig", 2, PieceSetItemCount);
  v.TexFig = ReadItem(ini, "TexFig", 4, PieceMaterialCount);
  // The background: outside the list the first item (the plain fill).
  const int background = app::ReadStoredInteger(ini, s, {"Background", 10, INT_MIN, INT_MAX, R::None});
  // The default passes the same check: with 8 backgrounds, a missing value yields 10 and then 0.
  // ReadItem would return 10 here, beyond the list.
  v.Background = background < 0 || background >= backgroundCount ? 0 : background;
  v.BackgroundFile = ini.ReadString(s, "BackGroundFile", "");
  return v;
}

void WriteOlderSettings(const TOlderSettings& v) {
  // Declared first and therefore destroyed last, so every write below, including the network
  // values at the end, falls within its lifetime.
  const settings::TSettingsBatch batch;  // the values reach the file in one save
  settings::TRegIniFile ini(app::SettingsKey);
  const std::string s = OlderSettingsSection;
  auto flag = [&](const char* name, bool value) { app::WriteStoredBool(ini, s, name, value); };
  auto number = [&](const char* name, int value) { app::WriteStoredInteger(ini, s, name, value); };
  flag("GrafikMode", v.GrafikMode);
  // Both values are passed, since for item 0 the style is what gets stored; the reader accepts
  // only 1 ... 4.
  number("Opponent", app::OpponentItemToStore(v.OpponentItem, v.OpponentStrength));
  number("Level", v.Level);
  number("Scale", v.Scale);
  number("Zughoehe", v.Zughoehe);
  number("VMusic", v.VMusic);
  number("VSound", v.VSound);
  flag("MusicOn", v.MusicOn);
  flag("Animated", v.Animated);
  number("AnimSpeed", v.AnimSpeed);
  flag("ShowKO", v.ShowKO);
  flag("UseOpenLib", v.UseOpenLib);
  flag("UseMultiSampling", v.UseMultiSampling);
  flag("UseODEStatic", v.UseODEStatic);
  flag("UseODEAnim", v.UseODEAnim);
  flag("UseAutoSave", v.UseAutoSave);
  flag("Lernmodus", v.Lernmodus);
  flag("LichtSpot", v.LichtSpot);
  number("Helligkeit", v.Helligkeit);
  flag("MirrorTisch", v.MirrorTisch);
  flag("MirrorBrett", v.MirrorBrett);
  flag("Reflections", v.Reflections);
  flag("Schatten", v.Schatten);
  flag("AskLowFrameRate", v.AskLowFrameRate);
  number("TexTisch", v.TexTisch);
  number("TexBrett", v.TexBrett);
  number("SetFig", v.SetFig);
  number("TexFig", v.TexFig);
  number("BackGround", v.Background);
  // The cast matters where char is signed: byte 0xFC would be -4, count as below 0x20 and bar
  // every name with such a letter. An empty name passes this test, hence the separate check below.
  // Removing the value keeps an earlier picture's name from coming back at the next read.
  const bool plain = std::none_of(v.BackgroundFile.begin(), v.BackgroundFile.end(),
                                  [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  // Only while a picture of the user's is chosen: otherwise the section holds the usual values.
  if (plain && !v.BackgroundFile.empty())
    ini.WriteString(s, "BackGroundFile", v.BackgroundFile);
  else
    ini.DeleteKey(s, "BackGroundFile");
  // This build hosts on the other build's network values too.
  app::WriteNetSettingsAsUsed();
}

}  // namespace korvane::d3d8
