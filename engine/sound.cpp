// Sound effects (TD3DSound) and the engine's sound and music calls: DirectSound for the effects,
// a DirectMusic performance playing one MIDI piece at a time, repeating forever.
#include "engine/sound.h"

#include <algorithm>
#include <stdexcept>

#include "engine/engine.h"
#include "engine/object_lists.h"
#include "platform/settings/paths.h"
#include "platform/sound/dmusic.h"
#include "platform/sound/wave_buffer.h"
#include "platform/vcl/dialogs.h"

namespace korvane::engine {

using namespace sound;  // the DirectSound and DirectMusic names below
// Names the graphics layer has too.
using sound::DWORD;
using sound::E_FAIL;
using sound::E_INVALIDARG;
using sound::E_OUTOFMEMORY;
using sound::E_POINTER;
using sound::FAILED;
using sound::LONG;
using sound::S_OK;
using sound::SUCCEEDED;
using sound::WORD;

namespace {

int32_t clampVolume(int32_t volume) { return std::clamp<int32_t>(volume, DSBVOLUME_MIN, DSBVOLUME_MAX); }

// <ProgramDir>/Sound/<Name>, found without regard to case; "" when there is no such file.
std::string soundPath(const std::string& name) {
  return settings::FindFileNoCase(settings::ProgramDir(), "Sound/" + name);
}

// The file name as the loader takes it: UTF-8 to wide characters, at most 2050 of them.
std::wstring wideName(const std::string& text) {
  std::wstring out;
  for (std::size_t i = 0; i < text.size() && out.size() < 2050;) {
    const auto c = uint8_t(text[i]);
    // The lead byte tells how many continuation bytes follow, and the mask keeps its payload bits.
    // For C3 A9, extra is 1, the mask is 0x1F and code starts at 3; the loop then makes (3 << 6) |
    // 0x29 = 0xE9.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t code = extra == 0 ? c : c & (0x3Fu >> extra);
    std::size_t j = i + 1;
    // Stops early at a byte that does not continue the sequence, so a cut sequence does not
    // swallow the character after it.
    for (; j < text.size() && j <= i + std::size_t(extra) && (uint8_t(text[j]) & 0xC0) == 0x80; ++j)
      code = (code << 6) | (uint8_t(text[j]) & 0x3F);
    out += wchar_t(code);
    i = j;
  }
  return out;
}

// The loader results PlayMusic names in a message box; others show nothing.
const char* loaderErrorName(HRESULT hr) {
  static const struct {
    HRESULT code;
    const char* name;
  } names[] = {
      {E_POINTER, "E_POINTER"},
      {E_FAIL, "E_FAIL"},
      {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {E_INVALIDARG, "E_INVALIDARG"},
      {DMUS_E_CANNOTREAD, "DMUS_E_CANNOTREAD"},
      {DMUS_E_LOADER_NOCLASSID, "DMUS_E_LOADER_NOCLASSID"},
      {DMUS_E_LOADER_FAILEDOPEN, "DMUS_E_LOADER_FAILEDOPEN"},
      {DMUS_E_LOADER_FORMATNOTSUPPORTED, "DMUS_E_LOADER_FORMATNOTSUPPORTED"},
      {DMUS_E_LOADER_FAILEDCREATE, "DMUS_E_LOADER_FAILEDCREATE"},
  };
  for (const auto& n : names)
    if (n.code == hr) return n.name;
  return nullptr;
}

// Nulls the pointer as well, so a second release does nothing and the null tests elsewhere read as
// "not there".
template <class T>
void release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

}  // namespace

// ---- TD3DSound

TD3DSound::TD3DSound(IDirectSound* DirectSound, const std::string& Name)
    : TRefObject(Name), DirectSound_(DirectSound) {
  if (LoadWav(Buffer, soundPath(Name))) {
    Loaded = true;
    LONG volume = 0;
    // Both volumes start from what the buffer reports; if it cannot be asked they stay equal at 0,
    // and Stop has nothing to restore.
    if (SUCCEEDED(Buffer->GetVolume(&volume))) Volume = BufferVolume_ = volume;
    DWORD frequency = 0;
    if (SUCCEEDED(Buffer->GetFrequency(&frequency))) Frequency = int32_t(frequency);
  }
}

TD3DSound::~TD3DSound() { release(Buffer); }

bool TD3DSound::LoadWav(IDirectSoundBuffer*& Buffer, const std::string& Path) {
  IDirectSoundBuffer* created = nullptr;
  if (!CreateWaveBuffer(DirectSound_, Path, created)) return false;
  // The old buffer goes only once the new one exists, so a failed load leaves the caller's buffer
  // as it was.
  release(Buffer);
  Buffer = created;
  return true;
}

bool TD3DSound::FillBuffer(IDirectSoundBuffer* Buffer, DWORD Offset, DWORD Size, const void* Data) {
  return FillSoundBuffer(Buffer, Offset, {static_cast<const uint8_t*>(Data), Size});
}

// BufferVolume_ changes only after the buffer took the value, so it can be compared with Volume to
// see whether a per-play volume is still in force. Volume itself is left to SetVolume.
bool TD3DSound::ApplyBufferVolume(int32_t volume) {
  if (!Buffer || FAILED(Buffer->SetVolume(volume))) return false;
  BufferVolume_ = volume;
  return true;
}

bool TD3DSound::SetVolume(int32_t NewVolume) {
  NewVolume = clampVolume(NewVolume);
  if (!ApplyBufferVolume(NewVolume)) return false;
  Volume = NewVolume;
  return true;
}

void TD3DSound::Stop() {
  if (!Buffer) return;
  Buffer->Stop();
  Buffer->SetCurrentPosition(0);
  // A per-play volume ends with the play.
  if (BufferVolume_ != Volume) ApplyBufferVolume(Volume);
}

// A failed status query reads as 0, the same as a sound that is not playing.
DWORD TD3DSound::IsPlaying() const {
  DWORD status = 0;
  if (!Buffer || FAILED(Buffer->GetStatus(&status))) return 0;
  return status;
}

// With a stored volume of -500 and a PlayVolume of -2000, SetVolume puts both the buffer and
// Volume at -2000, then Volume returns to -500. The buffer stays at -2000 until Stop or a later
// Play finds the two different and sets it back.
void TD3DSound::Play(bool Restart, bool Loop, int32_t PlayVolume) {
  if (!Buffer) return;
  if (Restart) Stop();
  // The volume this play is heard at: the per-play one, else the stored one.
  int32_t heard = Volume;
  if (PlayVolume != 0 && PlayVolume != Volume) {
    const int32_t old = Volume;
    if (SetVolume(PlayVolume)) heard = Volume;
    // The stored volume comes back right away unless it was 0; the buffer keeps the per-play
    // volume until the sound stops or is played again.
    if (old != 0) Volume = old;
  }
  // Needed when a sound is played again without a restart: Stop has not run, so the buffer may
  // still hold the volume of the play before.
  if (BufferVolume_ != heard) ApplyBufferVolume(heard);
  if (FAILED(Buffer->Play(0, 0, Loop ? DSBPLAY_LOOPING : 0))) throw std::runtime_error("lpdsb.Play() failed");
}

// ---- The engine's sound

HRESULT TEngine::InitSound() {
  // Once per engine: a second device would orphan the first with its buffer and sounds.
  if (DirectSound) return S_OK;
  if (FAILED(DirectSoundCreate(nullptr, &DirectSound, nullptr)) || !DirectSound) {
    DirectSound = nullptr;
    return E_FAIL;
  }
  DSBUFFERDESC desc;
  desc.dwSize = 36;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  if (FAILED(DirectSound->SetCooperativeLevel(ApplicationWindow, DSSCL_PRIORITY)) ||
      FAILED(DirectSound->CreateSoundBuffer(&desc, &PrimaryBuffer, nullptr))) {
    // Releasing both leaves DirectSound null, which the other sound calls take as "no sound", and
    // lets a later InitSound try again.
    release(PrimaryBuffer);
    release(DirectSound);
    return E_FAIL;
  }
  return S_OK;
}

// Each step runs only if the one before succeeded. The loader comes last, so a non-null
// MusicLoader also means that the performance was set up; PlayMusic relies on this.
HRESULT TEngine::InitMusic() {
  CoInitialize(nullptr);
  HRESULT hr = CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC, IID_IDirectMusicPerformance8,
                                reinterpret_cast<void**>(&Performance));
  if (SUCCEEDED(hr))
    hr = Performance->InitAudio(nullptr, nullptr, nullptr, DMUS_APATH_SHARED_STEREOPLUSREVERB, 64, DMUS_AUDIOF_ALL,
                                nullptr);
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                          reinterpret_cast<void**>(&MusicLoader));
  if (FAILED(hr)) {
    // No device or no soundfont: the engine goes on without music.
    if (Performance) Performance->CloseDown();
    release(Performance);
    release(MusicLoader);
    return E_FAIL;
  }
  return hr;
}

// The sounds go before the device because each one holds a buffer made from it. The performance is
// closed down before its release, and every pointer ends up null, so a second call finds nothing
// to do.
void TEngine::ReleaseSound() {
  for (TD3DSound*& s : Sounds) {
    delete s;
    s = nullptr;
  }
  Sounds.clear();
  if (DirectSound) {
    if (PrimaryBuffer) PrimaryBuffer->Stop();
    release(PrimaryBuffer);
    release(DirectSound);
  }
  release(MusicSegment);
  if (Performance) {
    Performance->CloseDown();
    release(Performance);
  }
  release(MusicLoader);
}

// A sound already loaded under this name is shared: its index is returned and no second buffer is
// made. A file that exists but cannot be loaded still gets a slot, holding a sound without buffer.
// RefCount is not touched here.
int32_t TEngine::CreateSound(const std::string& Name, int32_t Volume) {
  if (!DirectSound || soundPath(Name).empty()) return -1;
  int32_t i = FindResource(Sounds, Name);
  if (i < 0) {
    i = TakeSlot(*this, KindSound, Sounds);
    if (OnProgress) OnProgress("Create Sound " + Name);
    Sounds[std::size_t(i)] = new TD3DSound(DirectSound, Name);
    if (OnProgress) OnProgress("Ok Sound " + Name);
    LogObject(KindSound, i);
  }
  // 0 means "leave the volume alone", so a shared sound at -500 stays there; SetSoundVolume is the
  // call that can set it to 0.
  if (Volume != 0) Sounds[std::size_t(i)]->SetVolume(Volume);
  return i;
}

// The result tells only whether there is a sound device: an index without a sound also gives true.
// The exception of TD3DSound::Play passes through to the caller.
bool TEngine::PlaySound(int32_t Index, bool Restart, bool Loop, int32_t Volume) {
  if (!DirectSound) return false;
  if (IsValidIndex(Sounds, Index)) Sounds[std::size_t(Index)]->Play(Restart, Loop, Volume);
  return true;
}

bool TEngine::StopSound(int32_t Index) {
  if (!DirectSound || !IsValidIndex(Sounds, Index)) return false;
  TD3DSound* s = Sounds[std::size_t(Index)];
  // The status is a set of flags, so the playing bit is tested by itself; a sound at rest is not
  // rewound and gives false.
  if (!(s->IsPlaying() & DSBSTATUS_PLAYING)) return false;
  s->Stop();
  return true;
}

// An index that names no sound, such as -1 or an emptied slot, sets the volume of all sounds
// instead.
void TEngine::SetSoundVolume(int32_t Volume, int32_t Index) {
  if (!DirectSound) return;
  if (IsValidIndex(Sounds, Index)) {
    Sounds[std::size_t(Index)]->SetVolume(Volume);
    return;
  }
  for (TD3DSound* s : Sounds)
    if (s) s->SetVolume(Volume);
}

// ---- The engine's music

bool TEngine::PlayMusic(const std::string& FileName, int32_t Volume) {
  if (!MusicLoader) return false;
  if (IsMusicPlaying()) StopMusic();
  IDirectMusicSegment8* segment = nullptr;
  const std::wstring name = wideName(FileName);
  const HRESULT hr = MusicLoader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8,
                                                     name.c_str(), reinterpret_cast<void**>(&segment));
  // The earlier piece has been stopped by now but stays in MusicSegment, since it is replaced only
  // after a successful load.
  if (FAILED(hr) || !segment) {
    if (const char* text = loaderErrorName(hr)) vcl::ShowMessage(text);
    return false;
  }
  // The new piece replaces the one loaded before.
  release(MusicSegment);
  MusicSegment = segment;
  // The order matters: the segment must be marked as a standard MIDI file before the download, so
  // that the right instruments are loaded, and it must be downloaded before it plays. The first
  // failure ends the chain.
  if (!Performance || FAILED(MusicSegment->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, DMUS_SEG_ALLTRACKS, 0, nullptr)) ||
      FAILED(MusicSegment->SetRepeats(DMUS_SEG_REPEAT_INFINITE)) || FAILED(MusicSegment->Download(Performance)) ||
      FAILED(Performance->PlaySegmentEx(MusicSegment, nullptr, nullptr, DMUS_SEGF_AFTERPREPARETIME, 0, nullptr,
                                        nullptr, nullptr)))
    return false;
  // Unlike in Play, a Volume of 0 is applied here too and means full volume.
  SetMusicVolume(Volume);
  return true;
}

bool TEngine::StopMusic() { return Performance && SUCCEEDED(Performance->Stop(nullptr, nullptr, 0, 0)); }

bool TEngine::IsMusicPlaying() {
  // Compared with S_OK because the call answers S_FALSE, which also counts as success, when the
  // piece is not playing.
  return Performance && Performance->IsPlaying(MusicSegment, nullptr) == S_OK;
}

// Sets the master volume of the whole performance, so it carries over to later pieces until set
// again. The value is passed on without clamping.
bool TEngine::SetMusicVolume(int32_t Volume) {
  if (!Performance) return false;
  LONG volume = Volume;
  return SUCCEEDED(Performance->SetGlobalParam(GUID_PerfMasterVolume, &volume, sizeof volume));
}

}  // namespace korvane::engine
