// assetgen OUTPUT_FOLDER: writes every generated data file of the program below the folder
// (Sound/, Midi/, ...). Deterministic: the same bytes on every run.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "tools/assetgen/files.h"
#include "tools/assetgen/music.h"
#include "tools/assetgen/sounds.h"

namespace {

struct Writer {
  const char* what;
  void (*write)(const std::filesystem::path& root);
};

// One entry per kind of data, each in its own source file pair.
const Writer writers[] = {
    {"sounds", korvane::assetgen::WriteSounds},
    {"music", korvane::assetgen::WriteMusic},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: assetgen OUTPUT_FOLDER\n");
    return 2;
  }
  std::filesystem::path root = argv[1];
  for (const Writer& writer : writers) {
    try {
      writer.write(root);
    } catch (const korvane::assetgen::WriteError& e) {
      std::fprintf(stderr, "assetgen: cannot write %s\n", e.what());
      return 1;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "assetgen: %s: %s\n", writer.what, e.what());
      return 1;
    }
  }
  return 0;
}
