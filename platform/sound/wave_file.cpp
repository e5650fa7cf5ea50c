/*
 * Parses WAV images held in memory, builds them, and widens their samples for output. There are
 * two readers: one walks the chunk list and refuses any size that does not fit, the other takes
 * the format from fixed offsets and cuts the data size to what is there. Both accept a format only
 * through IsPlayableFormat, and both set the samples last, so a failed read leaves them empty. The
 * samples are a view of the caller's image, which has to outlive them.
 */
#include "platform/sound/wave_file.h"

#include <algorithm>
#include <cstring>

namespace korvane::sound {

namespace {

// Built byte by byte, so the result depends neither on the machine's byte order nor on the
// alignment of p. The caller has to make sure that four bytes are there.
std::uint32_t Read32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint16_t Read16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

bool Fail(std::string& error, const char* text) {
  error = text;
  return false;
}

}  // namespace

bool IsPlayableFormat(int formatTag, int channels, int samplesPerSecond, int bitsPerSample) {
  return formatTag == 1 && (channels == 1 || channels == 2) && samplesPerSecond > 0 &&
         (bitsPerSample == 8 || bitsPerSample == 16);
}

bool ReadFixedLayoutWave(std::span<const std::uint8_t> image, FixedWave& wave, std::string& error) {
  wave = FixedWave{};
  // The last format field is the two bytes at offset 34, so 36 bytes cover all the fixed reads
  // below.
  if (image.size() < 36) return Fail(error, "too short for the format fields");
  const std::uint8_t* base = image.data();
  wave.channels = Read16(base + 22);
  const std::uint32_t rate = Read32(base + 24);
  wave.samplesPerSecond = rate > 0x7FFFFFFFu ? 0 : int(rate);  // too fast to play: refused below
  wave.avgBytesPerSecond = Read32(base + 28);
  wave.blockAlign = Read16(base + 32);
  wave.bitsPerSample = Read16(base + 34);
  if (!IsPlayableFormat(1, wave.channels, wave.samplesPerSecond, wave.bitsPerSample))
    return Fail(error, "a format the output cannot play");
  // The first "data" at or after offset 34; the search ends with the image.
  std::size_t at = 34;
  while (at + 4 <= image.size() && std::memcmp(base + at, "data", 4) != 0) ++at;
  // Also catches a search that found nothing, since it stops three bytes before the image's end. A
  // tag without room for its four size bytes is refused too.
  if (at + 8 > image.size()) return Fail(error, "no data chunk");
  std::size_t size = std::min<std::size_t>(Read32(base + at + 4), image.size() - (at + 8));
  // The block alignment comes from the file and may be 0, which must not reach the remainder. With
  // an alignment of 4, 10 bytes are cut to 8.
  if (wave.blockAlign > 0) size -= size % std::size_t(wave.blockAlign);
  wave.samples = image.subspan(at + 8, size);
  return true;
}

bool ReadWave(std::span<const std::uint8_t> image, WaveData& wave, std::string& error) {
  wave = WaveData{};
  if (image.size() < 12) return Fail(error, "too short for a RIFF header");
  const std::uint8_t* base = image.data();
  if (std::memcmp(base, "RIFF", 4) != 0 || std::memcmp(base + 8, "WAVE", 4) != 0)
    return Fail(error, "not a RIFF/WAVE file");
  // Summed in 64 bits, because a size field near 0xFFFFFFFF plus 8 would wrap in 32 bits and pass
  // the check below.
  std::uint64_t riffEnd = 8 + std::uint64_t(Read32(base + 4));
  if (riffEnd > image.size()) return Fail(error, "RIFF size beyond the end of the file");

  bool haveFormat = false, haveData = false;
  int formatTag = 0;
  std::span<const std::uint8_t> data;
  std::uint64_t pos = 12;
  // Fewer than 8 bytes left cannot hold a chunk header and are ignored. A RIFF size below 4 puts
  // the end before pos, so the loop never runs and the missing format is reported.
  while (pos + 8 <= riffEnd) {
    const std::uint8_t* chunk = base + pos;
    std::uint64_t size = Read32(chunk + 4);
    std::uint64_t body = pos + 8;
    // Once this holds, the whole chunk body lies inside the image, so the reads below need only
    // the chunk's own size checked.
    if (body + size > riffEnd) return Fail(error, "chunk size beyond the end of the file");
    if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
      if (size < 16) return Fail(error, "format chunk too short");
      formatTag = Read16(base + body);
      wave.channels = Read16(base + body + 2);
      // Rates above the int range are clamped, as a plain cast would make them negative.
      wave.samplesPerSecond = int(std::min<std::uint32_t>(Read32(base + body + 4), 0x7FFFFFFF));
      wave.bitsPerSample = Read16(base + body + 14);
      int blockAlign = Read16(base + body + 12);
      if (!IsPlayableFormat(formatTag, wave.channels, wave.samplesPerSecond, wave.bitsPerSample))
        return Fail(error, "sample format not playable (PCM, 8 or 16 bits, 1 or 2 channels)");
      // For 16-bit stereo the alignment must be 2 * 16 / 8 = 4.
      if (blockAlign != wave.channels * wave.bitsPerSample / 8)
        return Fail(error, "block alignment does not match the format");
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
      // Kept aside rather than trimmed here, because the format that gives the frame size may come
      // later.
      data = image.subspan(std::size_t(body), std::size_t(size));
      haveData = true;
    }
    // A body of 5 bytes moves pos on by 6. If the last chunk lacks its padding byte, pos ends one
    // past riffEnd and the loop simply stops.
    pos = body + size + (size & 1);  // chunks are padded to an even length
  }
  if (!haveFormat) return Fail(error, "no format chunk");
  if (!haveData) return Fail(error, "no data chunk");
  // Is 1, 2 or 4 and never zero, because haveFormat is set only after the format was accepted.
  std::size_t frameBytes = std::size_t(wave.channels * wave.bitsPerSample / 8);
  wave.samples = data.first(data.size() / frameBytes * frameBytes);
  return true;
}

std::vector<std::uint8_t> MakeWaveImage(int channels, int samplesPerSecond, int bitsPerSample,
                                        std::span<const std::uint8_t> samples) {
  std::vector<std::uint8_t> image;
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) image.push_back(std::uint8_t(v >> (8 * i)));
  };
  auto put16 = [&](unsigned v) {
    image.push_back(std::uint8_t(v));
    image.push_back(std::uint8_t(v >> 8));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) image.push_back(std::uint8_t(t[i]));
  };
  int blockAlign = channels * bitsPerSample / 8;
  std::size_t padded = samples.size() + (samples.size() & 1);
  image.reserve(44 + padded);
  tag("RIFF");
  // Counts what follows this field: the WAVE tag, the 24-byte format chunk, the data header and
  // the padded samples, 36 + padded in all.
  put32(std::uint32_t(4 + 8 + 16 + 8 + padded));
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);
  put16(unsigned(channels));
  put32(std::uint32_t(samplesPerSecond));
  put32(std::uint32_t(samplesPerSecond * blockAlign));
  put16(unsigned(blockAlign));
  put16(unsigned(bitsPerSample));
  tag("data");
  // The data size leaves out the padding byte, while the RIFF size above includes it.
  put32(std::uint32_t(samples.size()));
  image.insert(image.end(), samples.begin(), samples.end());
  if (samples.size() & 1) image.push_back(0);
  return image;
}

std::vector<std::int16_t> ToStereo16(int channels, int bitsPerSample,
                                     std::span<const std::uint8_t> samples) {
  std::vector<std::int16_t> out;
  int bytes = bitsPerSample / 8;
  if ((channels != 1 && channels != 2) || (bytes != 1 && bytes != 2)) return out;
  // Rounds down, so an incomplete last frame is dropped.
  std::size_t frames = samples.size() / std::size_t(channels * bytes);
  out.resize(frames * 2);
  const std::uint8_t* p = samples.data();
  for (std::size_t f = 0; f < frames; ++f) {
    std::int16_t value[2];
    for (int c = 0; c < channels; ++c) {
      // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
      // 32512.
      value[c] = bytes == 1 ? std::int16_t((int(p[0]) - 128) * 256) : std::int16_t(Read16(p));
      p += bytes;
    }
    out[2 * f] = value[0];
    // For mono, channels - 1 is 0, so the one value goes to both sides.
    out[2 * f + 1] = value[channels - 1];
  }
  return out;
}

}  // namespace korvane::sound
