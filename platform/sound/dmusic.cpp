/*
 * Turns MIDI files into sound: the loader checks a file and hands its bytes to a segment, and the
 * performance gives those bytes to a FluidSynth player, whose output goes in chunks into the queue
 * of one OpenAL source. A caller goes through CoInitialize, CoCreateInstance, InitAudio, Download
 * and PlaySegmentEx, and a step taken too early returns an error code. After that Feed does the
 * work, called from a thread of the performance or, on a loopback output, from the rendering
 * itself. Both sides share State under its mutex, which is taken before the output's lock.
 */
#include "platform/sound/dmusic.h"

#include <AL/al.h>
#include <AL/alext.h>
#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/sound/dsound.h"
#include "platform/sound/midi_file.h"
#include "platform/sound/output.h"

namespace korvane::sound {

namespace {

constexpr int ChunkFrames = 1024;         // frames rendered per stream buffer (23 ms)
// 4096 frames, about 93 ms: the feeder wakes every 10 ms, so several late wake-ups pass before the
// source runs dry.
constexpr int DeviceAheadFrames = 4 * ChunkFrames;  // what the feeder thread keeps queued
// Caps the queue at 64 * 1024 = 65536 frames, however much a caller of Feed asks for.
constexpr std::size_t MaxStreamBuffers = 64;
constexpr std::uintmax_t MaxMidiBytes = 16 << 20;

// Guards the soundfont path and the COM count, which belong to the whole process and not to one
// performance.
std::mutex settingsMutex;
std::string soundFontPath;  // empty: DefaultSoundFont
int comUsers = 0;

// Takes each wchar_t as a whole code point, as on Linux, where it has 32 bits. U+00E9 gives C3 A9
// (0xE9 >> 6 is 3, the low six bits are 0x29), and U+20AC gives E2 82 AC.
std::string Utf8(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) {
    auto c = std::uint32_t(*text);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | c >> 12);
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18 & 0x07));
      out += char(0x80 | (c >> 12 & 0x3F));
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// FluidSynth prints its warnings to the terminal; the stand-in reports through its results.
void QuietFluidSynth() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
      fluid_set_log_function(level, nullptr, nullptr);
  });
}

}  // namespace

void SetSoundFontPath(const std::string& path) {
  std::lock_guard lock(settingsMutex);
  soundFontPath = path;
}

std::string GetSoundFontPath() {
  std::lock_guard lock(settingsMutex);
  return soundFontPath.empty() ? DefaultSoundFont : soundFontPath;
}

HRESULT CoInitialize(void*) {
  std::lock_guard lock(settingsMutex);
  // Calls nest: the first returns S_OK, a second before the matching CoUninitialize S_FALSE, and
  // both count.
  return comUsers++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  std::lock_guard lock(settingsMutex);
  // A surplus call at zero changes nothing, so a later CoInitialize still starts from a count of
  // 0.
  if (comUsers > 0) --comUsers;
}

HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  {
    std::lock_guard lock(settingsMutex);
    if (comUsers == 0) return CO_E_NOTINITIALIZED;
  }
  if (outer) return CLASS_E_NOAGGREGATION;
  if (classId == CLSID_DirectMusicPerformance) {
    if (iid != IID_IDirectMusicPerformance8) return E_NOINTERFACE;
    *object = new IDirectMusicPerformance8;
    return S_OK;
  }
  if (classId == CLSID_DirectMusicLoader) {
    if (iid != IID_IDirectMusicLoader8) return E_NOINTERFACE;
    *object = new IDirectMusicLoader8;
    return S_OK;
  }
  return REGDB_E_CLASSNOTREG;
}

// ---- Performance

struct IDirectMusicPerformance8::State {
  std::mutex mutex;  // everything below; taken before the output's lock
  detail::OutputRef output;
  bool loopback = false;
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  bool soundFontLoaded = false;
  fluid_player_t* player = nullptr;
  // Compared by address in IsPlaying, so the segment may be gone while its piece still plays.
  const IDirectMusicSegment8* current = nullptr;  // identity only, never used to reach it
  ALuint source = 0;
  // `buffers` lists every buffer created, for deletion in Close; `idle` holds those not queued at
  // the moment, which Feed refills before it creates more.
  std::vector<ALuint> buffers, idle;
  int queued = 0;
  bool streaming = false;
  LONG volume = 0;
  std::vector<std::int16_t> chunk = std::vector<std::int16_t>(2 * ChunkFrames);
  int feeder = 0;
  std::thread thread;
  bool quit = false;
  std::condition_variable wake;

  bool Initialised() const { return synth != nullptr; }

  // Renders until Ahead frames wait in the stream beyond the play position; starts the source
  // when it is idle (first start or after running dry).
  void Feed(int ahead) {
    std::lock_guard lock(mutex);
    if (!streaming || !synth) return;
    detail::OutputLock al(output);
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // Played buffers leave the queue first, because the sample offset read below counts from the
    // head of what is still queued.
    for (; processed > 0; --processed) {
      ALuint done;
      alSourceUnqueueBuffers(source, 1, &done);
      idle.push_back(done);
      --queued;
    }
    ALint offset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    // With 3 buffers queued and the play position 476 frames into the first, 3 * 1024 - 476 = 2596
    // frames wait. For an `ahead` of 4096 the loop adds two chunks (3620, then 4644) and ends.
    long waiting = long(queued) * ChunkFrames - offset;
    while (waiting < ahead) {
      ALuint buffer;
      if (!idle.empty()) {
        buffer = idle.back();
        idle.pop_back();
      } else {
        if (buffers.size() >= MaxStreamBuffers) break;
        alGenBuffers(1, &buffer);
        buffers.push_back(buffer);
      }
      // Offsets 0 and 1 with a step of 2 interleave left and right in one array. Rendering also
      // moves the player on, so the tempo follows the frames rendered and not the clock. After the
      // last note the loop goes on, which lets the reverb fade out.
      fluid_synth_write_s16(synth, ChunkFrames, chunk.data(), 0, 2, chunk.data(), 1, 2);
      alBufferData(buffer, AL_FORMAT_STEREO16, chunk.data(),
                   ALsizei(chunk.size() * sizeof(std::int16_t)), OutputRate);
      alSourceQueueBuffers(source, 1, &buffer);
      ++queued;
      waiting += ChunkFrames;
    }
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING && queued > 0) alSourcePlay(source);
  }

  // Ends the piece at once: no player, no sounding voices, nothing queued. Mutex held.
  void StopLocked() {
    // The player goes before the synth is reset, so it can start no new notes on it.
    if (player) {
      fluid_player_stop(player);
      delete_fluid_player(player);
      player = nullptr;
    }
    current = nullptr;
    if (synth) fluid_synth_system_reset(synth);  // also clears the reverb and chorus tails
    streaming = false;
    if (!source) return;
    detail::OutputLock al(output);
    // Stopping marks all queued buffers as processed, so the loop below gets every one back into
    // `idle` for the next piece.
    alSourceStop(source);
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
      ALuint done;
      alSourceUnqueueBuffers(source, 1, &done);
      idle.push_back(done);
    }
    queued = 0;
  }

  void FeederThread() {
    std::unique_lock lock(mutex);
    while (!quit) {
      // Feed locks the same mutex, which is not recursive, so it has to be free during the call.
      lock.unlock();
      Feed(DeviceAheadFrames);
      lock.lock();
      wake.wait_for(lock, std::chrono::milliseconds(10), [this] { return quit; });
    }
  }

  // Runs from CloseDown and again from the destructor. Each step checks or clears its handle, so a
  // second run finds nothing left to free.
  void Close() {
    // Done before the mutex is taken, since the feeder list is locked before a performance.
    if (feeder) detail::RemoveFeeder(feeder);
    feeder = 0;
    {
      std::lock_guard lock(mutex);
      quit = true;
    }
    wake.notify_all();
    // Joined without holding the mutex, which the thread needs to see `quit` and leave its loop.
    if (thread.joinable()) thread.join();
    std::lock_guard lock(mutex);
    // Deletes the player while its synth still exists.
    StopLocked();
    if (source) {
      detail::OutputLock al(output);
      // OpenAL refuses to delete a buffer that a source still uses, so the source lets go of its
      // buffers and is deleted before them.
      alSourcei(source, AL_BUFFER, 0);
      alDeleteSources(1, &source);
      if (!buffers.empty()) alDeleteBuffers(ALsizei(buffers.size()), buffers.data());
    }
    source = 0;
    buffers.clear();
    idle.clear();
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
    synth = nullptr;
    settings = nullptr;
    soundFontLoaded = false;
    // Released last, as the OpenAL calls above run under this output's lock.
    output.reset();
  }
};

IDirectMusicPerformance8::IDirectMusicPerformance8() : state_(std::make_shared<State>()) {}

IDirectMusicPerformance8::~IDirectMusicPerformance8() { state_->Close(); }

HRESULT IDirectMusicPerformance8::InitAudio(IDirectMusic**, IDirectSound**, HWND, DWORD, DWORD,
                                            DWORD, void*) {
  State& s = *state_;
  {
    std::lock_guard lock(s.mutex);
    if (s.Initialised()) return DMUS_E_ALREADY_INITED;
  }
  detail::OutputRef output = detail::CurrentOutput();
  if (!output) return DSERR_NODRIVER;
  // Tests that the file can be read, so that a missing soundfont shows up here; the loading itself
  // waits for the first Download.
  if (access(GetSoundFontPath().c_str(), R_OK) != 0) return E_FAIL;
  QuietFluidSynth();

  std::unique_lock lock(s.mutex);
  s.output = output;
  s.loopback = detail::IsLoopback(output);
  s.settings = new_fluid_settings();
  if (!s.settings) return E_FAIL;
  fluid_settings_setnum(s.settings, "synth.sample-rate", OutputRate);
  fluid_settings_setnum(s.settings, "synth.gain", 0.5);
  // Ties the player's time to rendered samples instead of the system timer. Chunks are rendered
  // ahead of being heard, in bursts, and a timer would place the notes wrongly in them.
  fluid_settings_setstr(s.settings, "player.timing-source", "sample");
  s.synth = new_fluid_synth(s.settings);
  if (!s.synth) {
    delete_fluid_settings(s.settings);
    s.settings = nullptr;
    return E_FAIL;
  }
  {
    detail::OutputLock al(output);
    // Clears an older error, so that the check below speaks for alGenSources alone.
    alGetError();
    alGenSources(1, &s.source);
    if (alGetError() != AL_NO_ERROR) s.source = 0;
    else alSourcei(s.source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
  }
  if (!s.source) {
    delete_fluid_synth(s.synth);
    delete_fluid_settings(s.settings);
    s.synth = nullptr;
    s.settings = nullptr;
    return E_OUTOFMEMORY;
  }
  // Close leaves this true; without the reset, a thread started after CloseDown and a new
  // InitAudio would end at once.
  s.quit = false;
  lock.unlock();  // the feeder list is locked before a performance, never after
  std::weak_ptr<State> weak = state_;
  if (s.loopback) {
    // In step with the loopback rendering, so the same calls give the same samples.
    s.feeder = detail::AddFeeder([weak](int frames) {
      // The weak pointer keeps the feeder list from holding the state alive. One chunk beyond the
      // requested frames keeps the source from running dry within the block.
      if (auto state = weak.lock()) state->Feed(frames + ChunkFrames);
    });
  } else {
    // A plain reference is enough here, because Close joins the thread before the state goes.
    s.thread = std::thread([&s] { s.FeederThread(); });
  }
  return S_OK;
}

HRESULT IDirectMusicPerformance8::PlaySegmentEx(IUnknown* source, const wchar_t*, IUnknown*, DWORD,
                                                std::int64_t, IDirectMusicSegmentState** segState,
                                                IUnknown*, IUnknown*) {
  if (segState) *segState = nullptr;
  // Gives null for a null source as well as for an object of another class, so both return
  // E_POINTER.
  auto* segment = dynamic_cast<IDirectMusicSegment8*>(source);
  if (!segment) return E_POINTER;
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  if (!s.Initialised()) return DMUS_E_NOT_INIT;
  if (!s.soundFontLoaded) return DMUS_E_NOT_DOWNLOADED_TO_PORT;
  // The old piece ends before the new one is set up, so a failure further down leaves silence.
  s.StopLocked();
  s.player = new_fluid_player(s.synth);
  if (!s.player) return E_OUTOFMEMORY;
  // The player counts plays, the segment repeats: 0 repeats become 1 play, 3 become 4, and
  // infinite becomes -1. The cap comes before the addition, so the largest result is 0x7FFFFFFF,
  // which still fits an int.
  int loop = segment->repeats_ == DMUS_SEG_REPEAT_INFINITE
                 ? -1
                 : int(std::min<DWORD>(segment->repeats_, 0x7FFFFFFE) + 1);
  // FluidSynth copies the bytes, so the player does not depend on the segment's life.
  if (fluid_player_add_mem(s.player, segment->file_.data(), segment->file_.size()) != FLUID_OK ||
      fluid_player_set_loop(s.player, loop) != FLUID_OK || fluid_player_play(s.player) != FLUID_OK) {
    delete_fluid_player(s.player);
    s.player = nullptr;
    return E_FAIL;
  }
  s.current = segment;
  // From here on Feed renders; the sound begins with its next pass, not within this call.
  s.streaming = true;
  return S_OK;
}

HRESULT IDirectMusicPerformance8::Stop(IDirectMusicSegment8*, IDirectMusicSegmentState*,
                                       MUSIC_TIME, DWORD) {
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  if (!s.Initialised()) return DMUS_E_NOT_INIT;
  s.StopLocked();
  return S_OK;
}

HRESULT IDirectMusicPerformance8::IsPlaying(IDirectMusicSegment8* segment,
                                            IDirectMusicSegmentState*) {
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  if (!s.Initialised()) return DMUS_E_NOT_INIT;
  // Reports what the player has rendered, which runs ahead of what is heard by the frames still
  // queued.
  bool playing = s.player && fluid_player_get_status(s.player) == FLUID_PLAYER_PLAYING &&
                 (!segment || segment == s.current);
  return playing ? S_OK : S_FALSE;
}

HRESULT IDirectMusicPerformance8::SetGlobalParam(REFGUID type, void* data, DWORD size) {
  if (type != GUID_PerfMasterVolume) return DMUS_E_SET_UNSUPPORTED;
  if (!data || size != sizeof(LONG)) return E_INVALIDARG;
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  if (!s.Initialised()) return DMUS_E_NOT_INIT;
  // Values out of range are pulled in rather than refused: 500 becomes 0 and -20000 becomes
  // -10000.
  s.volume = std::clamp(*static_cast<const LONG*>(data), LONG(-10000), LONG(0));
  detail::OutputLock al(s.output);
  alSourcef(s.source, AL_GAIN, VolumeToGain(s.volume));
  return S_OK;
}

HRESULT IDirectMusicPerformance8::GetGlobalParam(REFGUID type, void* data, DWORD size) {
  if (type != GUID_PerfMasterVolume) return DMUS_E_SET_UNSUPPORTED;
  if (!data || size != sizeof(LONG)) return E_INVALIDARG;
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  *static_cast<LONG*>(data) = s.volume;
  return S_OK;
}

HRESULT IDirectMusicPerformance8::CloseDown() {
  state_->Close();
  return S_OK;
}

// ---- Loader and segment

HRESULT IDirectMusicLoader8::LoadObjectFromFile(REFGUID classId, REFIID iid,
                                                const wchar_t* fileName, void** object) {
  if (!object || !fileName) return E_POINTER;
  *object = nullptr;
  if (classId == GUID_NULL) return DMUS_E_LOADER_NOCLASSID;
  if (classId != CLSID_DirectMusicSegment) return REGDB_E_CLASSNOTREG;
  if (iid != IID_IDirectMusicSegment8) return E_NOINTERFACE;

  std::ifstream in(Utf8(fileName), std::ios::binary);
  if (!in) return DMUS_E_LOADER_FAILEDOPEN;
  std::vector<std::uint8_t> bytes;
  char block[65536];
  // The last read usually fills part of the block and fails, yet its bytes count. A file of 70000
  // bytes gives 65536, then 4464 with the stream failed, then 0, which ends the loop.
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    bytes.insert(bytes.end(), block, block + in.gcount());
    // Tested after each block, so an endless or huge file stops at most one block past the limit.
    if (bytes.size() > MaxMidiBytes) return DMUS_E_LOADER_FORMATNOTSUPPORTED;
  }
  if (in.bad()) return DMUS_E_LOADER_FAILEDOPEN;  // a folder, or a read error
  MidiInfo info;
  std::string error;
  // The segment is created after this check, so PlaySegmentEx gets bytes that passed it, and on
  // failure the caller's pointer stays null.
  if (!CheckMidi(bytes, info, error)) return DMUS_E_LOADER_FORMATNOTSUPPORTED;
  auto* segment = new IDirectMusicSegment8;
  segment->file_ = std::move(bytes);
  *object = segment;
  return S_OK;
}

HRESULT IDirectMusicSegment8::SetParam(REFGUID type, DWORD, DWORD, MUSIC_TIME, void*) {
  return type == GUID_StandardMIDIFile ? S_OK : DMUS_E_SET_UNSUPPORTED;
}

HRESULT IDirectMusicSegment8::SetRepeats(DWORD repeats) {
  // Read when PlaySegmentEx starts the piece; a change during play counts from the next start.
  repeats_ = repeats;
  return S_OK;
}

HRESULT IDirectMusicSegment8::Download(IUnknown* target) {
  auto* performance = dynamic_cast<IDirectMusicPerformance8*>(target);
  if (!performance) return E_POINTER;
  auto& s = *performance->state_;
  std::lock_guard lock(s.mutex);
  if (!s.Initialised()) return DMUS_E_NOT_INIT;
  // The soundfont belongs to the performance, so one download serves all segments until Close. A
  // path set later takes effect after the next InitAudio and Download.
  if (!s.soundFontLoaded) {
    if (fluid_synth_sfload(s.synth, GetSoundFontPath().c_str(), 1) == FLUID_FAILED) return E_FAIL;
    s.soundFontLoaded = true;
  }
  return S_OK;
}

HRESULT IDirectMusicSegment8::Unload(IUnknown* target) {
  // Leaves the soundfont loaded, since other segments may still play with it.
  return dynamic_cast<IDirectMusicPerformance8*>(target) ? S_OK : E_POINTER;
}

}  // namespace korvane::sound
