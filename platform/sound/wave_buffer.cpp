/*
 * Turns a WAV file on disk into a filled DirectSound buffer. The file is read whole into memory
 * and parsed there, the parsed fields become the buffer's format, and the samples are copied in
 * under a lock. The parsed samples only point into the bytes read, so those must live until the
 * copy is done. The caller receives the buffer only when each step has succeeded.
 */
#include "platform/sound/wave_buffer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/sound/wave_file.h"

namespace korvane::sound {

bool FillSoundBuffer(IDirectSoundBuffer* Buffer, DWORD Offset, std::span<const std::uint8_t> Data) {
  if (!Buffer) return false;
  void *part1 = nullptr, *part2 = nullptr;
  DWORD bytes1 = 0, bytes2 = 0;
  const auto size = DWORD(Data.size());
  HRESULT hr = Buffer->Lock(Offset, size, &part1, &bytes1, &part2, &bytes2, 0);
  // Restore's own result is not looked at: if it did not help, the second Lock fails and that is
  // reported.
  if (hr == DSERR_BUFFERLOST) {
    Buffer->Restore();
    hr = Buffer->Lock(Offset, size, &part1, &bytes1, &part2, &bytes2, 0);
  }
  if (FAILED(hr)) return false;
  // A lock that runs past the buffer's end comes back in two parts, the second at the buffer's
  // start. With 100 bytes, bytes1 60 and bytes2 40, 60 are copied first and the other 40 follow.
  const DWORD first = std::min(bytes1, size);
  if (part1 && first) std::memcpy(part1, Data.data(), first);
  const DWORD second = std::min(bytes2, size - first);
  if (part2 && second) std::memcpy(part2, Data.data() + first, second);
  return SUCCEEDED(Buffer->Unlock(part1, bytes1, part2, bytes2));
}

bool CreateWaveBuffer(IDirectSound* Device, const std::string& Path, IDirectSoundBuffer*& Created) {
  Created = nullptr;
  if (!Device || Path.empty()) return false;
  std::ifstream file(Path, std::ios::binary);
  if (!file) return false;
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                        std::istreambuf_iterator<char>()};
  FixedWave wave;
  std::string error;
  if (!ReadFixedLayoutWave(bytes, wave, error)) return false;
  const std::size_t size = wave.samples.size();
  // Compared at full width, before the cast to DWORD below could cut the size.
  if (size < DSBSIZE_MIN || size > DSBSIZE_MAX) return false;

  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;  // the tag is not read: always PCM
  format.nChannels = WORD(wave.channels);
  format.nSamplesPerSec = DWORD(wave.samplesPerSecond);
  format.nAvgBytesPerSec = DWORD(wave.avgBytesPerSecond);
  format.nBlockAlign = WORD(wave.blockAlign);
  format.wBitsPerSample = WORD(wave.bitsPerSample);
  DSBUFFERDESC desc{};
  desc.dwSize = 36;
  desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRLVOLUME;
  desc.dwBufferBytes = DWORD(size);
  desc.lpwfxFormat = &format;
  IDirectSoundBuffer* buffer = nullptr;
  if (FAILED(Device->CreateSoundBuffer(&desc, &buffer, nullptr)) || !buffer ||
      !FillSoundBuffer(buffer, 0, wave.samples)) {
    // Created is still null here, so the caller could not release a buffer that was made but not
    // filled.
    if (buffer) buffer->Release();
    return false;
  }
  Created = buffer;
  return true;
}

}  // namespace korvane::sound
