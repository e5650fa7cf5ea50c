#include "platform/vcl/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace korvane::vcl {

namespace {

// A folder of this user that nobody else may enter (what Qt insists on); a link is not taken.
bool IsPrivateDir(const std::string& dir) {
  struct stat st {};
  return !dir.empty() && ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700;
}

}  // namespace

void EnsureRuntimeDir() {
  const char* given = std::getenv("XDG_RUNTIME_DIR");
  if (given && IsPrivateDir(given)) return;
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/runtime-korvane-" +
                          std::to_string(::geteuid());
  if (::mkdir(dir.c_str(), 0700) != 0) {
    // Ours from an earlier start, perhaps with a looser mode; anyone else's is left alone.
    struct stat st {};
    if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
      ::chmod(dir.c_str(), 0700);
  }
  if (IsPrivateDir(dir)) ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

}  // namespace korvane::vcl
