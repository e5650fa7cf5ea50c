// assetgen OUTPUT_FOLDER: writes every generated data file of the program below the folder
// (Sound/, Midi/, Textures/, Data/, Test/, Resources/). Deterministic: the same bytes on every run.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "tools/assetgen/board_designs.h"
#include "tools/assetgen/dialog_pictures.h"
#include "tools/assetgen/files.h"
#include "tools/assetgen/hall_kit.h"
#include "tools/assetgen/heightmaps.h"
#include "tools/assetgen/label_pictures.h"
#include "tools/assetgen/materials.h"
#include "tools/assetgen/md2_figures.h"
#include "tools/assetgen/models.h"
#include "tools/assetgen/music.h"
#include "tools/assetgen/particle_pictures.h"
#include "tools/assetgen/piece_sets.h"
#include "tools/assetgen/plant_pictures.h"
#include "tools/assetgen/room_kit.h"
#include "tools/assetgen/sounds.h"
#include "tools/assetgen/space_kit.h"
#include "tools/assetgen/strips.h"
#include "tools/assetgen/table_scene.h"
#include "tools/assetgen/textures.h"
#include "tools/assetgen/widget_pictures.h"
#include "tools/assetgen/shell_pictures.h"
#include "tools/cli/command_line.h"

namespace {

// The write function returns nothing, so a group can report failure to main only by throwing;
// returning normally counts as success. As a plain function pointer it holds no state, and the
// root folder is all a group is given.
struct Writer {
  const char* what;
  void (*write)(const std::filesystem::path& root);
};

// One entry per kind of data, each in its own source file pair; the name (no blanks) heads the
// group's timing line.
const Writer writers[] = {
    {"sounds", korvane::assetgen::WriteSounds},
    {"music", korvane::assetgen::WriteMusic},
    {"heightmaps", korvane::assetgen::WriteHeightmaps},
    {"textures", korvane::assetgen::WriteTextures},
    {"materials", korvane::assetgen::WriteMaterials},
    {"models", korvane::assetgen::WriteModels},
    {"sets", korvane::assetgen::WriteSets},
    {"designs", korvane::assetgen::WriteBoardDesigns},
    {"figures", korvane::assetgen::WriteMD2Figures},
    {"widgetpictures", korvane::assetgen::WriteWidgetPictures},
    {"dialogpictures", korvane::assetgen::WriteDialogPictures},
    {"strips", korvane::assetgen::WriteStrips},
    {"labels", korvane::assetgen::WriteLabelPictures},
    {"tablescene", korvane::assetgen::WriteTableScene},
    {"plants", korvane::assetgen::WritePlantPictures},
    {"particlepictures", korvane::assetgen::WriteParticlePictures},
    {"roompictures", korvane::assetgen::WriteRoomPictures},
    {"room", korvane::assetgen::WriteRoomModels},
    {"garden", korvane::assetgen::WriteGardenModels},
    {"kitchen", korvane::assetgen::WriteKitchenModels},
    {"shellpictures", korvane::assetgen::WriteShellPictures},
    {"hallpictures", korvane::assetgen::WriteHallPictures},
    {"vault", korvane::assetgen::WriteVaultModels},
    {"hauntedhall", korvane::assetgen::WriteHauntedHallModels},
    {"spacepictures", korvane::assetgen::WriteSpacePictures},
    {"space", korvane::assetgen::WriteSpaceModels},
};

// The exit statuses named here are a promise to calling scripts, so keep them in step with the
// return statements in main.
const char kUsage[] =
    "usage: assetgen OUTPUT_FOLDER\n"
    "Writes every generated data file of the program into the folders Sound/, Midi/, Textures/,\n"
    "Data/, Test/ and Resources/ below OUTPUT_FOLDER (made when missing). Each file is replaced\n"
    "only when complete. The same bytes on every run.\n"
    "Exit status: 0 done, 1 a file could not be written, 2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  korvane::cli::CommandLine line("assetgen", kUsage);
  // Any status but kRun ends the program here with that status, before a file is touched. The
  // operand is read only after this check.
  if (const int status = line.Parse(argc, argv, 1, 1); status != korvane::cli::kRun) return status;
  const std::filesystem::path root = line.Operands()[0];
  // The error_code overloads report trouble without throwing, which matters because this check
  // stands outside the try block below. A path that does not exist passes, since the folder may
  // still be made; an existing path that is not a folder, such as a regular file, stops the run.
  std::error_code ec;
  if (std::filesystem::exists(root, ec) && !std::filesystem::is_directory(root, ec)) {
    std::fprintf(stderr, "assetgen: cannot write into %s: it is not a folder\n",
                 korvane::cli::PrintableName(root.string()).c_str());
    return korvane::cli::kExitFaults;
  }
  const auto start = std::chrono::steady_clock::now();
  // Groups run in table order and the first failure ends the run: later groups are not started,
  // while files from earlier groups stay on disk.
  for (const Writer& writer : writers) {
    try {
      const auto groupStart = std::chrono::steady_clock::now();
      writer.write(root);
      // Printed only after the group returns, so a failed group has no timing line. The duration
      // is a floating-point count of milliseconds, rounded by the format: 1234.6 prints as 1235.
      std::printf("assetgen %s %.0f ms\n", writer.what,
                  std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - groupStart).count());
    } catch (const korvane::assetgen::WriteError& e) {
      // Handlers are tried in order, so this specific one must stay ahead of the general one
      // below.
      std::fprintf(stderr, "assetgen: cannot write %s\n", e.what());
      return 1;
    } catch (const std::exception& e) {
      // Other exceptions, such as running out of memory, may not say which file was being made, so
      // the group's name is printed with them.
      std::fprintf(stderr, "assetgen: %s: %s\n", writer.what, korvane::cli::Printable(e.what(), 400).c_str());
      return 1;
    }
  }
  // Without a period argument the duration counts seconds, so 1234.6 ms shows as 1.23 s.
  std::printf("assetgen: wrote the data files in %.2f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return 0;
}
