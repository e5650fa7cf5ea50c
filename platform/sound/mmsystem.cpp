/*
 * Plays one wave image at a time on a single OpenAL source that is reused from call to call.
 * sndPlaySound checks the flags and the image, attaches the voice to the current output, and only
 * then stops the old sound and starts the new one. voiceMutex guards the voice and is taken before
 * the output's lock, an order to keep.
 */
#include "platform/sound/mmsystem.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/sound/output.h"
#include "platform/sound/wave_file.h"

namespace korvane::sound {

namespace {

// The one voice of the simple sound call, made on the output it was first used with.
struct SimpleVoice {
  detail::OutputRef output;
  ALuint source = 0;
  ALuint buffer = 0;

  void Release() {
    if (!output) return;
    detail::OutputLock lock(output);
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(1, &source);
    if (buffer) alDeleteBuffers(1, &buffer);
    source = buffer = 0;
    // Dropping the last reference may close the device while the lock is held; this works because
    // the mutex is recursive and is not part of the output.
    output.reset();
  }

  // Makes the voice on Current when it lives on another output or none.
  bool Attach(const detail::OutputRef& current) {
    // Current must not be null: two empty references would compare equal and report success
    // without a source.
    if (output == current) return true;
    Release();
    detail::OutputLock lock(current);
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return false;
    alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    output = current;
    return true;
  }

  void Stop() {
    if (!output) return;
    detail::OutputLock lock(output);
    alSourceStop(source);
    // The source is kept for the next sound. It must let go of the buffer before that can be
    // deleted.
    alSourcei(source, AL_BUFFER, 0);
    if (buffer) alDeleteBuffers(1, &buffer);
    buffer = 0;
  }
};

std::mutex voiceMutex;
// Never destroyed itself: it lets go of the output at exit, before the output's own state goes.
SimpleVoice& voice = *new SimpleVoice;

void ReleaseVoiceAtExit() {
  std::lock_guard guard(voiceMutex);
  voice.Release();
}

}  // namespace

UINT waveOutGetNumDevs() { return OpenOutput() ? 1 : 0; }

BOOL sndPlaySound(const void* image, std::size_t imageSize, UINT flags) {
  std::lock_guard guard(voiceMutex);
  if (!image) {
    voice.Stop();
    return TRUE;
  }
  if (!(flags & SND_MEMORY) || !(flags & SND_ASYNC) || (flags & (SND_LOOP | SND_NOSTOP)))
    return FALSE;
  WaveData wave;
  std::string error;
  if (!ReadWave({static_cast<const std::uint8_t*>(image), imageSize}, wave, error)) return FALSE;
  detail::OutputRef output = detail::CurrentOutput();
  // A static initialiser runs once, so the handler is registered a single time.
  static const bool releaseAtExit = std::atexit(ReleaseVoiceAtExit) == 0;
  (void)releaseAtExit;
  if (!output || !voice.Attach(output)) return FALSE;
  // An image refused earlier leaves the old sound playing. Without this stop, alGenBuffers would
  // overwrite the old buffer's name and leak it.
  voice.Stop();
  if (wave.samples.empty()) return TRUE;
  std::vector<std::int16_t> stereo = ToStereo16(wave.channels, wave.bitsPerSample, wave.samples);
  detail::OutputLock lock(output);
  alGetError();
  alGenBuffers(1, &voice.buffer);
  alBufferData(voice.buffer, AL_FORMAT_STEREO16, stereo.data(),
               ALsizei(stereo.size() * sizeof(std::int16_t)), wave.samplesPerSecond);
  alSourcei(voice.source, AL_BUFFER, ALint(voice.buffer));
  alSourcePlay(voice.source);
  // One check covers all the calls since alGetError cleared the state, and Stop then frees
  // whatever buffer was made.
  if (alGetError() != AL_NO_ERROR) {
    voice.Stop();
    return FALSE;
  }
  return TRUE;
}

}  // namespace korvane::sound
