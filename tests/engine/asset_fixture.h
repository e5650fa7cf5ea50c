// A program folder of the test's own (Textures/, Data/, Resources/) and an engine on the null
// device over it, for the asset and object-list tests. Files are written before Start(), which
// builds the engine (and so reads the pack index).
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "platform/d3d9/null_gtest.h"
#include "platform/settings/paths.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/graphics.h"

namespace korvane::engine::testing {

using namespace d3d9;

// Gives each test its own folder tree, files to put in it and an engine that reads from it. SetUp
// makes the folders and points the program directory at them, the test writes its files, and
// Start() then builds the engine. Program directory, backend settings, message hook and TheEngine
// are shared by the whole process, so TearDown puts back or clears them for the next test.
struct PackRecord {
  std::string name;
  std::vector<uint8_t> data;
};

class AssetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id and test name keep test processes running side by side out of each other's
    // folders.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("assets_" + std::to_string(::getpid()) + "_" + info->name());
    std::filesystem::remove_all(dir_);
    // WriteFile creates no folders, so those it writes to must exist beforehand.
    for (const char* sub : {"Textures", "Data", "Resources", "home"})
      std::filesystem::create_directories(dir_ / sub);
    setenv("KORVANE_HOME", (dir_ / "home").c_str(), 1);
    savedDir_ = settings::ProgramDir();
    settings::SetProgramDir(dir_.string());
    UseBackend(BackendKind::Null);
    // Reset here rather than in Start(), so that a test can lower the device caps before the
    // engine is built.
    ResetNullConfig();
    FailTestsOnDrawViolations();
    // The hook answers OK at once and keeps the text. It captures this, so TearDown must remove it
    // before the fixture goes away.
    vcl::SetMessageHook([this](const vcl::TMessageRequest& r) {
      messages_.push_back(r.Text);
      return int(vcl::mrOk);
    });
  }
  void TearDown() override {
    // The engine goes first, while its folder and the hook still exist; a test that never called
    // Start() deletes a null pointer, which does nothing.
    delete engine_;
    TheEngine = nullptr;
    vcl::SetMessageHook(nullptr);
    ResetNullConfig();
    settings::SetProgramDir(savedDir_);
    std::filesystem::remove_all(dir_);
  }

  // Call once per test, as engine_ holds a single engine. The log is cleared last, so tests see
  // only the calls they cause themselves.
  TEngine& Start() {
    engine_ = new TEngine;
    TheEngine = engine_;
    engine_->Init(nullptr);
    NullLog().Clear();
    return *engine_;
  }

  std::string Path(const std::string& relative) const { return (dir_ / relative).string(); }

  // The caller owns the returned bitmap.
  static vcl::TBitmap* Filled(int w, int h, vcl::TColor colour) {
    auto* b = new vcl::TBitmap(w, h, vcl::pf24bit);
    b->Canvas()->Brush()->SetColor(colour);
    b->Canvas()->FillRect(vcl::TRect(0, 0, w, h));
    return b;
  }
  static std::vector<uint8_t> BmpBytes(int w, int h, vcl::TColor colour) {
    std::unique_ptr<vcl::TBitmap> b(Filled(w, h, colour));
    vcl::TMemoryStream s;
    b->SaveToStream(s);
    return std::vector<uint8_t>(s.Memory(), s.Memory() + s.Size());
  }
  static std::vector<uint8_t> JpegBytes(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(Qt::darkGreen);
    return vcl::EncodeJPEG(img, 90);
  }
  void WriteFile(const std::string& relative, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(Path(relative), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // Data/data.pak from the records; `claimedExtra` added to the last record's size field makes
  // its data reach beyond the file.
  void WritePack(const std::vector<PackRecord>& records, int32_t claimedExtra = 0) const {
    // A record is a 4-byte size, a zero byte, a 100-byte name field and the data, so 105 bytes
    // precede each picture.
    std::vector<uint8_t> pack;
    for (std::size_t r = 0; r < records.size(); ++r) {
      const PackRecord& rec = records[r];
      int32_t size = int32_t(rec.data.size());
      if (r + 1 == records.size()) size += claimedExtra;
      // Lowest byte first: a size of 300 is written as 2C 01 00 00.
      for (int i = 0; i < 4; ++i) pack.push_back(uint8_t(uint32_t(size) >> (8 * i)));
      pack.push_back(0);
      // The first byte holds the length and zeros fill the rest, so a name may have at most 99
      // characters.
      uint8_t name[100] = {};
      name[0] = uint8_t(rec.name.size());
      std::copy(rec.name.begin(), rec.name.end(), name + 1);
      pack.insert(pack.end(), name, name + 100);
      pack.insert(pack.end(), rec.data.begin(), rec.data.end());
    }
    WriteFile("Data/data.pak", pack);
  }

  std::filesystem::path dir_;
  std::string savedDir_;
  TEngine* engine_ = nullptr;
  std::vector<std::string> messages_;
};

}  // namespace korvane::engine::testing
