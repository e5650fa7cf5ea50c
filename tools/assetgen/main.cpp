// assetgen OUTPUT_FOLDER: writes every generated data file of the program below the folder
// (Sound/, Midi/, Textures/, Data/, Test/, Resources/). Deterministic: the same bytes on every run.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "tools/assetgen/board_designs.h"
#include "tools/assetgen/dialog_pictures.h"
#include "tools/assetgen/files.h"
#include "tools/assetgen/heightmaps.h"
#include "tools/assetgen/materials.h"
#include "tools/assetgen/md2_figures.h"
#include "tools/assetgen/models.h"
#include "tools/assetgen/music.h"
#include "tools/assetgen/sounds.h"
#include "tools/assetgen/textures.h"
#include "tools/assetgen/widget_pictures.h"

namespace {

struct Writer {
  const char* what;
  void (*write)(const std::filesystem::path& root);
};

// One entry per kind of data, each in its own source file pair.
const Writer writers[] = {
    {"sounds", korvane::assetgen::WriteSounds},
    {"music", korvane::assetgen::WriteMusic},
    {"heightmaps", korvane::assetgen::WriteHeightmaps},
    {"textures", korvane::assetgen::WriteTextures},
    {"materials", korvane::assetgen::WriteMaterials},
    {"models", korvane::assetgen::WriteModels},
    {"designs", korvane::assetgen::WriteBoardDesigns},
    {"md2 figures", korvane::assetgen::WriteMD2Figures},
    {"widget pictures", korvane::assetgen::WriteWidgetPictures},
    {"dialog pictures", korvane::assetgen::WriteDialogPictures},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: assetgen OUTPUT_FOLDER\n");
    return 2;
  }
  std::filesystem::path root = argv[1];
  const auto start = std::chrono::steady_clock::now();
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
  std::printf("assetgen: wrote the data files in %.2f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return 0;
}
