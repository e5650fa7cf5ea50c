// The one OpenAL output shared by the simple sound call, DirectSound and DirectMusic. It opens at
// the first call that needs it; without a device every caller reports failure and the program
// stays silent. Tests switch it to OpenAL's loopback device and pull the mixed samples themselves.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace korvane::sound {

constexpr int OutputRate = 44100;  // frames per second of the loopback device and of the music

enum class OutputKind {
  Device,    // the system's default device (no sound card: none)
  Loopback,  // rendered on request by RenderOutput, stereo float, OutputRate; music in step
  None,      // behave as a machine without any sound device
};

// Where the sound layer's lines go: one when no device opens (the program then runs silently)
// and what the audio libraries report while a device is opened (ALSA's errors), which would
// otherwise fill the terminal. OpenAL Soft's own log is off unless ALSOFT_LOGLEVEL asks for it.
// Without a sink the no-device line goes to standard error and the libraries' lines are dropped.
using LogSink = std::function<void(const std::string& line)>;
void SetLogSink(LogSink sink);

// Chooses the output for the next open; closes the current one. Objects still alive from the old
// output keep working on it until they are released.
void SetOutputKind(OutputKind kind);

// Opens the shared output when it is not open; false when there is no device.
bool OpenOutput();
// Drops the shared output; the device closes when the last object using it is released.
void CloseOutput();

// Loopback only: runs every music feeder for Frames frames, then mixes Frames stereo frames
// (2 * Frames floats, left then right) into Out. False when the output is not a loopback device.
bool RenderOutput(float* out, int frames);

namespace detail {

// Handle on an open output; objects hold one so that their OpenAL names stay valid.
struct Output;
using OutputRef = std::shared_ptr<Output>;
OutputRef CurrentOutput();  // opens on demand; null without a device

// Every OpenAL call runs under this lock with the output's context current.
class OutputLock {
 public:
  explicit OutputLock(const OutputRef& output);
  ~OutputLock();
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;

 private:
  std::unique_lock<std::recursive_mutex> lock_;
};

bool IsLoopback(const OutputRef& output);

// A music feeder tops up its stream before each loopback render (Frames frames ahead).
using Feeder = std::function<void(int frames)>;
int AddFeeder(Feeder feeder);
void RemoveFeeder(int id);

}  // namespace detail
}  // namespace korvane::sound
