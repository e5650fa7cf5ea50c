#include "tools/assetgen/files.h"

#include <string_view>

#include "tools/cli/command_line.h"

namespace korvane::assetgen {

void WriteFile(const std::filesystem::path& root, const std::string& relative,
               std::span<const std::uint8_t> bytes) {
  std::filesystem::path path = root / relative;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) throw WriteError(cli::PrintableName(path.string()) + ": " + ec.message());
  // Each file is replaced whole: a failed run leaves the earlier file as it was.
  std::string error;
  if (!cli::ReplaceFile(path.string(),
                        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        error))
    throw WriteError(cli::PrintableName(path.string()) + ": " + error);
}

}  // namespace korvane::assetgen
