// DirectSound stand-in: static sound buffers played on the shared OpenAL output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/types.h"

namespace korvane::sound {

constexpr HRESULT DS_OK = S_OK;
constexpr HRESULT DSERR_GENERIC = E_FAIL;
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DSERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DSERR_CONTROLUNAVAIL = HRESULT(0x8878001Eu);
constexpr HRESULT DSERR_INVALIDCALL = HRESULT(0x88780032u);
constexpr HRESULT DSERR_PRIOLEVELNEEDED = HRESULT(0x88780046u);
constexpr HRESULT DSERR_BADFORMAT = HRESULT(0x88780064u);
constexpr HRESULT DSERR_NODRIVER = HRESULT(0x88780078u);
constexpr HRESULT DSERR_BUFFERLOST = HRESULT(0x88780096u);

constexpr DWORD DSSCL_NORMAL = 1, DSSCL_PRIORITY = 2, DSSCL_EXCLUSIVE = 3, DSSCL_WRITEPRIMARY = 4;

constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x00000001;
constexpr DWORD DSBCAPS_STATIC = 0x00000002;
constexpr DWORD DSBCAPS_LOCHARDWARE = 0x00000004;
constexpr DWORD DSBCAPS_LOCSOFTWARE = 0x00000008;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x00000020;
constexpr DWORD DSBCAPS_CTRLPAN = 0x00000040;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x00000080;
constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x00008000;
constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;

constexpr DWORD DSBPLAY_LOOPING = 0x00000001;
constexpr DWORD DSBSTATUS_PLAYING = 0x00000001;
constexpr DWORD DSBSTATUS_BUFFERLOST = 0x00000002;
constexpr DWORD DSBSTATUS_LOOPING = 0x00000004;
constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x00000001;
constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x00000002;

constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;
constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;

constexpr WORD WAVE_FORMAT_PCM = 1;

// The sample format of a buffer, with the fields of a WAV file's format chunk.
struct WAVEFORMATEX {
  WORD wFormatTag = 0;
  WORD nChannels = 0;
  DWORD nSamplesPerSec = 0;
  DWORD nAvgBytesPerSec = 0;
  WORD nBlockAlign = 0;
  WORD wBitsPerSample = 0;
  WORD cbSize = 0;
};

// What CreateSoundBuffer is asked for. dwSize must be set (to sizeof or to 36, the size the
// original 32-bit record had).
struct DSBUFFERDESC {
  DWORD dwSize = 0;
  DWORD dwFlags = 0;
  DWORD dwBufferBytes = 0;
  DWORD dwReserved = 0;
  const WAVEFORMATEX* lpwfxFormat = nullptr;
  GUID guid3DAlgorithm{};
};

class IDirectSoundBuffer;

class IDirectSound : public IUnknown {
 public:
  // Levels 1 to 4 are accepted; the window handle is not used.
  HRESULT SetCooperativeLevel(HWND window, DWORD level);
  // The primary buffer (DSBCAPS_PRIMARYBUFFER, no size, no format) is accepted and plays nothing.
  // Secondary buffers hold PCM of 8 or 16 bits, 1 or 2 channels; any other format is
  // DSERR_BADFORMAT, a size outside DSBSIZE_MIN..DSBSIZE_MAX DSERR_INVALIDPARAM.
  HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, void* outer);

 private:
  friend HRESULT DirectSoundCreate(const GUID*, IDirectSound**, void*);
  IDirectSound() = default;
  ~IDirectSound() override;
  struct State;
  std::unique_ptr<State> state_;
};

class IDirectSoundBuffer : public IUnknown {
 public:
  // Write access to Bytes bytes from Offset; a range running past the end wraps to the start and
  // is given as the second part. Unlock hands the written data to the output.
  HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2,
               DWORD* bytes2, DWORD flags);
  HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2);
  HRESULT Restore();  // buffers are never lost here
  // Starts at the current position; a playing buffer goes on and only takes the looping flag.
  HRESULT Play(DWORD reserved, DWORD priority, DWORD flags);
  HRESULT Stop();  // pauses at the current position
  HRESULT SetCurrentPosition(DWORD position);
  HRESULT GetStatus(DWORD* status);
  HRESULT SetVolume(LONG volume);  // DSBVOLUME_MIN..DSBVOLUME_MAX, needs DSBCAPS_CTRLVOLUME
  HRESULT GetVolume(LONG* volume);
  HRESULT GetFrequency(DWORD* frequency);

 private:
  friend class IDirectSound;
  IDirectSoundBuffer() = default;
  ~IDirectSoundBuffer() override;
  void Upload();
  struct State;
  std::unique_ptr<State> state_;
};

// Creates the DirectSound object on the shared output; DSERR_NODRIVER when there is no device.
// Device may be null (the default device).
HRESULT DirectSoundCreate(const GUID* device, IDirectSound** sound, void* outer);

}  // namespace korvane::sound
