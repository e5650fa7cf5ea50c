/*
 * Splits text, lists files and joins addresses for callers. Splitting and listing gather into a
 * local array and move it into the caller's only when it holds something, so the returned count,
 * not the array, tells whether anything was found.
 */
#include "engine/utilities.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/net/local_ips.h"
#include "platform/settings/paths.h"

namespace korvane::engine {

int SplitString(const std::string& text, char separator, TStrArray& parts) {
  constexpr std::size_t maxPiece = 255;
  TStrArray found;
  std::size_t start = 0;
  // With "a,,b" the pieces are "a" and "b"; after "b" start becomes 5, past the size of 4, which
  // ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    // The rest of an overlong piece is dropped, not carried over: 300 characters give one piece of
    // 255.
    if (end > start) found.push_back(text.substr(start, std::min(end - start, maxPiece)));
    start = end + 1;
  }
  const int count = static_cast<int>(found.size());
  if (count > 0) parts = std::move(found);
  return count;
}

int FindFiles(const std::string& mask, TStrArray& names) {
  std::string path = mask;
  std::replace(path.begin(), path.end(), '\\', '/');
  const std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
  if (folder.empty()) folder = "/";
  if (pattern == "*.*") pattern = "*";  // every name, with or without an extension
  const std::string existing = settings::FindFileNoCase(folder.front() == '/' ? "/" : ".", folder);
  if (existing.empty()) return 0;

  TStrArray found;
  if (DIR* dir = opendir(existing.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.empty() || name.front() == '.') continue;  // hidden, "." and ".."
      if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
      struct stat info {};
      // stat follows links, so a link to a folder is left out and a dangling one fails here.
      if (stat((existing + "/" + name).c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
      found.push_back(name);
    }
    closedir(dir);
  }
  if (found.empty()) return 0;
  names = std::move(found);
  return static_cast<int>(names.size());
}

std::string GetLocalIPs() {
  std::string joined;
  for (const std::string& address : net::LocalIPv4Addresses()) {
    if (!joined.empty()) joined += "\r\n";
    joined += address;
  }
  return joined;
}

}  // namespace korvane::engine
