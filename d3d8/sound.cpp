// The older build's sounds and the engine's sound and music calls.
#include "d3d8/sound.h"

#include <algorithm>

#include "d3d8/engine.h"
#include "platform/settings/paths.h"
#include "platform/sound/dmusic.h"
#include "platform/sound/wave_buffer.h"
#include "platform/vcl/dialogs.h"

namespace korvane::d3d8 {

namespace {

// <ProgramDir>/Sound/<Name>, found without regard to case; "" when there is no such file.
std::string soundPath(const std::string& name) {
  // Without this check an empty name would search for the Sound folder itself.
  if (name.empty()) return {};
  return settings::FindFileNoCase(settings::ProgramDir(), "Sound/" + name);
}

void freeSound(TEngine& e, int32_t i) { delete e.Sounds[std::size_t(i)]; }
std::string soundName(const TEngine& e, int32_t i) { return e.Sounds[std::size_t(i)]->Name; }

// Takes the pointer by reference and clears it, so a second call does nothing.
template <class T>
void release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

void FillSoundOps(THolderOps& Sounds) {
  Sounds.Free = &freeSound;
  Sounds.Name = &soundName;
}

// ---- TD3DSound

TD3DSound::TD3DSound(sound::IDirectSound* DirectSound, const std::string& AName)
    : DirectSound_(DirectSound) {
  if (LoadWave(Buffer, soundPath(AName))) {
    Loaded = 1;
    sound::LONG volume = 0;
    // Both volumes start from what the buffer reports, so the first Play sees no difference and
    // sets nothing.
    if (Buffer->GetVolume(&volume) == 0) Volume = BufferVolume_ = volume;
    sound::DWORD frequency = 0;
    if (Buffer->GetFrequency(&frequency) == 0) Frequency = int32_t(frequency);
  }
  // Stored even when loading failed, so soundName can still report it.
  Name = AName;
}

TD3DSound::~TD3DSound() { Release(); }

// Does nothing without a buffer, so the destructor may run after an explicit Release.
void TD3DSound::Release() {
  if (!Buffer) return;
  release(Buffer);
  Loaded = 0;
}

bool TD3DSound::LoadWave(sound::IDirectSoundBuffer*& ABuffer, const std::string& Path) {
  // The new buffer is built in a local and the old one is released only after success; a failed
  // load therefore leaves ABuffer usable.
  sound::IDirectSoundBuffer* created = nullptr;
  if (!sound::CreateWaveBuffer(DirectSound_, Path, created)) return false;
  release(ABuffer);
  ABuffer = created;
  return true;
}

// Sets what the buffer plays at without touching the stored Volume. BufferVolume_ changes only on
// success, so after a refusal Play still sees the difference and tries again.
bool TD3DSound::ApplyBufferVolume(int32_t AVolume) {
  if (!Buffer || Buffer->SetVolume(AVolume) != 0) return false;
  BufferVolume_ = AVolume;
  return true;
}

bool TD3DSound::SetVolume(int32_t AVolume) {
  AVolume = std::clamp<int32_t>(AVolume, sound::DSBVOLUME_MIN, sound::DSBVOLUME_MAX);
  if (!ApplyBufferVolume(AVolume)) return false;
  Volume = AVolume;
  return true;
}

void TD3DSound::Stop() {
  if (!Buffer) return;
  Buffer->Stop();
  // Stopping a DirectSound buffer leaves its position where it was; without the rewind the next
  // Play would resume mid-sound.
  Buffer->SetCurrentPosition(0);
}

sound::DWORD TD3DSound::IsPlaying() const {
  sound::DWORD status = 0;
  if (!Buffer || Buffer->GetStatus(&status) != 0) return 0;
  return status;
}

bool TD3DSound::Play(bool Restart, bool Loop, int32_t PlayVolume) {
  // A sound whose file did not load counts as played, not as a failure.
  if (!Buffer) return true;
  if (Restart) Stop();
  // The volume this play is heard at: the per-play one, else the stored one. The stored volume
  // stays for the next play.
  int32_t heard = Volume;
  // 0 means "use the stored volume", not full volume. With -600 stored, a play at -2000 sets the
  // buffer to -2000; the next play with 0 finds BufferVolume_ different from -600 and sets it
  // back.
  if (PlayVolume != 0 && PlayVolume != Volume)
    heard = std::clamp<int32_t>(PlayVolume, sound::DSBVOLUME_MIN, sound::DSBVOLUME_MAX);
  if (BufferVolume_ != heard) ApplyBufferVolume(heard);
  return Buffer->Play(0, 0, Loop ? sound::DSBPLAY_LOOPING : 0) == 0;
}

// ---- The engine's sound and music

int32_t TEngine::CreateSound(const std::string& Name, int32_t AVolume) {
  // A missing file takes no slot and gives -1. A file that exists but cannot be loaded still gets
  // a slot and an index, holding a sound without a buffer.
  if (!DirectSound || soundPath(Name).empty()) return -1;
  int32_t i = FindSound(Name);
  if (i < 0) {
    i = TakeFreeSlot(Sounds);
    if (OnProgress) OnProgress("Create Sound " + Name);
    Sounds[std::size_t(i)] = new TD3DSound(DirectSound, Name);
    if (OnProgress) OnProgress("Ok Sound " + Name);
  }
  // A sound already in the list is shared, so a nonzero volume here changes it for everyone using
  // that index.
  if (AVolume != 0) Sounds[std::size_t(i)]->SetVolume(AVolume);
  return i;
}

bool TEngine::PlaySound(int32_t Index, bool Restart, bool Loop, int32_t AVolume) {
  if (!DirectSound) return false;
  // An invalid index, such as the -1 of a failed CreateSound, is not an error; false is kept for
  // no DirectSound or a refused play.
  if (!IsValidIndex(Sounds, Index)) return true;
  return Sounds[std::size_t(Index)]->Play(Restart, Loop, AVolume);
}

void TEngine::StopSound(int32_t Index) {
  if (IsValidIndex(Sounds, Index)) Sounds[std::size_t(Index)]->Stop();
}

bool TEngine::PlayMusic(const std::string& FileName, int32_t AVolume) {
  using namespace sound;
  if (!MusicLoader || !MusicPerformance) return false;
  // The old music stops before the new file is loaded, so a failed load leaves silence.
  MusicPerformance->Stop(nullptr, nullptr, 0, 0);
  std::wstring name;
  // Through unsigned char, byte 0xE9 becomes U+00E9; a signed char would be sign-extended to a
  // different character.
  for (unsigned char c : FileName) name += wchar_t(c);  // the loader's wide name
  IDirectMusicSegment8* segment = nullptr;
  const HRESULT hr = MusicLoader->LoadObjectFromFile(CLSID_DirectMusicSegment,
                                                     IID_IDirectMusicSegment8, name.c_str(),
                                                     reinterpret_cast<void**>(&segment));
  if (hr < 0 || !segment) {
    static const struct {
      HRESULT code;
      const char* name;
    } names[] = {{E_FAIL, "E_FAIL"},
                 {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
                 {E_INVALIDARG, "E_INVALIDARG"},
                 {DMUS_E_CANNOTREAD, "DMUS_E_CANNOTREAD"},
                 {DMUS_E_LOADER_FAILEDOPEN, "DMUS_E_LOADER_FAILEDOPEN"},
                 {DMUS_E_LOADER_FORMATNOTSUPPORTED, "DMUS_E_LOADER_FORMATNOTSUPPORTED"},
                 {DMUS_E_LOADER_FAILEDCREATE, "DMUS_E_LOADER_FAILEDCREATE"}};
    // A code outside the table fails without a message.
    for (const auto& n : names)
      if (n.code == hr) vcl::ShowMessage(n.name);
    return false;
  }
  release(MusicSegment);
  MusicSegment = segment;
  // The chain stops at the first failure. The MIDI parameter has to come before Download, since it
  // decides how the instruments are prepared, and Download before playing. On failure the new
  // segment stays in MusicSegment until the next successful load replaces it.
  if (MusicSegment->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, DMUS_SEG_ALLTRACKS, 0, nullptr) < 0 ||
      MusicSegment->SetRepeats(DMUS_SEG_REPEAT_INFINITE) < 0 ||
      MusicSegment->Download(MusicPerformance) < 0 ||
      MusicPerformance->PlaySegmentEx(MusicSegment, nullptr, nullptr, DMUS_SEGF_AFTERPREPARETIME, 0,
                                      nullptr, nullptr, nullptr) < 0)
    return false;
  SetMusicVolume(AVolume);
  return true;
}

void TEngine::StopMusic() {
  if (MusicPerformance) MusicPerformance->Stop(nullptr, nullptr, 0, 0);
}

void TEngine::SetMusicVolume(int32_t Value) {
  if (!MusicPerformance) return;
  sound::LONG volume = Value;
  MusicPerformance->SetGlobalParam(sound::GUID_PerfMasterVolume, &volume, sizeof volume);
}

}  // namespace korvane::d3d8
