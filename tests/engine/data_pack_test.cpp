// The data pack's index: records in file order, names found without regard to case (the later
// of two equal names wins), and broken packs that end the index early or keep an entry whose
// loads fail.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/data_pack.h"
#include "engine/engine.h"
#include "platform/d3d9/null_backend.h"
#include "platform/settings/paths.h"

namespace korvane::engine {
namespace {

using Bytes = std::vector<uint8_t>;

void PutInt32(Bytes& out, int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

constexpr int32_t kDataSize = INT32_MIN;  // the size field holds the data's length

// One record: size, flag, the 100-byte name field, then `data` (which may be shorter than
// `size` claims).
Bytes Record(const std::string& name, const std::string& data, int32_t size = kDataSize,
             uint8_t flag = 7) {
  Bytes out;
  PutInt32(out, size == kDataSize ? int32_t(data.size()) : size);
  out.push_back(flag);
  Bytes field(100, 0xCC);
  field[0] = uint8_t(name.size());
  std::copy(name.begin(), name.end(), field.begin() + 1);
  out.insert(out.end(), field.begin(), field.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

class DataPackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) / ("pack_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "DATA");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const Bytes& bytes) {
    const std::string path = (dir_ / "DATA" / "Data.PAK").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
    return path;
  }
  static Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }

  std::filesystem::path dir_;
};

TEST_F(DataPackTest, RecordsAreIndexedInFileOrderAndTheLaterNameWins) {
  const std::string path = Write(Join({Record("h2.jpg", "abc"), Record("Board.X", "xyz12"),
                                       Record("H2.JPG", "second")}));
  EXPECT_EQ(FindPakFile(dir_.string()), path);  // folder and file found without regard to case
  TPakIndex index;
  ReadPakIndex(path, index);
  ASSERT_EQ(index.size(), 3u);
  EXPECT_EQ(index[0].Name, "h2.jpg");
  EXPECT_EQ(index[0].Size, 3);
  EXPECT_EQ(index[0].Flag, 7);
  EXPECT_EQ(index[0].Offset, PakHeaderSize);
  EXPECT_EQ(index[1].Offset, 2 * PakHeaderSize + 3);
  EXPECT_EQ(FindPakEntry(index, "h2.JPG"), 2);
  EXPECT_EQ(FindPakEntry(index, "board.x"), 1);
  EXPECT_EQ(FindPakEntry(index, "h2"), -1);
  Bytes data;
  ASSERT_TRUE(ReadPakData(path, index[2], data));
  EXPECT_EQ(std::string(data.begin(), data.end()), "second");

  // The engine reads the pack of its program folder when it is made.
  d3d9::UseBackend(d3d9::BackendKind::Null);
  const std::string saved = settings::ProgramDir();
  settings::SetProgramDir(dir_.string());
  {
    TEngine engine;
    int32_t offset = 0, size = 0;
    EXPECT_EQ(engine.FindPakEntry("H2.jpg", &offset, &size), 2);
    EXPECT_EQ(offset, index[2].Offset);
    EXPECT_EQ(size, 6);
  }
  settings::SetProgramDir(saved);
}

TEST_F(DataPackTest, BrokenPacksEndTheIndexOrKeepAnEntryThatCannotLoad) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::vector<std::string> names;
    int unreadable;  // index of the entry whose data cannot be read, -1 none
  };
  Bytes longName = Record("x", "");
  longName[5] = 200;  // a length byte beyond the field: the name stops at 99 characters
  Bytes cutHeader = Record("cut.bmp", "");
  cutHeader.resize(40);
  const Case cases[] = {
      {"negative size", Join({Record("a", "1"), Record("b", "2", -5), Record("c", "3")}), {"a"}, -1},
      {"beyond 2 GB", Join({Record("a", "1"), Record("b", "", 0x7FFFFFF0)}), {"a"}, -1},
      {"data past the end", Join({Record("a", "1"), Record("b", "12", 1000)}), {"a", "b"}, 1},
      {"size field cut short", Join({Record("a", "1"), Bytes{1, 0}}), {"a"}, -1},
      {"header cut short", Join({Record("a", "1"), cutHeader}), {"a", "cut.bmp"}, 1},
      {"empty file", {}, {}, -1},
      {"long name", longName, {std::string(1, 'x') + std::string(98, char(0xCC))}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write(c.bytes);
    TPakIndex index;
    ReadPakIndex(path, index);
    ASSERT_EQ(index.size(), c.names.size());
    for (std::size_t i = 0; i < index.size(); ++i) {
      EXPECT_EQ(index[i].Name, c.names[i]);
      Bytes data;
      EXPECT_EQ(ReadPakData(path, index[i], data), int(i) != c.unreadable);
      if (int(i) == c.unreadable) {
        EXPECT_TRUE(data.empty());
      }
    }
  }
  TPakIndex none;
  ReadPakIndex((dir_ / "missing.pak").string(), none);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(FindPakFile((dir_ / "nowhere").string()), "");
}

}  // namespace
}  // namespace korvane::engine
