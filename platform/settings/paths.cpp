/*
 * Finds the program's own folder and the user's data and configuration folders, and resolves file
 * names in them whatever their case. The program folder is worked out on first use unless
 * SetProgramDir came earlier; the user folders are worked out anew, and created if need be, on
 * each call.
 */
#include "platform/settings/paths.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace korvane::settings {

namespace {

std::string& programDirStore() {
  static std::string dir;
  return dir;
}

std::string executableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Without a readable link the current directory stands in.
  if (ec) return fs::current_path(ec).string();
  return exe.parent_path().string();
}

std::string envOr(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : std::string();
}

std::string userRoot(const char* xdgVar, const char* homeFallback) {
  // KORVANE_HOME is used as it is, for data and configuration alike. Otherwise a subfolder is
  // added: HOME=/home/u gives /home/u/.local/share/korvane for data.
  std::string root = envOr("KORVANE_HOME");
  if (root.empty()) {
    std::string xdg = envOr(xdgVar);
    if (!xdg.empty()) {
      root = xdg + "/korvane";
    } else {
      std::string home = envOr("HOME");
      if (home.empty()) home = "/tmp";
      root = home + "/" + homeFallback + "/korvane";
    }
  }
  std::error_code ec;
  fs::create_directories(root, ec);  // a failure shows later, when a file cannot be written
  return root;
}

bool equalNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

const std::string& ProgramDir() {
  std::string& dir = programDirStore();
  if (dir.empty()) dir = executableDir();
  return dir;
}

void SetProgramDir(const std::string& dir) {
  std::string trimmed = dir;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  // An empty dir makes the next ProgramDir look up the executable's folder again.
  programDirStore() = trimmed;
}

std::string UserDataDir() { return userRoot("XDG_DATA_HOME", ".local/share"); }
std::string UserConfigDir() { return userRoot("XDG_CONFIG_HOME", ".config"); }

std::string FindFileNoCase(const std::string& dir, const std::string& relative) {
  std::string rel = relative;
  std::replace(rel.begin(), rel.end(), '\\', '/');
  fs::path current = dir.empty() ? fs::path(".") : fs::path(dir);
  std::error_code ec;
  for (const fs::path& part : fs::path(rel)) {
    std::string name = part.string();
    // A leading slash is skipped, so "/a" is looked up under dir too.
    if (name.empty() || name == "/" || name == ".") continue;
    if (name == "..") return {};  // lookups stay inside the folder they were asked for
    fs::path exact = current / name;
    // An exact match wins; only without one is the folder searched, and the first entry that
    // matches is taken.
    if (fs::exists(exact, ec)) {
      current = exact;
      continue;
    }
    bool found = false;
    // If current is not a readable folder, ec is set, the loop does not run and the lookup ends
    // empty.
    for (fs::directory_iterator it(current, ec), end; !ec && it != end; it.increment(ec)) {
      if (equalNoCase(it->path().filename().string(), name)) {
        current = it->path();
        found = true;
        break;
      }
    }
    if (!found) return {};
  }
  return current.string();
}

std::string ProgramFile(const std::string& relative) {
  std::string found = FindFileNoCase(ProgramDir(), relative);
  if (!found.empty()) return found;
  // Nothing matched, so the caller gets the path as asked for, with forward slashes, to open or to
  // name in a message.
  std::string rel = relative;
  std::replace(rel.begin(), rel.end(), '\\', '/');
  return ProgramDir() + "/" + rel;
}

}  // namespace korvane::settings
