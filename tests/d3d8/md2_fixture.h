// The older build's engine on the null device with a program folder of its own, for the MD2
// model and instance tests: MD2 files written under "Data/" or into the data pack.
#pragma once

#include <fstream>

#include "d3d8/md2_model.h"
#include "d3d8/md2_object.h"
#include "platform/settings/paths.h"
#include "tests/d3d8/engine_fixture.h"
#include "tests/engine/md2_bytes.h"

namespace korvane::d3d8 {
namespace {

using engine::testing::MD2Bytes;
using engine::testing::MD2Command;
using engine::testing::MD2Spec;
using engine::testing::Strip;

// Frame f: one triangle (10f, 0, 0), (10f + 1, 0, 0), (10f, 1, 0).
[[maybe_unused]] MD2Spec MovingTriangle(int frames) {
  MD2Spec s;
  for (int f = 0; f < frames; ++f)
    s.frames.push_back(
        {{uint8_t(10 * f), 0, 0}, {uint8_t(10 * f + 1), 0, 0}, {uint8_t(10 * f), 1, 0}});
  s.commands = {Strip({0, 1, 2}), MD2Command{}};
  return s;
}

// Two right triangles with legs of 4 in the planes z = 0 and z = 4: the box spans 0..4 on every
// axis, but its far corners (x + y > 4) hold no triangle.
[[maybe_unused]] MD2Spec TwoPlates() {
  MD2Spec s;
  s.frames = {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 4}, {4, 0, 4}, {0, 4, 4}}};
  s.commands = {Strip({0, 1, 2}), Strip({3, 4, 5}), MD2Command{}};
  return s;
}

class OlderMD2Test : public OlderEngineTest {
 protected:
  void SetUp() override {
    OlderEngineTest::SetUp();
    program_ = home_ / "program";
    std::filesystem::create_directories(program_ / "Data");
    savedProgramDir_ = settings::ProgramDir();
    settings::SetProgramDir(program_.string());
    Make();
  }
  void TearDown() override {
    settings::SetProgramDir(savedProgramDir_);
    OlderEngineTest::TearDown();
  }
  void WriteData(const std::string& name, const std::vector<uint8_t>& data) {
    std::ofstream(program_ / "Data" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  }
  // Writes the data pack with these entries and reads its index into the engine.
  void WritePack(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
    std::vector<uint8_t> pack;
    for (const auto& [name, data] : entries) {
      for (int i = 0; i < 4; ++i) pack.push_back(uint8_t(data.size() >> (8 * i)));
      pack.push_back(0);
      std::vector<uint8_t> field(100, 0);
      field[0] = uint8_t(name.size());
      std::copy(name.begin(), name.end(), field.begin() + 1);
      pack.insert(pack.end(), field.begin(), field.end());
      pack.insert(pack.end(), data.begin(), data.end());
    }
    WriteData("data.pak", pack);
    engine_->PakIndex.clear();
    engine::ReadPakIndex((program_ / "Data" / "data.pak").string(), engine_->PakIndex);
  }
  TQuakeModel& ModelOf(int32_t file) { return engine_->MD2Files[std::size_t(file)]->Model; }

  std::filesystem::path program_;
  std::string savedProgramDir_;
};

}  // namespace
}  // namespace korvane::d3d8
