/*
 * Checks the names of saved games, writes and reads whole files, and lists a folder's files by
 * extension. Typed names pass through GameNameFromTyped and CheckGameName, while names found on
 * disk meet the looser IsFolderFileName. WriteFileAtomic fills a temporary file through WriteAll
 * and renames it over the target only once everything has succeeded. Checks, reads and writes
 * report failure as false with a text; ListFolder instead leaves out what it cannot use.
 */
#include "app/save_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <random>

#include "app/saved_game.h"
#include "platform/settings/paths.h"
#include "platform/vcl/sysutils.h"

namespace korvane::app {

// Number of bytes after which WriteAll fails as if the disk were full; negative turns this off.
std::int64_t FailWriteAfterBytes = -1;

namespace {

std::string SystemError(int code) { return std::strerror(code); }

bool HasControlCharacter(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would count as below 0x20
    // without the cast.
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

bool EndsWithExtension(const std::string& name, const std::string& extension) {
  // The extension comes without its dot, so the tail is one longer: "sav" needs at least four
  // characters.
  const std::size_t tail = extension.size() + 1;
  if (name.size() < tail) return false;
  return name[name.size() - tail] == '.' && vcl::SameText(name.substr(name.size() - extension.size()), extension);
}

// Opens a file for reading without following a pipe into a wait; -1 with errno when it cannot.
int OpenForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

vcl::TDateTime LocalDateTime(std::time_t t) {
  std::tm local{};
  if (!::localtime_r(&t, &local)) return 0;
  // tm_year counts from 1900 and tm_mon from 0; a leap second can give 60, which is held at 59.
  return vcl::EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         vcl::EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), 0);
}

// A name for the temporary file: hidden, and never ending in ".sav".
std::string TemporaryName() {
  static std::mt19937 random{std::random_device{}()};
  static const char digits[] = "0123456789abcdef";
  std::string name = ".save-";
  for (int i = 0; i < 10; ++i) name += digits[random() % 16];
  return name + ".part";
}

// write may take fewer bytes than asked, so the loop goes on from the count done so far.
bool WriteAll(int fd, std::string_view bytes, std::string& error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t chunk = std::min<std::size_t>(bytes.size() - done, 1 << 20);
    if (FailWriteAfterBytes >= 0) {
      const auto limit = std::size_t(FailWriteAfterBytes);
      // With a limit of 10 and 25 bytes to write, the first chunk is cut to 10 and the next round
      // fails, leaving a partial file behind as a full disk would. Exactly 10 bytes still succeed.
      if (done >= limit) {
        error = SystemError(ENOSPC);
        return false;
      }
      chunk = std::min(chunk, limit - done);
    }
    const ssize_t n = ::write(fd, bytes.data() + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = SystemError(errno);
      return false;
    }
    done += std::size_t(n);
  }
  return true;
}

}  // namespace

std::string SaveFolder() { return settings::UserDataDir(); }

// Empty and all-blank names get their own message. The length limit counts bytes, not characters,
// so accented letters use up more of it.
bool CheckGameName(const std::string& name, std::string& message) {
  if (name.find_first_not_of(' ') == std::string::npos) {
    message = EnterNameText;
    return false;
  }
  if (name.size() > MaxGameNameBytes || name.find_first_of("/\\.") != std::string::npos ||
      HasControlCharacter(name) || !IsValidUtf8(name)) {
    message = ValidNameText;
    return false;
  }
  message.clear();
  return true;
}

bool GameNameFromTyped(const std::string& typed, std::string& name, std::string& message) {
  // Everything from the first dot on is dropped: "game.v2.sav" becomes "game". Without a dot, find
  // gives npos and the whole text stays.
  name = typed.substr(0, typed.find('.'));
  // Blanks around a name are not part of it: " game " is saved as "game.sav".
  const std::size_t first = name.find_first_not_of(' ');
  // Trimming comes after the cut, so "game .sav" also ends as "game"; blanks alone become an empty
  // name, which CheckGameName refuses.
  name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(' ') - first + 1);
  if (CheckGameName(name, message)) return true;
  name.clear();
  return false;
}

// Dots are allowed here, unlike in CheckGameName, because these names carry their extension.
bool IsFolderFileName(const std::string& fileName) {
  return !fileName.empty() && fileName.size() <= 255 && fileName != "." && fileName != ".." &&
         fileName.find_first_of("/\\") == std::string::npos && !HasControlCharacter(fileName) &&
         IsValidUtf8(fileName);
}

// The temporary file lies in the target's own folder because rename replaces a file in one step
// only within one file system.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string& error) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = folder + "/" + TemporaryName();
    // O_EXCL makes the open fail if the name is taken, so no existing file is overwritten; only
    // that failure is tried again with a new name.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = "the folder " + folder + " cannot be written: " + SystemError(errno);
    return false;
  }
  bool ok = WriteAll(fd, bytes, error);
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (ok && ::fsync(fd) != 0) {
    error = SystemError(errno);
    ok = false;
  }
  // The descriptor is closed in either case, but a close error is reported only if nothing failed
  // earlier, so the first reason is kept.
  if (::close(fd) != 0 && ok) {
    error = SystemError(errno);
    ok = false;
  }
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    error = SystemError(errno);
    ok = false;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened or synced is no failure: the new file is already in place under
  // its name.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  error.clear();
  return true;
}

// The caller's bytes are replaced only on success.
bool ReadWholeFile(const std::string& path, std::size_t maxSize, std::string& bytes, std::string& problem) {
  const int fd = OpenForReading(path);
  if (fd < 0) {
    problem = "the file cannot be opened (" + SystemError(errno) + ")";
    return false;
  }
  struct stat info {};
  bool ok = true;
  // Checking the open descriptor rather than the path ensures that the file examined is the one
  // read.
  if (::fstat(fd, &info) != 0) {
    problem = "the file cannot be read (" + SystemError(errno) + ")";
    ok = false;
  } else if (!S_ISREG(info.st_mode)) {
    problem = "it is not a regular file";
    ok = false;
  } else if (std::uint64_t(info.st_size) > maxSize) {
    problem = "the file is too large";
    ok = false;
  }
  std::string data;
  if (ok) {
    // The size has passed the limit by now, so memory stays within maxSize; bytes appended later
    // are not read.
    data.resize(std::size_t(info.st_size));
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        problem = "the file cannot be read (" + SystemError(errno) + ")";
        ok = false;
        break;
      }
      if (n == 0) break;  // it shrank meanwhile: the checks see the bytes there are
      done += std::size_t(n);
    }
    data.resize(done);
  }
  ::close(fd);
  if (ok) bytes = std::move(data);
  return ok;
}

// A folder that cannot be opened gives an empty list.
std::vector<TFileInfo> ListFolder(const std::string& folder, const std::string& extension, bool readComments) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (EndsWithExtension(name, extension) && IsFolderFileName(name)) names.push_back(name);
    }
    ::closedir(dir);
  }
  // CompareText ignores case, so names differing only in case are ordered by their bytes, which
  // keeps the order fixed: "Game" before "game".
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const int c = vcl::CompareText(a, b);
    return c != 0 ? c < 0 : a < b;
  });

  std::vector<TFileInfo> list;
  for (const std::string& name : names) {
    // The limit counts entries kept, not names seen, so skipped folders do not use it up.
    if (list.size() >= MaxListedFiles) break;
    const std::string path = folder + "/" + name;
    struct stat info {};
    // A folder or a pipe of that name is no saved game; stat opens nothing, so it never waits.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    TFileInfo entry;
    entry.Name = name;
    entry.Date = LocalDateTime(info.st_mtime);
    if (readComments) {
      const int fd = OpenForReading(path);
      if (fd >= 0) {
        struct stat opened {};
        // Checked again because the name may have come to mean something else since stat.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
          char head[SavedCommentSize];
          std::size_t got = 0;
          // A file shorter than the comment block ends the loop early, and the decoder gets just
          // the bytes read.
          while (got < sizeof head) {
            const ssize_t n = ::read(fd, head + got, sizeof head - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += std::size_t(n);
          }
          entry.Comment = DecodeSavedComment(std::string_view(head, got));
        }
        ::close(fd);
      }
    }
    // The file is listed even when its comment could not be read.
    list.push_back(std::move(entry));
  }
  return list;
}

std::string FileListLine(const TFileInfo& info) {
  return info.Name + " : " + vcl::DateToStr(info.Date) + "    " + info.Comment;
}

}  // namespace korvane::app
