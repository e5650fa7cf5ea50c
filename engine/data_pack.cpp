#include "engine/data_pack.h"

#include <cstdio>
#include <limits>

#include "platform/settings/paths.h"

namespace korvane::engine {

namespace {

// Reads up to n bytes; the number read.
std::size_t readBytes(std::FILE* f, void* buffer, std::size_t n) { return std::fread(buffer, 1, n, f); }

std::string upperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

}  // namespace

void ReadPakIndex(const std::string& path, TPakIndex& index) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
  int64_t start = 0;  // position of the record being read
  for (;;) {
    unsigned char sizeField[4];
    const std::size_t got = readBytes(f, sizeField, 4);
    if (got < 4) break;  // end of file, or a size field cut short
    const int32_t size = int32_t(uint32_t(sizeField[0]) | uint32_t(sizeField[1]) << 8 |
                                 uint32_t(sizeField[2]) << 16 | uint32_t(sizeField[3]) << 24);
    const int64_t offset = start + PakHeaderSize;
    if (size < 0 || offset + size > kLimit) break;

    TPakEntry entry;
    entry.Size = size;
    entry.Offset = int32_t(offset);
    unsigned char flag = 0;
    if (readBytes(f, &flag, 1) == 1) entry.Flag = flag;
    unsigned char name[100] = {};
    const std::size_t nameBytes = readBytes(f, name, sizeof name);
    if (nameBytes > 0) {
      std::size_t length = name[0];
      if (length > 99) length = 99;
      if (length > nameBytes - 1) length = nameBytes - 1;
      entry.Name.assign(reinterpret_cast<const char*>(name + 1), length);
    }
    index.push_back(std::move(entry));
    // The next record starts right after the data; a seek beyond the end makes the next read
    // find nothing.
    start = offset + size;
    if (std::fseek(f, long(start), SEEK_SET) != 0) break;
  }
  std::fclose(f);
}

std::string FindPakFile(const std::string& programDir) {
  return settings::FindFileNoCase(programDir, "Data/data.pak");
}

int32_t FindPakEntry(const TPakIndex& index, const std::string& name) {
  const std::string wanted = upperAscii(name);
  int32_t found = -1;
  for (std::size_t i = 0; i < index.size(); ++i)
    if (upperAscii(index[i].Name) == wanted) found = int32_t(i);
  return found;
}

bool ReadPakData(const std::string& path, const TPakEntry& entry, std::vector<uint8_t>& data) {
  data.clear();
  if (entry.Size < 0 || entry.Offset < 0) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // The entry's data must lie within the file (a header cut short puts it beyond the end).
  bool ok = std::fseek(f, 0, SEEK_END) == 0 &&
            int64_t(entry.Offset) + entry.Size <= int64_t(std::ftell(f)) &&
            std::fseek(f, long(entry.Offset), SEEK_SET) == 0;
  if (ok) {
    data.resize(std::size_t(entry.Size));
    ok = readBytes(f, data.data(), data.size()) == data.size();
  }
  std::fclose(f);
  if (!ok) data.clear();
  return ok;
}

bool ReadPakEntry(const std::string& programDir, const TPakIndex& index, const std::string& name,
                  std::vector<uint8_t>& data) {
  data.clear();
  const int32_t i = FindPakEntry(index, name);
  if (i < 0) return false;
  const std::string pack = FindPakFile(programDir);
  return !pack.empty() && ReadPakData(pack, index[std::size_t(i)], data);
}

}  // namespace korvane::engine
