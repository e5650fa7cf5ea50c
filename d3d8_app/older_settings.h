// The older program's options as stored between runs: section "Default" of the settings file
// (key Software\Korvane), read once by the create handler into a record and written once by the
// close handler. The other build's section ("30") lives in the same file; the store keeps every
// section it does not write.
#pragma once

#include <cstdint>
#include <string>

namespace korvane::d3d8 {

inline constexpr const char* OlderSettingsSection = "Default";

struct TOlderSettings {
  bool GrafikMode = true;  // the 3D view shown
  int OpponentItem = 3;    // the opponent list's item, 1 ... 4; the playing style is item - 1
  // The computer's playing style, 0 ... 3: written in place of the list's "<none>" (item 0).
  int OpponentStrength = 2;
  int Level = 4;           // 1 ... chess::DeepestLevel (20), beyond the list's 9
  int Scale = 130;         // piece size x 100
  int Zughoehe = 1;        // lift of a move, 0 ... 10
  int8_t VMusic = 50;      // volumes 0 ... 50 (the sliders' range)
  int8_t VSound = 50;
  bool SoundOn = true;     // VSound above 0
  bool MusicOn = false;    // written, never read: the music is off at every start
  bool Animated = true;
  int AnimSpeed = 3;  // 1 ... 11
  bool ShowKO = true;
  bool UseOpenLib = true;
  bool UseMultiSampling = true;
  bool UseODEStatic = true;
  bool UseODEAnim = false;
  bool UseAutoSave = true;
  bool Lernmodus = true;
  bool LichtSpot = false;  // the side spot light, else the light from above
  int Helligkeit = 200;    // 0 ... 200
  bool MirrorTisch = true;
  bool MirrorBrett = true;
  bool Reflections = true;
  bool Schatten = false;
  bool AskLowFrameRate = true;
  // The design lists' items and the background picture.
  int TexTisch = 3;
  int TexBrett = 2;
  int SetFig = 2;
  int TexFig = 4;
  int Background = 10;
  // A picture the user added, when it is the background: its file name, which finds it again
  // however the list of added pictures is ordered at the next start. Empty for the program's.
  std::string BackgroundFile;
};

// The 28 values with their defaults and bounds: a missing or unreadable file, a missing section,
// text where a number belongs give defaults; volumes are held to 0 ... 50, the other quantities
// to their sliders' ranges; a design index below 0 reads as 0 and one at or beyond its list as
// the default; a background index outside the list (backgroundCount items) as 0.
TOlderSettings ReadOlderSettings(int backgroundCount);
// The 28 values and MusicOn; the background under the name "BackGround". While a picture of the
// user's is the background its name is "BackGroundFile" too (not for a name with control
// characters, which no line holds); otherwise that value is removed. Then the network values of
// the other build's section, which this one uses too (app::WriteNetSettingsAsUsed).
void WriteOlderSettings(const TOlderSettings& values);

}  // namespace korvane::d3d8
