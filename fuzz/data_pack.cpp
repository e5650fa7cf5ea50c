// The data pack Data/data.pak: its index read, each entry found by name and its bytes loaded.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data_pack.h"
#include "fuzz/fuzz_support.h"

using namespace korvane::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return -1;
  const std::string path = korvane::fuzz::WriteScratchFile("data.pak", data, size);
  TPakIndex index;
  ReadPakIndex(path, index);
  for (const TPakEntry& entry : index) {
    korvane::fuzz::Check(FindPakEntry(index, entry.Name) >= 0, "an entry not found by its name");
    std::vector<uint8_t> bytes;
    if (ReadPakData(path, entry, bytes))
      korvane::fuzz::Check(bytes.size() == size_t(entry.Size), "an entry loaded with another size");
  }
  return 0;
}
