// Writing the generated files below the output folder. A file that cannot be written throws
// WriteError naming it, which ends the generator with a non-zero exit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>

namespace korvane::assetgen {

class WriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes Bytes to Root/Relative, creating the folders on the way; the file is replaced only
// when complete.
void WriteFile(const std::filesystem::path& root, const std::string& relative,
               std::span<const std::uint8_t> bytes);

}  // namespace korvane::assetgen
