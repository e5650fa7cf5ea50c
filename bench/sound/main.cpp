// sound-bench: what music costs per second of audio (60 s rendered through the loopback output,
// and a few seconds on the default device when there is one), and the delay from a play call to
// the first non-zero sample of the mix. Prints figures; asserts nothing.
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/dmusic.h"
#include "platform/sound/dsound.h"
#include "platform/sound/mmsystem.h"
#include "platform/sound/output.h"
#include "platform/sound/wave_file.h"
#include "tools/cli/command_line.h"

using namespace korvane::sound;

namespace {

constexpr int Block = 1024;  // frames per mix, OpenAL Soft's default period

double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Eight bars of four-part chords and a melody on three instruments, 120 beats a minute (16 s).
std::vector<std::uint8_t> BusyPiece() {
  auto vlq = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t bytes[4];
    int n = 0;
    do bytes[n++] = std::uint8_t(v & 0x7F); while ((v >>= 7) && n < 4);
    while (n-- > 0) out.push_back(std::uint8_t(bytes[n] | (n ? 0x80 : 0)));
  };
  auto chunk = [](std::vector<std::uint8_t>& out, const char* tag, const std::vector<std::uint8_t>& body) {
    out.insert(out.end(), tag, tag + 4);
    for (int i = 3; i >= 0; --i) out.push_back(std::uint8_t(body.size() >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
  };
  const int roots[8] = {48, 53, 55, 48, 45, 50, 55, 48};
  std::vector<std::uint8_t> track = {0, 0xC0, 0, 0, 0xC1, 48, 0, 0xC2, 73};
  for (int bar = 0; bar < 8; ++bar) {
    int r = roots[bar];
    for (int beat = 0; beat < 4; ++beat) {
      for (int n : {r, r + 4, r + 7, r + 12}) track.insert(track.end(), {0, 0x91, std::uint8_t(n), 70});
      for (int eighth = 0; eighth < 2; ++eighth) {
        int m = r + 24 + ((beat * 2 + eighth) * 5 % 12);
        track.insert(track.end(), {0, 0x92, std::uint8_t(m), 90, 0, 0x90, std::uint8_t(m - 12), 80});
        vlq(track, 48);
        track.insert(track.end(), {0x82, std::uint8_t(m), 0, 0, 0x80, std::uint8_t(m - 12), 0});
      }
      for (int n : {r, r + 4, r + 7, r + 12}) track.insert(track.end(), {0, 0x81, std::uint8_t(n), 0});
    }
  }
  track.insert(track.end(), {0, 0xFF, 0x2F, 0});
  std::vector<std::uint8_t> file;
  chunk(file, "MThd", {0, 0, 0, 1, 0, 96});
  chunk(file, "MTrk", track);
  return file;
}

struct Music {
  IDirectMusicPerformance8* perf = nullptr;
  IDirectMusicLoader8* loader = nullptr;
  IDirectMusicSegment8* segment = nullptr;

  bool Start(const std::wstring& file) {
    CoInitialize(nullptr);
    if (CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC,
                         IID_IDirectMusicPerformance8, reinterpret_cast<void**>(&perf)) != S_OK ||
        perf->InitAudio(nullptr, nullptr, nullptr, DMUS_APATH_SHARED_STEREOPLUSREVERB, 64,
                        DMUS_AUDIOF_ALL, nullptr) != S_OK ||
        CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                         reinterpret_cast<void**>(&loader)) != S_OK ||
        loader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8,
                                   file.c_str(), reinterpret_cast<void**>(&segment)) != S_OK)
      return false;
    segment->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, 0, 0, nullptr);
    segment->SetRepeats(DMUS_SEG_REPEAT_INFINITE);
    return segment->Download(perf) == S_OK &&
           perf->PlaySegmentEx(segment, nullptr, nullptr, DMUS_SEGF_AFTERPREPARETIME, 0, nullptr,
                               nullptr, nullptr) == S_OK;
  }
  ~Music() {
    if (segment) segment->Release();
    if (loader) loader->Release();
    if (perf) {
      perf->CloseDown();
      perf->Release();
    }
    CoUninitialize();
  }
};

double RenderCpu(int seconds) {
  std::vector<float> out(2 * Block);
  double start = CpuSeconds();
  for (long done = 0; done < long(seconds) * OutputRate; done += Block) RenderOutput(out.data(), Block);
  return CpuSeconds() - start;
}

// Frames from the play call to the first non-zero sample, mixing in device-sized blocks.
long FirstSampleFrame() {
  std::vector<float> out(2 * Block);
  for (long block = 0; block < 100; ++block) {
    RenderOutput(out.data(), Block);
    for (int i = 0; i < 2 * Block; ++i)
      if (out[std::size_t(i)] != 0.0f) return block * Block + i / 2;
  }
  return -1;
}

const char kUsage[] =
    "usage: sound-bench\n"
    "Measures what music costs per second of audio (rendered through the loopback output, and on\n"
    "the default sound device when there is one) and the delay from a play call to the first\n"
    "sample. Prints figures; asserts nothing.\n"
    "Exit status: 0 done, 1 no loopback output or no music, 2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  korvane::cli::CommandLine line("sound-bench", kUsage);
  if (const int status = line.Parse(argc, argv, 0, 0); status != korvane::cli::kRun) return status;
  auto file = std::filesystem::temp_directory_path() / ("sound-bench-" + std::to_string(::getpid()) + ".mid");
  // The piece goes on every return.
  struct RemoveAtEnd {
    std::filesystem::path path;
    ~RemoveAtEnd() {
      std::error_code ec;
      std::filesystem::remove(path, ec);
    }
  } removeAtEnd{file};
  {
    auto piece = BusyPiece();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(piece.data()), std::streamsize(piece.size()));
  }

  std::printf("Music (60 s rendered through the loopback output, goal <= 50 ms of CPU per second)\n");
  SetOutputKind(OutputKind::Loopback);
  if (!OpenOutput()) {
    std::fprintf(stderr, "sound-bench: no loopback device\n");
    return 1;
  }
  double mixOnly = RenderCpu(60);
  {
    Music music;
    double loadStart = WallSeconds();
    if (!music.Start(file.wstring())) {
      std::fprintf(stderr, "sound-bench: music could not start (soundfont %s?)\n",
                   korvane::cli::PrintableName(GetSoundFontPath()).c_str());
      return 1;
    }
    double load = WallSeconds() - loadStart;
    double withMusic = RenderCpu(60);
    std::printf("  start-up (synthesiser, soundfont, file): %.1f ms\n", load * 1e3);
    std::printf("  mixing alone:        %.2f ms CPU per second of audio\n", mixOnly / 60 * 1e3);
    std::printf("  mixing with music:   %.2f ms CPU per second of audio\n", withMusic / 60 * 1e3);
    std::printf("  music's own cost:    %.2f ms CPU per second of audio\n", (withMusic - mixOnly) / 60 * 1e3);
  }

  std::printf("Play call to the first non-zero sample (loopback, mixing in %d-frame blocks)\n", Block);
  auto sine = [] {
    std::vector<std::uint8_t> pcm;
    for (int i = 0; i < OutputRate / 10; ++i) {
      auto v = std::int16_t(std::lround(20000 * std::sin(2 * M_PI * 440 * i / OutputRate)));
      pcm.push_back(std::uint8_t(v & 0xFF));
      pcm.push_back(std::uint8_t(v >> 8));
    }
    return pcm;
  }();
  auto image = MakeWaveImage(1, OutputRate, 16, sine);
  double callStart = WallSeconds();
  sndPlaySound(image.data(), image.size(), SND_ASYNC | SND_NODEFAULT | SND_MEMORY);
  double call = WallSeconds() - callStart;
  long frame = FirstSampleFrame();
  std::printf("  sndPlaySound: call %.3f ms, first sample at frame %ld of the next mix (%.2f ms)\n",
              call * 1e3, frame, frame * 1e3 / OutputRate);
  sndPlaySound(nullptr, 0, 0);

  IDirectSound* ds = nullptr;
  if (DirectSoundCreate(nullptr, &ds, nullptr) == DS_OK) {
    WAVEFORMATEX format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = OutputRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = 2 * OutputRate;
    DSBUFFERDESC desc;
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = DWORD(sine.size());
    desc.lpwfxFormat = &format;
    IDirectSoundBuffer* buffer = nullptr;
    if (ds->CreateSoundBuffer(&desc, &buffer, nullptr) == DS_OK) {
      void *p1, *p2;
      DWORD n1, n2;
      buffer->Lock(0, desc.dwBufferBytes, &p1, &n1, &p2, &n2, 0);
      std::copy(sine.begin(), sine.begin() + n1, static_cast<std::uint8_t*>(p1));
      buffer->Unlock(p1, n1, p2, n2);
      callStart = WallSeconds();
      buffer->Play(0, 0, 0);
      call = WallSeconds() - callStart;
      frame = FirstSampleFrame();
      std::printf("  DirectSound Play: call %.3f ms, first sample at frame %ld of the next mix (%.2f ms)\n",
                  call * 1e3, frame, frame * 1e3 / OutputRate);
      buffer->Release();
    }
    ds->Release();
  }
  std::printf("  on a device add the wait for the next mix (at most %.1f ms) and OpenAL Soft's\n"
              "  default queue of 3 periods (%.1f ms): at most %.1f ms from call to speaker\n",
              Block * 1e3 / OutputRate, 3 * Block * 1e3 / OutputRate, 4 * Block * 1e3 / OutputRate);

  SetOutputKind(OutputKind::Device);
  if (OpenOutput()) {
    std::printf("Music on the default device, fed by its thread (5 s wall time)\n");
    double idleStart = CpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    double idle = (CpuSeconds() - idleStart) / 2;
    Music music;
    if (music.Start(file.wstring())) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      double start = CpuSeconds();
      std::this_thread::sleep_for(std::chrono::seconds(5));
      double used = (CpuSeconds() - start) / 5;
      std::printf("  process CPU: %.2f ms per second idle, %.2f ms per second with music\n",
                  idle * 1e3, used * 1e3);
    }
  } else {
    std::printf("No sound device: the device figures are left out\n");
  }
  return 0;
}
