// A file that cannot be removed while the guard lives, for the tests of a delete that fails:
// its folder made read-only, and, where that does not stop this process (root), the file made
// immutable. Both are undone at the guard's end, so the test's folder can be removed.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace korvane::test {

class UndeletableFile {
 public:
  explicit UndeletableFile(const std::filesystem::path& file) : file_(file), folder_(file.parent_path()) {
    struct stat st {};
    if (::stat(folder_.c_str(), &st) != 0) return;
    folderMode_ = st.st_mode & 07777;
    ::chmod(folder_.c_str(), folderMode_ & ~mode_t(0222));
    // A process that may write to a read-only folder is told by the try.
    const std::string probe = (folder_ / ".undeletable-probe").string();
    const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
      holds_ = true;
      return;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    immutable_ = SetImmutable(true);
    holds_ = immutable_;
  }
  ~UndeletableFile() {
    if (immutable_) SetImmutable(false);
    if (folderMode_) ::chmod(folder_.c_str(), folderMode_);
  }
  UndeletableFile(const UndeletableFile&) = delete;
  UndeletableFile& operator=(const UndeletableFile&) = delete;

  // False where this process can make neither hold (no right to set the flag): skip then.
  bool Holds() const { return holds_; }

 private:
  bool SetImmutable(bool on) {
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }

  std::filesystem::path file_, folder_;
  mode_t folderMode_ = 0;
  bool immutable_ = false;
  bool holds_ = false;
};

}  // namespace korvane::test
