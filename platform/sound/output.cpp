#include "platform/sound/output.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/sound/types.h"

namespace korvane::sound {

float VolumeToGain(LONG volume) {
  if (volume <= -10000) return 0.0f;
  return float(std::pow(10.0, double(volume) / 2000.0));
}

namespace detail {

struct Output {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool loopback = false;
  LPALCRENDERSAMPLESSOFT render = nullptr;
  ~Output();
};

namespace {

// Defined before the state it guards, so that it outlives it at exit.
std::recursive_mutex audioMutex;
std::recursive_mutex& AudioMutex() { return audioMutex; }

// Guarded by AudioMutex.
OutputKind kind = OutputKind::Device;
OutputRef current;
bool openFailed = false;  // remembered so that a machine without sound is not probed at every call

std::mutex feederMutex;
std::map<int, Feeder> feeders;
int nextFeeder = 1;

// ---- What the audio libraries say

std::mutex logMutex;
LogSink logSink;

void Report(const std::string& line) {
  std::lock_guard lock(logMutex);
  if (logSink) logSink(line);
}

// ALSA's error handler (its C signature): the message goes to the log, not to the terminal.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                                  const char* fmt, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

void AlsaMessage(const char* /*file*/, int /*line*/, const char* function, int err,
                 const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt ? fmt : "", args);
  va_end(args);
  std::string line = std::string("ALSA: ") + (function ? function : "?") + ": " + text;
  if (err != 0) line += std::string(": ") + std::strerror(err < 0 ? -err : err);
  Report(line);
}

// Before OpenAL's first call: it reads its log level then, and its ALSA back end opens the
// devices through the library whose handler is set here (the same library, loaded once).
void QuietAudioLibraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    ::setenv("ALSOFT_LOGLEVEL", "0", 0);
    void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa) return;  // no ALSA: nothing to quieten (the library stays loaded otherwise)
    if (auto set = reinterpret_cast<AlsaSetErrorHandler>(::dlsym(alsa, "snd_lib_error_set_handler")))
      set(&AlsaMessage);
  });
}

OutputRef OpenLoopback() {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
      alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
      alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!open || !render) return nullptr;
  auto output = std::make_shared<Output>();
  output->loopback = true;
  output->render = render;
  output->device = open(nullptr);
  if (!output->device) return nullptr;
  // No limiter and no HRTF: the mixed samples are exactly the sources times their gains.
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,     ALC_FLOAT_SOFT,
                               ALC_FREQUENCY,            OutputRate,
                               ALC_HRTF_SOFT,            ALC_FALSE,
                               ALC_OUTPUT_LIMITER_SOFT,  ALC_FALSE,
                               0};
  output->context = alcCreateContext(output->device, attributes);
  if (!output->context) return nullptr;
  return output;
}

OutputRef OpenDevice() {
  auto output = std::make_shared<Output>();
  output->device = alcOpenDevice(nullptr);
  if (!output->device) return nullptr;
  const ALCint attributes[] = {ALC_HRTF_SOFT, ALC_FALSE, 0};
  output->context = alcCreateContext(output->device, attributes);
  if (!output->context) return nullptr;
  return output;
}

}  // namespace

Output::~Output() {
  std::lock_guard lock(AudioMutex());
  if (context) {
    if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
  }
  if (device) alcCloseDevice(device);
}

OutputRef CurrentOutput() {
  std::lock_guard lock(AudioMutex());
  if (current || openFailed) return current;
  QuietAudioLibraries();
  switch (kind) {
    case OutputKind::Device: current = OpenDevice(); break;
    case OutputKind::Loopback: current = OpenLoopback(); break;
    case OutputKind::None: break;
  }
  if (current) {
    alcMakeContextCurrent(current->context);
    alDistanceModel(AL_NONE);  // every source plays at its own gain wherever it stands
  }
  openFailed = !current;
  if (openFailed) {
    const char* const line = "No sound device: the program runs without sound.";
    std::lock_guard lock(logMutex);
    if (logSink)
      logSink(line);
    else
      std::fprintf(stderr, "%s\n", line);
  }
  return current;
}

OutputLock::OutputLock(const OutputRef& output) : lock_(AudioMutex()) {
  if (output && alcGetCurrentContext() != output->context) alcMakeContextCurrent(output->context);
}

OutputLock::~OutputLock() = default;

bool IsLoopback(const OutputRef& output) { return output && output->loopback; }

int AddFeeder(Feeder feeder) {
  std::lock_guard lock(feederMutex);
  int id = nextFeeder++;
  feeders.emplace(id, std::move(feeder));
  return id;
}

void RemoveFeeder(int id) {
  std::lock_guard lock(feederMutex);
  feeders.erase(id);
}

}  // namespace detail

void SetLogSink(LogSink sink) {
  std::lock_guard lock(detail::logMutex);
  detail::logSink = std::move(sink);
}

void SetOutputKind(OutputKind newKind) {
  std::lock_guard lock(detail::AudioMutex());
  detail::kind = newKind;
  detail::current.reset();
  detail::openFailed = false;
}

bool OpenOutput() { return detail::CurrentOutput() != nullptr; }

void CloseOutput() {
  std::lock_guard lock(detail::AudioMutex());
  detail::current.reset();
  detail::openFailed = false;
}

bool RenderOutput(float* out, int frames) {
  if (!out || frames <= 0) return false;
  detail::OutputRef output = detail::CurrentOutput();
  if (!detail::IsLoopback(output)) return false;
  {
    // Feeders lock their own state first and the output after, so they run outside AudioMutex.
    std::lock_guard lock(detail::feederMutex);
    for (auto& [id, feed] : detail::feeders) feed(frames);
  }
  detail::OutputLock lock(output);
  output->render(output->device, out, frames);
  return true;
}

}  // namespace korvane::sound
