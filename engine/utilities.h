// Small utilities of the 3D units: splitting strings, listing files, the local addresses.
#pragma once

#include <string>
#include <vector>

namespace korvane::engine {

using TStrArray = std::vector<std::string>;

// Splits `text` at `separator`, skipping empty pieces and cutting pieces to 255 characters.
// `parts` is resized to the pieces found, or left as passed when there is none. Returns the
// number of pieces.
int SplitString(const std::string& text, char separator, TStrArray& parts);

// Names (without folder) of the files matching `mask` ("folder/*.jpg"; '\\' is taken as '/',
// the folder and the pattern ignore case), leaving out folders and hidden files, in the order
// the file system lists them. `names` is replaced by the list, or left as passed when nothing
// matches. Returns the number of names.
int FindFiles(const std::string& mask, TStrArray& names);

// The machine's IPv4 addresses (interfaces that are up, loopback excluded) joined by CR LF;
// empty when there is none.
std::string GetLocalIPs();

}  // namespace korvane::engine
