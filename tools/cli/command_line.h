// The rules every program of the build follows on its command line, kept in one place:
// - `--help` (or -h) anywhere prints the usage on standard output and exits 0, before anything
//   else starts (no display, no files);
// - an unknown option or a bad value prints one line on standard error and exits 2, writing
//   nothing;
// - input files must be plain files ("is a folder" says so); names and text from outside are
//   printed with control characters escaped;
// - an output file is written beside its place under a temporary name and renamed over it only
//   when complete: a failed run leaves what was there, and removes its temporary file also when a
//   signal ends it;
// - a program that opens windows checks for a display first and says when there is none.
// Exit statuses: 0 success, 1 the input was read but held errors or mismatches (or could not be
// loaded, where the tool's usage says so), 2 bad arguments or input that cannot be read (or the
// tool could not run at all).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::cli {

constexpr int kExitOk = 0, kExitFaults = 1, kExitUsage = 2;
// CommandLine::Parse's answer when the tool should go on and run.
constexpr int kRun = -1;

// A whole decimal number from min to max, nothing before or after it ("3x", " 3", "+3" are not).
inline bool ParseNumber(std::string_view text, long min, long max, long& value) {
  long v = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  if (first == last || *first == '+') return false;
  auto [ptr, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || ptr != last || v < min || v > max) return false;
  value = v;
  return true;
}

// Outside text for a terminal: valid UTF-8 stays, control characters and stray bytes become
// \xNN, and text beyond `limit` bytes is cut with "...".
inline std::string Printable(std::string_view text, std::size_t limit = 80) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size() && out.size() < limit) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3
                       : (c & 0xF8) == 0xF0 ? 4 : 0;
    if ((c >= 0x80 && c < 0xC2) || c > 0xF4) length = 0;  // continuation, overlong or beyond Unicode
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k)
      valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    // Control characters, including the C1 ones (U+0080 to U+009F) some terminals obey.
    if (valid && length == 1 && (c < 0x20 || c == 0x7F)) valid = false;
    if (valid && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) valid = false;

    if (valid) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
      ++i;
    }
  }
  if (i < text.size()) out += "...";
  return out;
}

// A file name as messages show it: escaped, and long enough for any real path.
inline std::string PrintableName(std::string_view name) { return Printable(name, 400); }

// True when the word asks for the usage text.
inline bool IsHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

// ---- Input files

// Why `path` cannot be read as an input file ("is a folder", "No such file or directory" ...),
// or "" when it is a plain file. A pipe or device is refused: it may never end.
inline std::string InputProblem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "is a folder";
  if (!S_ISREG(st.st_mode)) return "is not a plain file";
  return {};
}

// Opens `path` for reading when it is a plain file; else false with the reason in `error`.
inline bool OpenInput(const std::string& path, std::ifstream& in, std::string& error) {
  error = InputProblem(path);
  if (!error.empty()) return false;
  in.open(path, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

// The whole of a plain file; false with the reason in `error`.
inline bool ReadInput(const std::string& path, std::string& bytes, std::string& error) {
  std::ifstream in;
  if (!OpenInput(path, in, error)) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = std::strerror(errno ? errno : EIO);
    return false;
  }
  return true;
}

// ---- The command line

// A tool's command line read against the options it knows. The words that are no option are the
// operands. "--" ends the options, so that a file name may begin with "-"; a lone "-" is an
// operand.
class CommandLine {
 public:
  // `usage`: the whole usage text; its first line is "usage: TOOL ...".
  CommandLine(const char* tool, const char* usage) : tool_(tool), usage_(usage) {}

  // An option without a value.
  CommandLine& Flag(const char* name, bool& on) {
    options_.push_back({name, Kind::Flag, &on, nullptr, nullptr, 0, 0});
    return *this;
  }
  // An option with a text value, "--name VALUE" or "--name=VALUE"; `given` (when not null) is
  // set when it was on the line.
  CommandLine& Text(const char* name, std::string& value, bool* given = nullptr) {
    options_.push_back({name, Kind::Text, given, &value, nullptr, 0, 0});
    return *this;
  }
  // An option with a whole number from min to max.
  CommandLine& Number(const char* name, long min, long max, long& value) {
    options_.push_back({name, Kind::Number, nullptr, nullptr, &value, min, max});
    return *this;
  }

  // Reads the words after the program name, expecting `fewest` to `most` operands. Returns kRun
  // when the tool should run, else the status to exit with: 0 after printing the usage for
  // --help, 2 after one line on standard error for a bad word.
  int Parse(int argc, char** argv, std::size_t fewest, std::size_t most) {
    for (int i = 1; i < argc; ++i)
      if (IsHelp(argv[i])) {
        std::fputs(usage_, stdout);
        return kExitOk;
      } else if (std::strcmp(argv[i], "--") == 0) {
        break;
      }
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
      const std::string_view word = argv[i];
      if (optionsEnded || word.size() < 2 || word[0] != '-') {
        operands_.emplace_back(word);
        continue;
      }
      if (word == "--") {
        optionsEnded = true;
        continue;
      }
      const std::size_t equals = word.find('=');
      const std::string_view name = word.substr(0, equals);
      const Option* option = nullptr;
      for (const Option& o : options_)
        if (name == o.name) option = &o;
      if (!option) return Fail("unknown option \"" + Printable(word) + "\"");
      if (option->kind == Kind::Flag) {
        if (equals != std::string_view::npos)
          return Fail(std::string(option->name) + " takes no value");
        *option->on = true;
        continue;
      }
      std::string_view value;
      if (equals != std::string_view::npos) {
        value = word.substr(equals + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        return Fail(std::string(option->name) + " needs a value");
      }
      if (option->kind == Kind::Text) {
        *option->text = std::string(value);
        if (option->on) *option->on = true;
      } else if (!ParseNumber(value, option->min, option->max, *option->number)) {
        return Fail(std::string(option->name) + " must be a whole number from " +
                    std::to_string(option->min) + " to " + std::to_string(option->max) +
                    ", not \"" + Printable(value) + "\"");
      }
    }
    if (operands_.size() < fewest) {
      const std::string_view usage = usage_;
      return Fail(argc == 1 ? std::string(usage.substr(0, usage.find('\n')))
                            : "too few arguments");
    }
    if (operands_.size() > most) return Fail("too many arguments");
    return kRun;
  }

  const std::vector<std::string>& Operands() const { return operands_; }

  // One line "TOOL: PROBLEM (see TOOL --help)" on standard error; returns 2.
  int Fail(const std::string& problem) const {
    std::fprintf(stderr, "%s: %s (see %s --help)\n", tool_, problem.c_str(), tool_);
    return kExitUsage;
  }

 private:
  enum class Kind { Flag, Text, Number };
  struct Option {
    const char* name;
    Kind kind;
    bool* on;  // a flag's value, a text's "given"
    std::string* text;
    long* number;
    long min, max;
  };
  const char* tool_;
  const char* usage_;
  std::vector<Option> options_;
  std::vector<std::string> operands_;
};

// ---- Output files

// The temporary file being written, for the signal handler (fixed storage: a handler may only
// use async-signal-safe calls).
inline char gPendingOutput[4096];

inline void RemovePendingOutput(int sig) {
  if (gPendingOutput[0]) ::unlink(gPendingOutput);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// A file that replaces `path` only when complete. The bytes go to a temporary file beside it
// (".NAME.XXXXXX"), which Commit renames over `path`; the destructor removes the temporary file
// of a run that did not commit, and so does a signal that ends the run from outside. What was at
// `path` before is never deleted. One output file at a time.
class OutputFile {
 public:
  explicit OutputFile(std::string path) : path_(std::move(path)) {
    struct stat st {};
    if (path_.empty()) {
      error_ = "no file name";
      return;
    }
    if (::stat(path_.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        error_ = "is a folder";
        return;
      }
      if (!S_ISREG(st.st_mode)) {
        error_ = "is not a plain file";
        return;
      }
      mode_ = st.st_mode & 07777;
    } else {
      mode_ = 0666 & ~CurrentUmask();
    }
    const std::size_t slash = path_.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    const std::string temp = folder + "." + name + ".XXXXXX";
    if (temp.size() >= sizeof gPendingOutput) {
      error_ = "the name is too long";
      return;
    }
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ}) {
      struct sigaction old {};
      if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
      std::signal(sig, RemovePendingOutput);
    }
    std::memcpy(gPendingOutput, temp.c_str(), temp.size() + 1);
    fd_ = ::mkstemp(gPendingOutput);
    if (fd_ < 0) {
      error_ = std::strerror(errno);
      gPendingOutput[0] = 0;
      return;
    }
    temp_ = gPendingOutput;
  }
  ~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
    gPendingOutput[0] = 0;
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False when no temporary file could be made; Error() says why.
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  // The temporary file, for writers that open a file by name (they truncate it).
  const std::string& TemporaryPath() const { return temp_; }

  bool Write(std::string_view bytes) {
    if (!Ok()) return false;
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Failed(std::strerror(n < 0 ? errno : ENOSPC));
      bytes.remove_prefix(std::size_t(n));
    }
    return true;
  }

  // Puts the complete file in place of `path`.
  bool Commit() {
    if (!Ok()) return false;
    const int fd = fd_;
    fd_ = -1;
    if (::fchmod(fd, mode_) != 0 || ::close(fd) != 0) return Failed(std::strerror(errno));
    if (::rename(temp_.c_str(), path_.c_str()) != 0) return Failed(std::strerror(errno));
    temp_.clear();
    gPendingOutput[0] = 0;
    return true;
  }

 private:
  // The process's file mode mask, read without changing it (umask() would, for every thread).
  static mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
      if (word == "Umask:" && status >> word) return mode_t(std::strtoul(word.c_str(), nullptr, 8));
    return 022;
  }

  bool Failed(const char* why) {
    if (error_.empty()) error_ = why;
    return false;
  }

  std::string path_, temp_, error_;
  int fd_ = -1;
  mode_t mode_ = 0644;
};

// Writes `bytes` as the file `path` through an OutputFile; false with the reason in `error`.
inline bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error) {
  OutputFile out(path);
  if (out.Write(bytes) && out.Commit()) return true;
  error = out.Error();
  return false;
}

// ---- The display

// Why the programs that open windows cannot start here ("" when they can): Qt's X platform
// aborts the process when it finds no display, so they ask first. A platform other than X chosen
// in QT_QPA_PLATFORM (offscreen, for one) needs no display.
inline std::string DisplayProblem() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0) return {};
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return "a display is needed to run, and DISPLAY is not set";
  xcb_connection_t* connection = xcb_connect(display, nullptr);
  const bool reached = !xcb_connection_has_error(connection);
  xcb_disconnect(connection);
  if (reached) return {};
  return "a display is needed to run, and the X display \"" + Printable(display) +
         "\" cannot be reached";
}

// Prints the display problem as one line and returns 1, or returns kRun when there is a display.
inline int NeedDisplay(const char* tool) {
  const std::string problem = DisplayProblem();
  if (problem.empty()) return kRun;
  std::fprintf(stderr, "%s: %s\n", tool, problem.c_str());
  return kExitFaults;
}

}  // namespace korvane::cli
