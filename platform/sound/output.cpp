#include "platform/sound/output.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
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
