// asset-info on WAV and MIDI files: the wave and midi lines, and errors for broken files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/sound/wave_file.h"
#include "tools/asset-info/asset_info.h"

namespace korvane::tools {
namespace {

TEST(AssetInfoSounds, WaveAndMidiLinesAndErrors) {
  const auto dir = std::filesystem::temp_directory_path() / ("asset-info-sound-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  };
  const std::string wave = write("click.wav", sound::MakeWaveImage(2, 22050, 16, std::vector<std::uint8_t>(400)));
  auto cut = sound::MakeWaveImage(1, 8000, 8, std::vector<std::uint8_t>(10));
  cut.resize(30);
  const std::string broken = write("cut.wav", cut);
  // Format 0, one track, 96 ticks per quarter; a tempo of 0.5 s a quarter, one note of 2 quarters.
  const std::string midi = write("tune.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                              'M', 'T', 'r', 'k', 0, 0, 0, 20,
                                              0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20,
                                              0, 0x90, 60, 100, 0x81, 0x40, 0x80, 60, 0, 0, 0xFF, 0x2F, 0});
  const std::string badMidi = write("short.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96});
  std::ostringstream out;  // descriptions and errors in one stream, in the order given
  EXPECT_EQ(1, RunAssetInfo({wave, broken, midi, badMidi}, out, out));
  std::istringstream lines(out.str());
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, wave + ": wave 2 channels, 22050 Hz, 16 bits, 100 samples");
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line.rfind(broken + ": error: ", 0), 0u) << line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, midi + ": midi 1 tracks, 96 ticks per quarter, 1.0 s long");
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line.rfind(badMidi + ": error: ", 0), 0u) << line;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace korvane::tools
