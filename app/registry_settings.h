// The game's options as stored between runs: read once when the main window is created,
// written once when it closes, section "30" of the settings file (key Software\Korvane).
// In between they live in the game's globals and the option controls; TLiveSettings is that
// live state as a plain record, which the main window fills from and copies into them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvane::app {

// Key and section of this build's values.
inline constexpr const char* SettingsKey = "Software\\Korvane";
inline constexpr const char* SettingsSection = "30";

struct TLiveSettings {
  // The computer opponent: the option list's item (0 "<none>", 1 Rookie ... 4 Master) and the
  // strength handed to the engine (item - 1; while the list shows "<none>", the one the computer
  // last had, which is written in its place).
  int OpponentItem = 3;
  int OpponentStrength = 2;
  int Level = 4;
  // Piece size: the stored scale / 100; the size slider shows scale / 10 held in 8 ... 14.
  float PieceSize = 1.4f;
  int SizeSlider = 14;
  int LiftSlider = 1;        // lift height of a move, 0 ... 10
  int8_t VMusic = 50;        // music and sound volume, 0 ... 50
  int8_t VSound = 50;
  bool SoundOn = true;       // VSound > 0; the sound button's state
  bool MusicOn = false;      // never read: music is off at every start
  bool Animated = true;      // animated piece sets move with their animations
  int AnimSpeed = 6;         // move-speed slider, 1 ... 11; also the 2D board's animation step
  bool ShowCoordinates = true;
  bool UseOpenLib = true;
  bool UseMultiSampling = true;
  bool UseODEStatic = true;
  bool UseODEAnim = false;
  bool UseAutoSave = true;
  bool TeachingMode = true;
  bool Windowed = false;
  int Brightness = 180;      // brightness slider, 0 ... 200
  bool MirrorBoard = false;  // reflective board surface
  bool ReflectionsOn = true; // piece reflections (kept only where the device has cube maps)
  bool Shadows = false;
  int ShadowQuality = 1;     // shadow quality list's item, 0 ... 2
  bool AskLowFrameRate = true;
  int8_t DesignIndex = 0;    // board design, 0 ... 9
  uint8_t WhitePieceSet = 2;
  uint8_t BlackPieceSet = 2;
  int8_t MaterialIndex = 4;  // piece material, 0 ... 15
  uint8_t Environment = 1;   // 0 is the 2D board
  bool Mode3D = true;        // Environment != 0
  // The network game's port and the text naming the one local address the server listens on
  // ("" for all; NetBindAddress). Set by hand in the file: the close writes the port back as
  // used where the file holds it, and leaves NetBind as it is.
  int NetPort = 20000;
  std::string NetBind;
};

// Every value with its default and range rule; unreadable or damaged files give defaults.
TLiveSettings ReadRegistrySettings();
// The 29 values from the live state, in their fixed order; on the way SoundOn becomes "the
// sound button is down and the volume above 0". The store saves those that differ from what
// this program read (and the defaults of those missing when read that the file still lacks),
// so another program's changes to the rest stay, erasures included.
// A file that cannot be written loses them (the store reports it); the program goes on.
// Then the network values (WriteNetSettingsAsUsed).
void WriteRegistrySettings(TLiveSettings& live);
// "NetPort" as a program reading the file now uses it, written where the file holds it (so that
// one out of range comes back as the port used); "NetBind" is left as the player wrote it. Both
// builds' closes call it, as both host on them.
void WriteNetSettingsAsUsed();

// One IPv4 address in dotted form, each part 0 ... 255 in decimal.
bool IsDottedIPv4(const std::string& text);
// The address a stored "NetBind" makes the host listen on: "" (every address) for an empty
// text or 0.0.0.0, a dotted address in its plain form (parts without leading zeros, which the socket layer
// refuses), 127.0.0.1 for "localhost"; none for any other text, which hosts nowhere rather than
// on every address.
std::optional<std::string> NetBindAddress(const std::string& text);

}  // namespace korvane::app
