/*
 * Keeps a wave sound in memory, checks its header, plays it and moves it to and from files,
 * streams and a compressed form. The loading methods end in LoadFromStreamCount, which reads into
 * a fresh buffer, checks it and hands it to SetData. Playback runs in the background from that
 * same buffer, so it has to be stopped before the buffer is released.
 */
#include "widgets/wave.h"

#include <cstring>

#include "platform/sound/mmsystem.h"
#include "platform/vcl/filer.h"
#include "widgets/sknstreams.h"

namespace korvane::widgets {

using vcl::TMemoryStream;
using vcl::TStream;

namespace {

void ReadHeaderBytes(TMemoryStream& S, void* Into, std::int64_t N) {
  // Data that ends too early raises this exception, while a wrong tag only makes the check answer
  // false.
  if (S.Read(Into, N) != N) throw EErrorCheckingWave("Fehler beim Prüfen der Wave-Daten");
}

bool ReadTag(TMemoryStream& S, const char* Tag) {
  char got[4];
  ReadHeaderBytes(S, got, 4);
  return std::memcmp(got, Tag, 4) == 0;
}

// Builds the value from its lowest byte up, whatever the byte order of the machine: 44 AC 00 00
// (hex) becomes 44100. T may have at most 4 bytes, as the sum is kept in 32 bits.
template <class T> T ReadLE(TMemoryStream& S) {
  std::uint8_t b[sizeof(T)];
  ReadHeaderBytes(S, b, sizeof(T));
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= std::uint32_t(b[i]) << (8 * i);
  return T(v);
}

bool CheckHeader(TMemoryStream& S, TSknWaveInfo& Info) {
  if (!ReadTag(S, "RIFF")) return false;
  const std::int32_t riffSize = ReadLE<std::int32_t>(S);
  if (!ReadTag(S, "WAVE")) return false;
  if (!ReadTag(S, "fmt ")) return false;  // no other chunk may come first
  // Read only to move past it, like the average byte rate below; the fields must be taken in file
  // order.
  ReadLE<std::int32_t>(S);                // format chunk length
  const vcl::Word tag = ReadLE<vcl::Word>(S), channels = ReadLE<vcl::Word>(S);
  const std::int32_t rate = ReadLE<std::int32_t>(S);
  ReadLE<std::int32_t>(S);  // average bytes per second
  const vcl::Word align = ReadLE<vcl::Word>(S);
  // Info is filled only after the whole header has been read, so a failed check leaves it
  // untouched.
  Info.RiffSize = riffSize;
  Info.SampleRate = rate;
  // Other channel counts do not fail the check; 6 channels, for instance, are reported as 0.
  Info.Channels = channels == 1 || channels == 2 ? vcl::Byte(channels) : 0;
  Info.PCM = tag == 1;
  Info.BlockAlign = align;
  return true;
}

}  // namespace

bool SknCheckWaveHeader(TMemoryStream* Stream, TSknWaveInfo& Info) {
  if (!Stream || Stream->Size() == 0) return false;
  bool ok = false;
  try {
    // Reading starts at the current position, so the caller must have placed the stream at the
    // header. Afterwards it stands at 0, also when the check throws.
    ok = CheckHeader(*Stream, Info);
  } catch (...) {
    Stream->SetPosition(0);
    throw;
  }
  Stream->SetPosition(0);
  return ok;
}

bool SknWaveDeviceAvailable() { return sound::waveOutGetNumDevs() != 0; }

TSknWave::~TSknWave() {
  if (data_) Stop();
}

std::unique_ptr<TSknWave> TSknWave::CreateFromFile(const std::string& FileName) {
  auto wave = std::make_unique<TSknWave>();
  wave->LoadFromFile(FileName);
  return wave;
}

// Takes ownership without checking the data; a null Stream leaves the object without a wave.
void TSknWave::SetData(std::unique_ptr<TMemoryStream> Stream) {
  if (data_) {
    Stop();
    data_.reset();
  }
  data_ = std::move(Stream);
  if (data_) data_->SetPosition(0);
  Change();
}

void TSknWave::LoadFromStreamCount(std::int64_t Count, TStream& Stream) {
  // Count, not the size of the whole stream, says whether there is a wave: a stored empty wave
  // (size 0) inside a larger form stream reads back as empty.
  if (Count == 0) {
    Clear();
    return;
  }
  // Tested before memory is reserved, since ReadData passes on a stored size that may be negative
  // or too large.
  if (Count < 0 || Count > Stream.Size() - Stream.Position())
    throw vcl::EReadError("Wave data beyond the end of the stream");
  // The current wave stays in place until the new data has been read and checked, so a failed load
  // does not lose it.
  auto fresh = std::make_unique<TMemoryStream>();
  fresh->SetSize(Count);
  Stream.ReadBuffer(fresh->Memory(), Count);
  // The header is checked from the start of the data just read, not from its end.
  fresh->SetPosition(0);
  TSknWaveInfo info;
  if (!SknCheckWaveHeader(fresh.get(), info)) throw EInvalidWave("Ungültige Wave-Daten");
  SetData(std::move(fresh));
}

void TSknWave::LoadFromFile(const std::string& FileName) {
  vcl::TFileStream file(FileName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
  LoadFromStreamCount(file.Size(), file);
}

void TSknWave::LoadFromStream(TStream& Stream) {
  LoadFromStreamCount(Stream.Size() - Stream.Position(), Stream);
}

void TSknWave::SaveData(TStream& Stream, bool WithSize) {
  // After saving, data_ exists even if there was no wave; it then has size 0.
  if (!data_) data_ = std::make_unique<TMemoryStream>();
  const std::int64_t n = data_->Size();
  if (WithSize) SknWriteInt32(Stream, std::int32_t(n));
  if (n) Stream.WriteBuffer(data_->Memory(), n);
}

void TSknWave::SaveToFile(const std::string& FileName) {
  vcl::TFileStream file(FileName, vcl::fmCreate);
  SaveToStream(file);
}

void TSknWave::ReadData(TStream& Stream) {
  const std::int32_t n = SknReadInt32(Stream);
  LoadFromStreamCount(n, Stream);
}

void TSknWave::LoadCompressed(TStream& Stream) {
  TMemoryStream decoded;
  SknReadCompressed(Stream, decoded);
  // LoadFromStream counts from the current position to the end; without this rewind it could find
  // 0 bytes and clear the wave.
  decoded.SetPosition(0);
  LoadFromStream(decoded);
}

void TSknWave::SaveCompressed(TStream& Stream) {
  TMemoryStream plain;
  SaveToStream(plain);
  plain.SetPosition(0);
  SknWriteCompressed(plain, Stream, plain.Size());
}

void TSknWave::Assign(TPersistent* Source) {
  if (!Source) {
    Clear();
    return;
  }
  if (auto* other = dynamic_cast<TSknWave*>(Source)) {
    // Must come before the release below, which would otherwise destroy the data to be copied.
    if (other == this) return;
    if (data_) {
      Stop();
      data_.reset();
    }
    data_ = std::make_unique<TMemoryStream>();
    if (other->data_) {
      other->data_->SetPosition(0);
      if (other->data_->Size()) data_->WriteBuffer(other->data_->Memory(), other->data_->Size());
      other->data_->SetPosition(0);
    }
    data_->SetPosition(0);
    Change();
    return;
  }
  TSknObject::Assign(Source);
}

bool TSknWave::Play() {
  if (IsEmpty() || !SknWaveDeviceAvailable()) return false;
  // SND_ASYNC returns while the sound still plays from data_, so the buffer must stay unchanged
  // until Stop. SND_NODEFAULT keeps the system from playing its default sound instead.
  if (!sound::sndPlaySoundA(data_->Memory(), std::size_t(data_->Size()),
                            sound::SND_ASYNC | sound::SND_NODEFAULT | sound::SND_MEMORY))
    throw vcl::EOSError("Systemfehler: die Wiedergabe wurde abgelehnt");
  return true;
}

// The call names no wave, so it is not limited to a sound this object started.
void TSknWave::Stop() { sound::sndPlaySoundA(nullptr, 0, sound::SND_MEMORY); }

void TSknWave::DefineProperties(vcl::TFiler* Filer) {
  TSknObject::DefineProperties(Filer);
  Filer->DefineBinaryProperty(
      "Data", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); },
      data_ != nullptr);
}

}  // namespace korvane::widgets
