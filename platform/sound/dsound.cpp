/*
 * Plays fixed-size PCM buffers through OpenAL, one source per secondary buffer, behind
 * DirectSound-style calls. DirectSoundCreate takes a reference on the shared output and
 * CreateSoundBuffer hands it on, so a buffer keeps working after the object that made it is gone.
 * Sample data flows one way: Lock gives pointers into the buffer's own bytes, Unlock has Upload
 * convert all of them and pass them to OpenAL, and Play starts the source. Bytes written after
 * Lock are not heard until Unlock. A primary buffer has no source and no data; it only remembers
 * its flags, volume and whether it was started.
 */
#include "platform/sound/dsound.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>
#include <new>

#include "platform/sound/output.h"
#include "platform/sound/wave_file.h"

namespace korvane::sound {

struct IDirectSound::State {
  detail::OutputRef output;
  DWORD level = 0;
};

// For a primary buffer, format, data, source and buffer keep their defaults, so a method must test
// primary before it touches them. For a secondary one, data keeps its size from creation on, which
// is what keeps pointers given out by Lock valid.
struct IDirectSoundBuffer::State {
  detail::OutputRef output;
  bool primary = false;
  bool primaryPlaying = false;
  DWORD flags = 0;
  WAVEFORMATEX format;
  std::vector<std::uint8_t> data;  // what Lock hands out
  ALuint source = 0;
  ALuint buffer = 0;
  // False until the first Upload. Play tests it, so a buffer that was never unlocked still gets
  // its silent fill attached.
  bool uploaded = false;
  bool looping = false;
  LONG volume = 0;

  int FrameBytes() const { return format.nBlockAlign; }
  // Play position in bytes of the buffer's own format.
  DWORD Position() const {
    // The caller must hold an OutputLock, here and in SourceState. OpenAL counts the offset in
    // frames, so it holds for the uploaded stereo copy and the original alike: frame 1000 of
    // 16-bit mono (2 bytes a frame) is byte 2000.
    ALint frame = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &frame);
    return DWORD(frame) * DWORD(FrameBytes());
  }
  ALint SourceState() const {
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
  }
};

HRESULT DirectSoundCreate(const GUID*, IDirectSound** sound, void* outer) {
  if (!sound) return DSERR_INVALIDPARAM;
  *sound = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  detail::OutputRef output = detail::CurrentOutput();
  if (!output) return DSERR_NODRIVER;
  auto* object = new IDirectSound;
  object->state_ = std::make_unique<IDirectSound::State>();
  object->state_->output = output;
  *sound = object;
  return DS_OK;
}

IDirectSound::~IDirectSound() = default;

HRESULT IDirectSound::SetCooperativeLevel(HWND, DWORD level) {
  if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
  state_->level = level;
  return DS_OK;
}

HRESULT IDirectSound::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer,
                                        void* outer) {
  if (!buffer) return DSERR_INVALIDPARAM;
  *buffer = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (!desc || (desc->dwSize != sizeof(DSBUFFERDESC) && desc->dwSize != 36))
    return DSERR_INVALIDPARAM;

  auto state = std::make_unique<IDirectSoundBuffer::State>();
  state->output = state_->output;
  state->flags = desc->dwFlags;
  if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
    if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
    state->primary = true;
  } else {
    const WAVEFORMATEX* f = desc->lpwfxFormat;
    if (!f) return DSERR_INVALIDPARAM;
    // The rate is clamped before the cast so that a huge DWORD cannot turn into a negative int.
    // The block size must agree with the other fields, for example 2 channels * 16 bits / 8 = 4,
    // because positions are later divided and multiplied by it.
    if (!IsPlayableFormat(f->wFormatTag, f->nChannels, int(std::min<DWORD>(f->nSamplesPerSec, 0x7FFFFFFF)),
                          f->wBitsPerSample) ||
        f->nBlockAlign != f->nChannels * f->wBitsPerSample / 8)
      return DSERR_BADFORMAT;
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX)
      return DSERR_INVALIDPARAM;
    state->format = *f;
    state->format.cbSize = 0;
    try {
      // Silence is the midpoint of the sample range: 0x80 for unsigned 8-bit samples, 0 for signed
      // 16-bit ones.
      state->data.assign(desc->dwBufferBytes, f->wBitsPerSample == 8 ? 0x80 : 0);
    } catch (const std::bad_alloc&) {
      return DSERR_OUTOFMEMORY;
    }
    detail::OutputLock lock(state->output);
    // Clears any error left by an earlier call, which would otherwise be taken for a failure of
    // alGenSources.
    alGetError();
    alGenSources(1, &state->source);
    if (alGetError() != AL_NO_ERROR) return DSERR_OUTOFMEMORY;
    alGenBuffers(1, &state->buffer);
    if (alGetError() != AL_NO_ERROR) {
      // State has no destructor that frees OpenAL names, so the source must be deleted by hand on
      // this path.
      alDeleteSources(1, &state->source);
      return DSERR_OUTOFMEMORY;
    }
    alSourcei(state->source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
  }
  auto* object = new IDirectSoundBuffer;
  object->state_ = std::move(state);
  *buffer = object;
  return DS_OK;
}

IDirectSoundBuffer::~IDirectSoundBuffer() {
  if (state_->primary) return;
  detail::OutputLock lock(state_->output);
  alSourceStop(state_->source);
  // OpenAL refuses to delete a buffer that is still attached to a source, so the source lets go of
  // it first. The lock ends with this body, before state_ drops its reference to the output.
  alSourcei(state_->source, AL_BUFFER, 0);
  alDeleteSources(1, &state_->source);
  alDeleteBuffers(1, &state_->buffer);
}

HRESULT IDirectSoundBuffer::Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1,
                                 void** part2, DWORD* bytes2, DWORD flags) {
  if (!part1 || !bytes1) return DSERR_INVALIDPARAM;
  *part1 = nullptr;
  *bytes1 = 0;
  if (part2) *part2 = nullptr;
  if (bytes2) *bytes2 = 0;
  State& s = *state_;
  if (s.primary) return DSERR_PRIOLEVELNEEDED;
  DWORD size = DWORD(s.data.size());
  if (flags & DSBLOCK_FROMWRITECURSOR) {
    detail::OutputLock lock(s.output);
    // The play position serves as the write cursor and replaces the caller's offset. The remainder
    // keeps it inside the buffer.
    offset = s.Position() % size;
  }
  // Only the length is replaced; a nonzero offset still applies, and the range then wraps.
  if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
  if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
  // With a size of 1000, offset 900 and 300 bytes, the first part is 100 bytes at 900 and the
  // second is 200 bytes at 0. A range that wraps is refused when the caller has nowhere to receive
  // the second part.
  DWORD first = std::min(bytes, size - offset);
  if (first < bytes && (!part2 || !bytes2)) return DSERR_INVALIDPARAM;
  *part1 = s.data.data() + offset;
  *bytes1 = first;
  if (first < bytes) {
    *part2 = s.data.data();
    *bytes2 = bytes - first;
  }
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) {
  State& s = *state_;
  if (s.primary) return DSERR_INVALIDCALL;
  auto inside = [&](void* p, DWORD n) {
    auto* b = static_cast<std::uint8_t*>(p);
    // A null pointer passes, since the second part is optional. Testing n against the size first
    // keeps the unsigned subtraction after it from wrapping around.
    return !p || (b >= s.data.data() && n <= s.data.size() &&
                  std::size_t(b - s.data.data()) <= s.data.size() - n);
  };
  if (!part1 || !inside(part1, bytes1) || !inside(part2, bytes2)) return DSERR_INVALIDPARAM;
  // The byte counts are only checked: the whole buffer is uploaded however little was written.
  Upload();
  return DS_OK;
}

// Hands the whole buffer to OpenAL. A buffer that plays keeps playing from where it was.
void IDirectSoundBuffer::Upload() {
  State& s = *state_;
  std::vector<std::int16_t> stereo = ToStereo16(s.format.nChannels, s.format.wBitsPerSample, s.data);
  detail::OutputLock lock(s.output);
  // State and offset are read before the stop, which resets the offset. The source must then be
  // stopped and detached, because OpenAL does not let a buffer be refilled while a source uses it.
  ALint state = s.SourceState();
  ALint frame = 0;
  alGetSourcei(s.source, AL_SAMPLE_OFFSET, &frame);
  alSourceStop(s.source);
  alSourcei(s.source, AL_BUFFER, 0);
  alBufferData(s.buffer, AL_FORMAT_STEREO16, stereo.data(),
               ALsizei(stereo.size() * sizeof(std::int16_t)), ALsizei(s.format.nSamplesPerSec));
  alSourcei(s.source, AL_BUFFER, ALint(s.buffer));
  s.uploaded = true;
  if (state == AL_PLAYING || state == AL_PAUSED) {
    alSourcei(s.source, AL_SAMPLE_OFFSET, frame);
    if (state == AL_PLAYING) alSourcePlay(s.source);
  }
}

HRESULT IDirectSoundBuffer::Restore() { return DS_OK; }

HRESULT IDirectSoundBuffer::Play(DWORD, DWORD, DWORD flags) {
  State& s = *state_;
  if (s.primary) {
    s.primaryPlaying = true;
    return DS_OK;
  }
  if (!s.uploaded) Upload();
  detail::OutputLock lock(s.output);
  s.looping = flags & DSBPLAY_LOOPING;
  alSourcei(s.source, AL_LOOPING, s.looping ? AL_TRUE : AL_FALSE);
  // Calling alSourcePlay on a playing source would restart it from the beginning. A paused source
  // resumes where it was.
  if (s.SourceState() != AL_PLAYING) alSourcePlay(s.source);
  return s.SourceState() == AL_PLAYING ? DS_OK : DSERR_GENERIC;
}

HRESULT IDirectSoundBuffer::Stop() {
  State& s = *state_;
  if (s.primary) {
    s.primaryPlaying = false;
    return DS_OK;
  }
  detail::OutputLock lock(s.output);
  // Pausing keeps the offset for the next Play, whereas alSourceStop would lose it.
  if (s.SourceState() == AL_PLAYING) alSourcePause(s.source);
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetCurrentPosition(DWORD position) {
  State& s = *state_;
  if (s.primary) return DSERR_INVALIDCALL;
  if (position >= s.data.size()) return DSERR_INVALIDPARAM;
  detail::OutputLock lock(s.output);
  // Rounds down to a whole frame: byte 4098 of 16-bit stereo, at 4 bytes a frame, becomes frame
  // 1024.
  ALint frame = ALint(position / DWORD(s.FrameBytes()));
  ALint state = s.SourceState();
  if (state == AL_STOPPED) alSourceRewind(s.source);  // a finished sound starts from Position
  alSourcei(s.source, AL_SAMPLE_OFFSET, frame);
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetStatus(DWORD* status) {
  if (!status) return DSERR_INVALIDPARAM;
  State& s = *state_;
  if (s.primary) {
    *status = s.primaryPlaying ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0;
    return DS_OK;
  }
  detail::OutputLock lock(s.output);
  *status = 0;
  // A sound without looping that has run out is in the stopped state, so it reports 0 without any
  // call to Stop.
  if (s.SourceState() == AL_PLAYING)
    *status = DSBSTATUS_PLAYING | (s.looping ? DSBSTATUS_LOOPING : 0);
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetVolume(LONG volume) {
  State& s = *state_;
  if (!(s.flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  s.volume = volume;
  if (!s.primary) {
    detail::OutputLock lock(s.output);
    // Volume is in hundredths of a decibel: -2000 gives a gain of 0.1, 0 gives 1, and
    // DSBVOLUME_MIN gives complete silence.
    alSourcef(s.source, AL_GAIN, VolumeToGain(volume));
  }
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetVolume(LONG* volume) {
  if (!volume) return DSERR_INVALIDPARAM;
  if (!(state_->flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  *volume = state_->volume;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFrequency(DWORD* frequency) {
  if (!frequency) return DSERR_INVALIDPARAM;
  if (state_->primary) return DSERR_INVALIDCALL;
  *frequency = state_->format.nSamplesPerSec;
  return DS_OK;
}

}  // namespace korvane::sound
