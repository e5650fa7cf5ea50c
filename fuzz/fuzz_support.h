// Helpers shared by the fuzz targets: a check that stops the run with a message (a broken
// property, not a memory error, so the sanitizers would not see it), and a private scratch folder
// that also serves as KORVANE_HOME.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace korvane::fuzz {

// Reports a broken property of the reader and ends the run as a crash, so that libFuzzer keeps
// the input.
[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

inline void Check(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}

// A folder of this process under TMPDIR (or /tmp), removed at exit; KORVANE_HOME points at it,
// so that settings and data files land there and never in the user's folders.
inline const std::string& ScratchDir() {
  // Never destroyed, so that the clean-up at exit still has the name.
  static const std::string& dir = *new std::string([] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvane-fuzz.XXXXXX";
    if (!mkdtemp(pattern.data())) Fail("cannot make a scratch folder under " + pattern);
    setenv("KORVANE_HOME", pattern.c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchDir(), ignored);
    });
    return pattern;
  }());
  return dir;
}

// Writes the input to a file of the scratch folder and returns its path.
inline std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = ScratchDir() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  out.close();
  if (!out) Fail("cannot write " + path);
  return path;
}

}  // namespace korvane::fuzz
