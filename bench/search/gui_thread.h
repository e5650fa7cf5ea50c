// search-bench --gui-thread: the positions searched by the older game's computer move in the GUI
// thread, with its table scene drawn between the root moves.
#pragma once

#include <string>
#include <vector>

namespace korvane::bench {

// Runs the positions (FEN) at levels 4 and 6 and prints one line per level; the exit status.
int RunGuiThreadSearch(const std::vector<std::string>& fens, char* program);

}  // namespace korvane::bench
