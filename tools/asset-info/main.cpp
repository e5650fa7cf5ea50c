// asset-info FILE...: checks files with the program's own loaders without starting the game.
#include <iostream>

#include "tools/asset-info/asset_info.h"

int main(int argc, char** argv) {
  return korvane::tools::RunAssetInfo(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
