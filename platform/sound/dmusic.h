// DirectMusic stand-in: a performance that plays standard MIDI files through FluidSynth into a
// streaming source of the shared OpenAL output, and the loader that reads them as segments.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/types.h"

namespace korvane::sound {

// Result codes of the loader and the performance.
constexpr HRESULT DMUS_E_CANNOTREAD = HRESULT(0x88781161u);
constexpr HRESULT DMUS_E_LOADER_NOCLASSID = HRESULT(0x88781170u);
constexpr HRESULT DMUS_E_LOADER_BADPATH = HRESULT(0x88781171u);
constexpr HRESULT DMUS_E_LOADER_FAILEDOPEN = HRESULT(0x88781172u);
constexpr HRESULT DMUS_E_LOADER_FORMATNOTSUPPORTED = HRESULT(0x88781173u);
constexpr HRESULT DMUS_E_LOADER_FAILEDCREATE = HRESULT(0x88781174u);
constexpr HRESULT DMUS_E_NOT_INIT = HRESULT(0x88781192u);
constexpr HRESULT DMUS_E_NOT_DOWNLOADED_TO_PORT = HRESULT(0x88781120u);
constexpr HRESULT DMUS_E_SET_UNSUPPORTED = HRESULT(0x88781123u);
constexpr HRESULT DMUS_E_ALREADY_INITED = HRESULT(0x88781193u);

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC = 0x3;

constexpr DWORD DMUS_APATH_SHARED_STEREOPLUSREVERB = 1;
constexpr DWORD DMUS_APATH_DYNAMIC_STEREO = 8;
constexpr DWORD DMUS_AUDIOF_ALL = 0x3F;
constexpr DWORD DMUS_SEGF_AFTERPREPARETIME = 0x400;
constexpr DWORD DMUS_SEG_REPEAT_INFINITE = 0xFFFFFFFF;
constexpr DWORD DMUS_SEG_ALLTRACKS = 0x80000000;
constexpr DWORD INFINITE = 0xFFFFFFFF;

constexpr GUID CLSID_DirectMusicPerformance{0x1001};
constexpr GUID CLSID_DirectMusicLoader{0x1002};
constexpr GUID CLSID_DirectMusicSegment{0x1003};
constexpr GUID IID_IDirectMusicPerformance8{0x2001};
constexpr GUID IID_IDirectMusicLoader8{0x2002};
constexpr GUID IID_IDirectMusicSegment8{0x2003};
constexpr GUID GUID_StandardMIDIFile{0x3001};
constexpr GUID GUID_PerfMasterVolume{0x3002};

// The soundfont the performance plays with (Debian's timgm6mb-soundfont).
constexpr const char* DefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
// Tests point the performance at another soundfont (or a missing one); empty restores the default.
void SetSoundFontPath(const std::string& path);
std::string GetSoundFontPath();

// COM start-up: the DirectMusic classes are created only between CoInitialize and CoUninitialize.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
// Creates CLSID_DirectMusicPerformance (IID_IDirectMusicPerformance8) or CLSID_DirectMusicLoader
// (IID_IDirectMusicLoader8).
HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID iid,
                         void** object);

class IDirectMusic;
class IDirectSound;
class IDirectMusicSegmentState;
class IDirectMusicAudioPath;
class IDirectMusicSegment8;

class IDirectMusicPerformance8 : public IUnknown {
 public:
  // Opens the shared output and its music stream; any path type, channel count and feature flags
  // are accepted. Fails (DSERR_NODRIVER) without a device and (E_FAIL) without the soundfont.
  HRESULT InitAudio(IDirectMusic** music, IDirectSound** sound, HWND window, DWORD pathType,
                    DWORD channels, DWORD flags, void* parameters);
  // Plays Segment (downloaded before) from its start; the segment that played is replaced.
  HRESULT PlaySegmentEx(IUnknown* segment, const wchar_t* name, IUnknown* transition, DWORD flags,
                        std::int64_t startTime, IDirectMusicSegmentState** state, IUnknown* from,
                        IUnknown* audioPath);
  // Stops everything at once (silence from the next rendered sample); the arguments are ignored.
  HRESULT Stop(IDirectMusicSegment8* segment, IDirectMusicSegmentState* state, MUSIC_TIME time,
               DWORD flags);
  // S_OK while Segment (or, when null, any segment) plays, else S_FALSE.
  HRESULT IsPlaying(IDirectMusicSegment8* segment, IDirectMusicSegmentState* state);
  // GUID_PerfMasterVolume: a LONG in hundredths of a decibel, -10000 (silent) to 0.
  HRESULT SetGlobalParam(REFGUID type, void* data, DWORD size);
  HRESULT GetGlobalParam(REFGUID type, void* data, DWORD size);
  HRESULT CloseDown();

 private:
  friend HRESULT CoCreateInstance(REFCLSID, IUnknown*, DWORD, REFIID, void**);
  friend class IDirectMusicSegment8;
  IDirectMusicPerformance8();
  ~IDirectMusicPerformance8() override;
  struct State;
  std::shared_ptr<State> state_;
};

class IDirectMusicLoader8 : public IUnknown {
 public:
  // CLSID_DirectMusicSegment / IID_IDirectMusicSegment8 from a standard MIDI file:
  // DMUS_E_LOADER_FAILEDOPEN when the file cannot be read, DMUS_E_LOADER_FORMATNOTSUPPORTED when
  // it is not a well-formed standard MIDI file.
  HRESULT LoadObjectFromFile(REFGUID classId, REFIID iid, const wchar_t* fileName, void** object);

 private:
  friend HRESULT CoCreateInstance(REFCLSID, IUnknown*, DWORD, REFIID, void**);
  IDirectMusicLoader8() = default;
  ~IDirectMusicLoader8() override = default;
};

class IDirectMusicSegment8 : public IUnknown {
 public:
  // GUID_StandardMIDIFile marks the segment as a plain MIDI file (the only kind there is here).
  HRESULT SetParam(REFGUID type, DWORD groupBits, DWORD index, MUSIC_TIME time, void* data);
  // Number of times the piece plays again after the first; DMUS_SEG_REPEAT_INFINITE loops.
  HRESULT SetRepeats(DWORD repeats);
  // Makes the performance ready to play this segment; the soundfont loads at the first download.
  HRESULT Download(IUnknown* performance);
  HRESULT Unload(IUnknown* performance);

 private:
  friend class IDirectMusicLoader8;
  friend class IDirectMusicPerformance8;
  IDirectMusicSegment8() = default;
  ~IDirectMusicSegment8() override = default;
  std::vector<std::uint8_t> file_;
  DWORD repeats_ = 0;
};

}  // namespace korvane::sound
