#include "tools/assetgen/files.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace korvane::assetgen {

void WriteFile(const std::filesystem::path& root, const std::string& relative,
               std::span<const std::uint8_t> bytes) {
  std::filesystem::path path = root / relative;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) throw WriteError(path.string() + ": " + ec.message());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (out) out.close();
  if (!out) throw WriteError(path.string() + ": " + std::strerror(errno));
}

}  // namespace korvane::assetgen
