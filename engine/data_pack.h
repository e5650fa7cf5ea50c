// The data pack "Data/data.pak": one file standing in for any missing asset file. A plain
// sequence of records (little-endian), no header or trailer:
//   int32 size | uint8 flag | 100 bytes name (length byte, up to 99 characters) | size bytes data
// The index is read once; each load opens the pack again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::engine {

struct TPakEntry {
  std::string Name;  // at most 99 characters, no folder
  int32_t Size = 0;
  uint8_t Flag = 0;  // kept, never used
  int32_t Offset = 0;  // absolute position of the first data byte
};
using TPakIndex = std::vector<TPakEntry>;

constexpr int PakHeaderSize = 105;

// Appends one entry per record of the pack at `path` to `index`; nothing when the file cannot be
// opened. A record whose size is negative, or whose data would end beyond 2 GB, ends the index
// there (the records before it stay); so does a size field cut short by the end of the file.
// A record whose header or data run past the end keeps its entry; loading it fails.
void ReadPakIndex(const std::string& path, TPakIndex& index);

// The pack of a program folder: <dir>/Data/data.pak, found without regard to case; "" when
// there is none.
std::string FindPakFile(const std::string& programDir);

// Index of the last entry named `name` (ASCII case ignored), or -1.
int32_t FindPakEntry(const TPakIndex& index, const std::string& name);

// The bytes of an entry, read from the pack at `path`; false (and `data` empty) when the pack
// cannot be opened or ends before the entry's data does.
bool ReadPakData(const std::string& path, const TPakEntry& entry, std::vector<uint8_t>& data);

// The bytes of the entry found by FindPakEntry in the pack of the program folder `programDir`;
// false (and `data` empty) when the index has no such entry or the pack cannot be read.
bool ReadPakEntry(const std::string& programDir, const TPakIndex& index, const std::string& name,
                  std::vector<uint8_t>& data);

}  // namespace korvane::engine
