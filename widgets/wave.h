// Wave data (unit SknWave): one sound held as the complete image of a RIFF/WAVE file in memory,
// played through the platform's simple sound call, stored in forms as the binary property
// "Data" (Int32 size, then the bytes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/vcl/classes.h"
#include "platform/vcl/sysutils.h"
#include "widgets/object.h"

namespace korvane::widgets {

// The data is not a RIFF/WAVE image with "fmt " as its first chunk.
class EInvalidWave : public vcl::Exception { using Exception::Exception; };
// The header ends before all of its fields.
class EErrorCheckingWave : public vcl::Exception { using Exception::Exception; };

struct TSknWaveInfo {
  std::int32_t RiffSize = 0;
  std::int32_t SampleRate = 0;
  vcl::Byte Channels = 0;  // 1 mono, 2 stereo, 0 any other count
  bool PCM = false;
  vcl::Word BlockAlign = 0;
};

class TSknWave : public TSknObject {
 public:
  TSknWave() = default;
  ~TSknWave() override;
  static std::unique_ptr<TSknWave> CreateFromFile(const std::string& FileName);

  // No stream, or an empty one.
  bool IsEmpty() const { return !data_ || data_->Size() == 0; }
  int Size() const { return IsEmpty() ? 0 : int(data_->Size()); }
  // The held image (nullptr when none was ever set).
  vcl::TMemoryStream* Data() const { return data_.get(); }
  // Stops playback, takes Stream (nullptr allowed) positioned at 0, and notifies.
  void SetData(std::unique_ptr<vcl::TMemoryStream> Stream);
  void Clear() { SetData(nullptr); }

  // Reads Count bytes from Stream's position. Count 0 clears. A short stream raises the
  // platform's read error, data that is not a wave EInvalidWave (a cut header
  // EErrorCheckingWave); in every failure the wave keeps its data.
  void LoadFromStreamCount(std::int64_t Count, vcl::TStream& Stream);
  void LoadFromFile(const std::string& FileName);
  // Everything from the stream's position.
  void LoadFromStream(vcl::TStream& Stream);
  // Holds an empty stream when none was held; then the Int32 size when WithSize, then the bytes.
  void SaveData(vcl::TStream& Stream, bool WithSize);
  void SaveToStream(vcl::TStream& Stream) { SaveData(Stream, false); }
  void SaveToFile(const std::string& FileName);
  // The "Data" property halves; also the raw wave blob.
  void ReadData(vcl::TStream& Stream);
  void WriteData(vcl::TStream& Stream) { SaveData(Stream, true); }
  void ReadRaw(vcl::TStream& Stream) { ReadData(Stream); }
  void SaveRaw(vcl::TStream& Stream) { WriteData(Stream); }
  // One chunked compressed form of the file image.
  void LoadCompressed(vcl::TStream& Stream);
  void SaveCompressed(vcl::TStream& Stream);

  // nullptr clears; another wave's bytes are copied (its stream stays at position 0).
  void Assign(TPersistent* Source) override;
  // Starts asynchronous playback: False when empty (the platform is not asked) or without an
  // output device; raises EOSError when the platform refuses the image.
  bool Play();
  // Stops whatever this process plays through the simple sound call.
  void Stop();
  // "Data", stored whenever a stream is held, even an empty one.
  void DefineProperties(vcl::TFiler* Filer) override;

 private:
  std::unique_ptr<vcl::TMemoryStream> data_;
};

bool SknWaveDeviceAvailable();
// Reads the header from Stream's position: "RIFF", size, "WAVE", "fmt " (first), its length,
// format tag, channels, sample rate, bytes per second, block align. False for a missing or empty
// stream and on a mismatch; EErrorCheckingWave when the stream ends inside the header. The
// stream is left at position 0.
bool SknCheckWaveHeader(vcl::TMemoryStream* Stream, TSknWaveInfo& Info);

}  // namespace korvane::widgets
