// asset-info FILE...: checks files with the program's own loaders without starting the game.
#include <iostream>

#include "tools/asset-info/asset_info.h"
#include "tools/cli/command_line.h"

namespace {

const char kUsage[] =
    "usage: asset-info FILE...\n"
    "Loads each file with the program's own loaders (pictures, .x models, MD2 figures, WAV and\n"
    "MIDI) on a device that draws nothing, and prints one line for each: \"NAME: texture WxH, L\n"
    "levels, FORMAT\", \"NAME: mesh ...\" and so on on standard output, \"NAME: error: TEXT\" on\n"
    "standard error.\n"
    "Exit status: 0 every file loaded, 1 any file could not be read or loaded, 2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  korvane::cli::CommandLine line("asset-info", kUsage);
  // Any status other than kRun is already the exit code and ends the program before a device is
  // made. Otherwise the operands are the file names, and the result of RunAssetInfo becomes the
  // exit code.
  if (const int status = line.Parse(argc, argv, 1, 100000); status != korvane::cli::kRun) return status;
  return korvane::tools::RunAssetInfo(line.Operands(), std::cout, std::cerr);
}
