#include "app/registry_settings.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/stored_values.h"
#include "platform/vcl/sysutils.h"

namespace korvane::app {

namespace {

using R = TRangeRule;
// Ordered quantities go to the nearest value the controls offer; indices beyond the lists go
// to their default.
constexpr TIntegerValue Opponent{"Opponent", 3, 1, 4, R::Clamp};
constexpr TIntegerValue Level{"Level", 4, 1, 9, R::Clamp};
// The piece size in hundredths, as far as the size slider (8 ... 14 tenths) can show it.
constexpr TIntegerValue Scale{"Scale", 140, 80, 140, R::Clamp};
constexpr TIntegerValue Zughoehe{"Zughoehe", 1, 0, 10, R::Clamp};
constexpr TIntegerValue VMusic{"VMusic", 50, 0, 50, R::Clamp};
constexpr TIntegerValue VSound{"VSound", 50, 0, 50, R::Clamp};
constexpr TIntegerValue AnimSpeed{"AnimSpeed", 6, 1, 11, R::Clamp};
constexpr TIntegerValue Helligkeit{"Helligkeit", 180, 0, 200, R::Clamp};
constexpr TIntegerValue SMQuality{"SMQuality", 1, 0, 2, R::Clamp};
constexpr TIntegerValue TexBrett{"TexBrett", 0, 0, 9, R::Default};
constexpr TIntegerValue SetFigW{"SetFigW", 2, 0, 10, R::Default};
constexpr TIntegerValue SetFigS{"SetFigS", 2, 0, 10, R::Default};
constexpr TIntegerValue Environment{"Environment", 1, 0, 9, R::Default};
constexpr TIntegerValue NetPort{"NetPort", 20000, 1, 65535, R::Default};

}  // namespace

bool IsDottedIPv4(const std::string& text) {
  int parts = 0, digits = 0, value = 0;
  for (char c : text) {
    if (c == '.') {
      if (digits == 0 || ++parts > 3) return false;
      digits = value = 0;
    } else if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (++digits > 3 || value > 255) return false;
    } else {
      return false;
    }
  }
  return parts == 3 && digits > 0;
}

std::optional<std::string> NetBindAddress(const std::string& text) {
  if (text.empty()) return "";
  // The one name a player may mean this computer by; others would need a name lookup.
  if (vcl::SameText(text, "localhost")) return "127.0.0.1";
  if (!IsDottedIPv4(text)) return std::nullopt;
  std::string plain;
  int part = 0;
  for (char c : text + '.') {
    if (c == '.') {
      plain += (plain.empty() ? "" : ".") + std::to_string(part);
      part = 0;
    } else {
      part = part * 10 + (c - '0');
    }
  }
  // 0.0.0.0 as written is every address, as an empty text is.
  return plain == "0.0.0.0" ? "" : plain;
}

TLiveSettings ReadRegistrySettings() {
  settings::TRegIniFile ini(SettingsKey);
  const std::string s = SettingsSection;
  TLiveSettings live;
  live.MusicOn = false;

  live.OpponentItem = ReadStoredInteger(ini, s, Opponent);
  live.OpponentStrength = live.OpponentItem - 1;
  live.Level = ReadStoredInteger(ini, s, Level);
  // A scale within the slider's range is kept as stored until the slider is moved; one outside
  // it (a damaged file could hide or invert every piece) is brought to the nearest end.
  const int scale = ReadStoredInteger(ini, s, Scale);
  live.PieceSize = float(scale) / 100.0f;
  live.SizeSlider = std::clamp(int(std::lround(scale / 10.0)), 8, 14);
  live.LiftSlider = ReadStoredInteger(ini, s, Zughoehe);
  live.VMusic = int8_t(ReadStoredInteger(ini, s, VMusic));
  live.VSound = int8_t(ReadStoredInteger(ini, s, VSound));
  live.SoundOn = live.VSound > 0;
  live.Animated = ReadStoredBool(ini, s, "Animated", true);
  live.AnimSpeed = ReadStoredInteger(ini, s, AnimSpeed);
  live.ShowCoordinates = ReadStoredBool(ini, s, "ShowKO", true);
  live.UseOpenLib = ReadStoredBool(ini, s, "UseOpenLib", true);
  live.UseMultiSampling = ReadStoredBool(ini, s, "UseMultiSampling", true);
  live.UseODEStatic = ReadStoredBool(ini, s, "UseODEStatic", true);
  live.UseODEAnim = ReadStoredBool(ini, s, "UseODEAnim", false);
  live.UseAutoSave = ReadStoredBool(ini, s, "UseAutoSave", true);
  live.TeachingMode = ReadStoredBool(ini, s, "Lernmodus", true);
  live.Windowed = ReadStoredBool(ini, s, "Fenstermodus", false);
  live.Brightness = ReadStoredInteger(ini, s, Helligkeit);
  live.MirrorBoard = ReadStoredBool(ini, s, "MirrorBrett", false);
  live.ReflectionsOn = ReadStoredBool(ini, s, "Reflections", true);
  live.Shadows = ReadStoredBool(ini, s, "Schatten", false);
  live.ShadowQuality = ReadStoredInteger(ini, s, SMQuality);
  live.AskLowFrameRate = ReadStoredBool(ini, s, "AskLowFrameRate", true);
  live.DesignIndex = int8_t(ReadStoredInteger(ini, s, TexBrett));
  live.WhitePieceSet = uint8_t(ReadStoredInteger(ini, s, SetFigW));
  live.BlackPieceSet = uint8_t(ReadStoredInteger(ini, s, SetFigS));
  // The material: below the list its first row, beyond it the default.
  const int material = ReadStoredInteger(ini, s, {"TexFig", 4, INT_MIN, INT_MAX, R::None});
  live.MaterialIndex = int8_t(material < 0 ? 0 : material > 15 ? 4 : material);
  live.Environment = uint8_t(ReadStoredInteger(ini, s, Environment));
  live.Mode3D = live.Environment != 0;

  live.NetPort = ReadStoredInteger(ini, s, NetPort);
  live.NetBind = ini.ReadString(s, "NetBind", "");
  return live;
}

void WriteNetSettingsAsUsed() {
  settings::TRegIniFile ini(SettingsKey);
  const std::string s = SettingsSection;
  // Written as read, a value is no change: only one the program could not use is replaced.
  // "NetBind" stays as the player wrote it: one that names no address hosts nowhere, and the
  // player reads in the file what the box named.
  if (ini.ValueExists(s, "NetPort")) WriteStoredInteger(ini, s, "NetPort", ReadStoredInteger(ini, s, NetPort));
}

void WriteRegistrySettings(TLiveSettings& live) {
  // One save of the file for all of them: a program killed meanwhile leaves none half written.
  const settings::TSettingsBatch batch;
  settings::TRegIniFile ini(SettingsKey);
  const std::string s = SettingsSection;
  WriteStoredBool(ini, s, "GrafikMode", live.Mode3D);
  WriteStoredBool(ini, s, "MusicOn", live.MusicOn);
  WriteStoredInteger(ini, s, "Level", live.Level);
  WriteStoredInteger(ini, s, "VMusic", live.VMusic);
  WriteStoredInteger(ini, s, "VSound", live.VSound);
  live.SoundOn = live.SoundOn && live.VSound > 0;
  WriteStoredInteger(ini, s, "Opponent", OpponentItemToStore(live.OpponentItem, live.OpponentStrength));
  WriteStoredInteger(ini, s, "Scale", int(std::lround(double(live.PieceSize) * 100.0)));
  WriteStoredInteger(ini, s, "Zughoehe", live.LiftSlider);
  WriteStoredBool(ini, s, "Animated", live.Animated);
  WriteStoredInteger(ini, s, "AnimSpeed", live.AnimSpeed);
  WriteStoredBool(ini, s, "ShowKO", live.ShowCoordinates);
  WriteStoredBool(ini, s, "UseOpenLib", live.UseOpenLib);
  WriteStoredBool(ini, s, "UseMultiSampling", live.UseMultiSampling);
  WriteStoredBool(ini, s, "UseODEStatic", live.UseODEStatic);
  WriteStoredBool(ini, s, "UseODEAnim", live.UseODEAnim);
  WriteStoredBool(ini, s, "UseAutoSave", live.UseAutoSave);
  WriteStoredBool(ini, s, "Lernmodus", live.TeachingMode);
  WriteStoredInteger(ini, s, "Helligkeit", live.Brightness);
  WriteStoredBool(ini, s, "MirrorBrett", live.MirrorBoard);
  WriteStoredBool(ini, s, "Reflections", live.ReflectionsOn);
  WriteStoredBool(ini, s, "Schatten", live.Shadows);
  WriteStoredInteger(ini, s, "SMQuality", live.ShadowQuality);
  WriteStoredBool(ini, s, "AskLowFrameRate", live.AskLowFrameRate);
  WriteStoredInteger(ini, s, "TexBrett", live.DesignIndex);
  WriteStoredInteger(ini, s, "SetFigW", live.WhitePieceSet);
  WriteStoredInteger(ini, s, "SetFigS", live.BlackPieceSet);
  WriteStoredInteger(ini, s, "TexFig", live.MaterialIndex);
  WriteStoredInteger(ini, s, "Environment", live.Environment);
  WriteStoredBool(ini, s, "Fenstermodus", live.Windowed);
  WriteNetSettingsAsUsed();
}

}  // namespace korvane::app
