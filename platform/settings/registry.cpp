#include "platform/settings/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/settings/paths.h"

namespace korvane::settings {

namespace {

std::string Lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = char(std::tolower((unsigned char)c));
  return out;
}

// "\Software\\Korvane\" -> "Software\Korvane"
std::string NormalizeKey(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '/') c = '\\';
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

struct Entry {
  std::string name, value;
};

// Values keep the order they were read or written in; `index` finds them by lower-case name,
// so that reading a file or setting a value costs the same however many values a key holds.
struct Section {
  std::string name;
  std::vector<Entry> entries;
  std::unordered_map<std::string, std::size_t> index;

  Entry* Find(const std::string& entryName) {
    auto it = index.find(Lower(entryName));
    return it == index.end() ? nullptr : &entries[it->second];
  }
  // The value of that name, added empty when missing.
  Entry& Get(const std::string& entryName) {
    auto [it, added] = index.emplace(Lower(entryName), entries.size());
    if (added) entries.push_back(Entry{entryName, {}});
    return entries[it->second];
  }
  bool Erase(const std::string& entryName) {
    auto it = index.find(Lower(entryName));
    if (it == index.end()) return false;
    entries.erase(entries.begin() + std::ptrdiff_t(it->second));
    index.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) index.emplace(Lower(entries[i].name), i);
    return true;
  }
};

// A change this process made to the store, kept until a save has put it into the file. When
// another program rewrote the file meanwhile, the changes are made again over what it wrote, so
// that neither program's values are lost.
struct Change {
  enum Kind { Set, Erase, EraseKey } kind;
  std::string section;  // EraseKey: the key, erased with every key below it
  std::string name, value;
  bool ifMissing = false;  // Set of a value as this process read it: only where the file lacks it
};

// A value as this process holds it apart from its own unsaved changes: what it read (the
// default it was given for a missing one) or saved last. A write that differs from it is a
// change, and so is every later one until the next save; a write as read before any change is
// none: the file keeps what another program saved or erased since.
struct Seen {
  std::string text;
  bool stored = true;  // false: missing when read or after this process erased it
  bool known = true;   // false: missing, and no default was read for it
};

// The file's identity and state as read: another program's save replaces it by a new file.
struct FileSignature {
  std::int64_t mtime = -1, size = -1, inode = -1;
  bool operator==(const FileSignature&) const = default;
};

// The parsed file, shared by every TRegistry of the process. Sections are found by their
// lower-case key path through `index`.
struct Store {
  std::vector<Section> sections;
  std::unordered_map<std::string, std::size_t> index;
  std::string path;
  bool loaded = false;
  FileSignature signature;
  std::vector<Change> pending;  // in the order they were made
  std::map<std::pair<std::string, std::string>, Seen> seen;  // by lower-case section and name
  bool damaged = false;     // lines were skipped while reading
  bool unreadable = false;  // the file is there but could not be read: never overwritten
  bool backedUp = false;    // the damaged original was kept
  bool reportedWrite = false;
  bool reportedLock = false;  // the lock file could not be opened: said once

  Section* Find(const std::string& name) {
    auto it = index.find(Lower(name));
    return it == index.end() ? nullptr : &sections[it->second];
  }
  Section& Get(const std::string& name) {
    auto [it, added] = index.emplace(Lower(name), sections.size());
    if (added) sections.push_back(Section{name, {}, {}});
    return sections[it->second];
  }
  void Clear() {
    sections.clear();
    index.clear();
  }
  // Drops the sections `gone` picks and renumbers the rest; true when any went.
  template <class Pred> bool EraseIf(Pred gone) {
    auto before = sections.size();
    sections.erase(std::remove_if(sections.begin(), sections.end(), gone), sections.end());
    if (sections.size() == before) return false;
    index.clear();
    for (std::size_t i = 0; i < sections.size(); ++i) index.emplace(Lower(sections[i].name), i);
    return true;
  }
};

std::mutex gMutex;
Store gStore;
std::string gFileOverride;
int gBatchDepth = 0;  // open TSettingsBatch objects: saves wait for the last one's end

// A quoted text: backslash, quote, line breaks and NUL as backslash escapes.
std::string Quote(const std::string& v) {
  std::string out = "\"";
  for (char c : v) {
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\0') out += "\\0";
    else out += c;
  }
  return out + "\"";
}

// The text of `v` from just after an opening quote up to the closing one, whose position goes
// to `end`; false when the quote is never closed.
bool Unquote(const std::string& v, std::size_t start, std::string& out, std::size_t& end) {
  out.clear();
  for (std::size_t i = start; i < v.size(); ++i) {
    char c = v[i];
    if (c == '"') {
      end = i;
      return true;
    }
    if (c == '\\' && i + 1 < v.size()) {
      char n = v[++i];
      out += n == 'n' ? '\n' : n == 'r' ? '\r' : n == '0' ? '\0' : n;
    } else {
      out += c;
    }
  }
  return false;
}

bool IsBlank(char c) { return std::isspace((unsigned char)c) != 0; }

// Values are written as they stand unless the line would not give them back.
std::string Escape(const std::string& v) {
  bool needs = v.find_first_of(std::string("\r\n\0", 3)) != std::string::npos ||
               (!v.empty() && (v.front() == '"' || IsBlank(v.front()) || IsBlank(v.back())));
  return needs ? Quote(v) : v;
}

std::string Unescape(const std::string& v) {
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return v;
  std::string out;
  for (std::size_t i = 1; i + 1 < v.size(); ++i) {
    char c = v[i];
    if (c == '\\' && i + 2 < v.size()) {
      char n = v[++i];
      out += n == 'n' ? '\n' : n == 'r' ? '\r' : n == '0' ? '\0' : n;
    } else {
      out += c;
    }
  }
  return out;
}

// Value names are written as they stand, as every name the program uses is, unless the line
// would read back otherwise: a name with '=', a line break or NUL, one that starts like a
// section, a comment or a quoted name, one with blanks at either end, and the empty name are
// written quoted like a value.
std::string EscapeName(const std::string& name) {
  bool needs = name.empty() || name.find_first_of(std::string("=\r\n\0", 4)) != std::string::npos ||
               std::string_view("[;#\"").find(name.front()) != std::string_view::npos ||
               IsBlank(name.front()) || IsBlank(name.back());
  return needs ? Quote(name) : name;
}

std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

bool Signature(const std::string& path, FileSignature& sig) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) { sig = FileSignature(); return false; }
  sig.mtime = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  sig.size = std::int64_t(st.st_size);
  sig.inode = std::int64_t(st.st_ino);
  return true;
}

// Larger than any settings file the program writes; such a file is not read into memory.
constexpr std::int64_t kMaxSettingsFile = 4 << 20;

void Load(Store& s) {
  s.Clear();
  s.damaged = false;
  s.backedUp = false;
  s.unreadable = false;
  s.loaded = true;
  if (!Signature(s.path, s.signature)) return;  // no file yet: defaults
  // Only a plain file is opened: a pipe or device there would block or never end.
  struct stat st{};
  const char* problem = nullptr;
  if (::stat(s.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) problem = "is not a plain file";
  else if (s.signature.size > kMaxSettingsFile) problem = "is too large";
  std::ifstream in;
  if (!problem) {
    in.open(s.path, std::ios::binary);
    if (!in) problem = "cannot be read";
  }
  if (problem) {
    s.unreadable = true;
    std::fprintf(stderr, "korvane: settings file %s %s; using defaults, and changes are kept for "
                 "this run only\n", s.path.c_str(), problem);
    return;
  }
  std::string line;
  Section* current = nullptr;
  int lineNo = 0, bad = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.find('\0') != std::string::npos) { ++bad; continue; }
    std::string t = Trim(line);
    if (lineNo == 1 && t.rfind("\xEF\xBB\xBF", 0) == 0) t = t.substr(3);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t.front() == '[') {
      // "[\]" and "[/]" name the root key (Save writes it as "[\]"); "[]" is damage.
      if (t.back() != ']' || t.size() < 3) { ++bad; current = nullptr; continue; }
      current = &s.Get(NormalizeKey(t.substr(1, t.size() - 2)));
      continue;
    }
    // A quoted name followed by '='; anything else is a plain name up to the first '='.
    std::string name;
    std::size_t eq = std::string::npos, close = 0;
    if (t.front() == '"' && Unquote(t, 1, name, close)) {
      std::size_t next = t.find_first_not_of(" \t", close + 1);
      if (next != std::string::npos && t[next] == '=') eq = next;
    }
    if (eq == std::string::npos) {
      eq = t.find('=');
      if (eq == std::string::npos || eq == 0) { ++bad; continue; }
      name = Trim(t.substr(0, eq));
    }
    if (!current) { ++bad; continue; }
    current->Get(name).value = Unescape(Trim(t.substr(eq + 1)));
  }
  if (bad > 0) {
    s.damaged = true;
    std::fprintf(stderr, "korvane: settings file %s is damaged: %d unreadable line(s) ignored\n",
                 s.path.c_str(), bad);
  }
}

bool AtOrBelow(const std::string& lowerSection, const std::string& lowerKey) {
  return lowerSection == lowerKey ||
         (lowerSection.size() > lowerKey.size() && lowerSection.compare(0, lowerKey.size(), lowerKey) == 0 &&
          lowerSection[lowerKey.size()] == '\\');
}

void Apply(Store& s, const Change& c) {
  switch (c.kind) {
    case Change::Set:
      if (c.ifMissing)
        if (Section* sec = s.Find(c.section); sec && sec->Find(c.name)) break;
      s.Get(c.section).Get(c.name).value = c.value;
      break;
    case Change::Erase:
      if (Section* sec = s.Find(c.section)) sec->Erase(c.name);
      break;
    case Change::EraseKey: {
      const std::string key = Lower(c.section);
      s.EraseIf([&](const Section& sec) { return AtOrBelow(Lower(sec.name), key); });
      break;
    }
  }
}

// Keeps a change made to the store for the next save; a later change of the same value (or of
// a key above it) replaces the earlier ones.
void Record(Store& s, Change c) {
  const std::string section = Lower(c.section), name = Lower(c.name);
  std::erase_if(s.pending, [&](const Change& old) {
    if (c.kind == Change::EraseKey) return AtOrBelow(Lower(old.section), section);
    return old.kind != Change::EraseKey && Lower(old.section) == section && Lower(old.name) == name;
  });
  s.pending.push_back(std::move(c));
}

// Reads the file again, with this process's unsaved changes made over it.
void Reload(Store& s) {
  Load(s);
  for (const Change& c : s.pending) Apply(s, c);
}

// Whether the file at `path`, found as `now`, differs from what the store holds. A file gone
// after this run could not save it does not take the values kept in memory with it.
bool Stale(const Store& s, const std::string& path, const FileSignature& now) {
  if (!s.loaded || s.path != path) return true;
  if (now == s.signature) return false;
  return !(now.mtime == -1 && s.reportedWrite);
}

// The store, read again when another program (or another run) changed the file.
Store& Current() {
  std::string path = gFileOverride.empty() ? UserConfigDir() + "/korvane.ini" : gFileOverride;
  FileSignature sig;
  Signature(path, sig);
  if (Stale(gStore, path, sig)) {
    if (gStore.path != path) {  // they were changes and reads of another file
      gStore.pending.clear();
      gStore.seen.clear();
    }
    gStore.path = path;
    Reload(gStore);
  }
  return gStore;
}

// Saving failed or is refused: the values stay in memory for this run; said once.
void KeepInMemory(Store& s, const char* why) {
  if (!s.reportedWrite)
    std::fprintf(stderr, "korvane: settings file %s %s; changes are kept for this run only\n",
                 s.path.c_str(), why);
  s.reportedWrite = true;
}

// Saves of all programs on one settings file take turns through a lock on a file beside it, held
// from reading the file again to renaming the new one over it. A holder that does not let go
// within a few seconds (a stopped program) is not waited for further: the save goes ahead.
class SaveLock {
 public:
  SaveLock(const std::string& path, bool& reported) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd_ < 0) {
      if (!reported)
        std::fprintf(stderr, "korvane: settings file lock %s cannot be opened (%s); saving without it\n",
                     path.c_str(), std::strerror(errno));
      reported = true;
      return;
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > giveUp) {
        std::fprintf(stderr, "korvane: settings file lock %s is not free; saving without it\n", path.c_str());
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ~SaveLock() {
    if (fd_ >= 0) ::close(fd_);  // lets go of the lock
  }
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

 private:
  int fd_ = -1;
};

// The whole text into a new file, flushed to the disk before it is renamed over the old one.
bool WriteNewFile(const std::string& name, const std::string& text) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n > 0) done += std::size_t(n);
    else ok = n < 0 && errno == EINTR;
  }
  ok = ok && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

// Temporary files of saves whose program died before the rename. Each carries its writer's
// process id; one whose process is gone is removed (a live writer's is left alone).
void RemoveStaleTemporaries(const std::string& path) {
  const std::filesystem::path file(path);
  const std::string prefix = file.filename().string() + ".";
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0)
      continue;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const pid_t writer = pid_t(std::stol(digits));
    if (writer <= 0 || writer == ::getpid() || ::kill(writer, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    std::filesystem::remove(it->path(), ignored);
  }
}

// Puts this process's pending changes into the file: under the lock the file is read again when
// another program saved it since, the changes are made over its content (so the other's sections
// and values this process did not change stay as that program left them), and the whole text
// goes to a temporary file of this process, renamed over the settings file. A program killed at
// any moment leaves the old file or the new one. Within a batch nothing is saved until its end.
void Save(Store& s) {
  if (gBatchDepth > 0 || s.pending.empty()) return;
  SaveLock lock(s.path + ".lock", s.reportedLock);
  FileSignature now;
  Signature(s.path, now);
  if (Stale(s, s.path, now)) Reload(s);
  if (s.unreadable) {
    KeepInMemory(s, "could not be read and is left as it is");
    return;
  }
  std::ostringstream out;
  out << "; Korvane settings\n";
  // Keys without values are written too, so that they still exist after the next read.
  for (const Section& sec : s.sections) {
    out << "\n[" << (sec.name.empty() ? "\\" : sec.name) << "]\n";
    for (const Entry& e : sec.entries) out << EscapeName(e.name) << "=" << Escape(e.value) << "\n";
  }
  std::error_code ec;
  if (s.damaged && !s.backedUp) {
    std::filesystem::copy_file(s.path, s.path + ".bak",
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {  // without its copy the damaged original is not replaced
      KeepInMemory(s, "is damaged and no copy of it can be kept");
      return;
    }
    s.backedUp = true;
  }
  const std::string tmp = s.path + "." + std::to_string(::getpid()) + ".tmp";
  bool ok = WriteNewFile(tmp, out.str());
  if (ok) {
    std::filesystem::rename(tmp, s.path, ec);
    ok = !ec;
  }
  if (!ok) {
    std::filesystem::remove(tmp, ec);
    KeepInMemory(s, "cannot be written");
    return;
  }
  s.damaged = false;
  for (const Change& c : s.pending) {
    if (c.kind == Change::Set) {
      s.seen[{Lower(c.section), Lower(c.name)}] = Seen{c.value};
    } else if (c.kind == Change::Erase) {
      s.seen[{Lower(c.section), Lower(c.name)}] = Seen{{}, false, false};
    } else if (c.kind == Change::EraseKey) {
      for (auto& [key, seen] : s.seen)
        if (AtOrBelow(key.first, Lower(c.section))) seen = Seen{{}, false, false};
    }
  }
  s.pending.clear();
  Signature(s.path, s.signature);
  RemoveStaleTemporaries(s.path);
}

bool ParseInt(const std::string& text, int& value) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  const char* first = t.data();
  const char* last = t.data() + t.size();
  int base = 10;
  bool neg = false;
  if (*first == '-' || *first == '+') { neg = *first == '-'; ++first; }
  if (first == last || *first == '-' || *first == '+') return false;  // one sign at most
  if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) { base = 16; first += 2; }
  else if (last - first > 1 && first[0] == '$') { base = 16; first += 1; }
  long long v = 0;
  auto res = std::from_chars(first, last, v, base);
  if (res.ec != std::errc() || res.ptr != last) return false;
  if (neg) v = -v;
  // Values are 32-bit signed: anything beyond, "4294967295" and "$FFFFFFFF" alike, is no number.
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = int(v);
  return true;
}

bool ParseFloat(const std::string& text, double& value) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  const char* first = t.data();
  if (*first == '+') ++first;
  if (first == t.data() + t.size() || *first == '+' || (*first == '-' && first != t.data())) return false;
  double v;
  auto res = std::from_chars(first, t.data() + t.size(), v);
  // "nan" and "inf" are no setting a program can use: they read as the default.
  if (res.ec != std::errc() || res.ptr != t.data() + t.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

std::string FloatText(double v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

const Entry* FindValue(Store& s, const std::string& section, const std::string& name) {
  Section* sec = s.Find(section);
  return sec ? sec->Find(name) : nullptr;
}

// The value as read; the first read of a value is what this process holds of it (`fallback`,
// the default, for a missing one).
const Entry* ReadValue(Store& s, const std::string& section, const std::string& name,
                       const std::string& fallback) {
  const Entry* e = FindValue(s, section, name);
  s.seen.try_emplace({Lower(section), Lower(name)}, e ? Seen{e->value} : Seen{fallback, false});
  return e;
}

// What this process holds of a value it is about to write or erase: what it read or saved, else
// the store's value now.
const Seen& SeenBefore(Store& s, const std::string& section, const std::string& name) {
  const Entry* e = FindValue(s, section, name);
  return s.seen.try_emplace({Lower(section), Lower(name)}, e ? Seen{e->value} : Seen{{}, false, false})
      .first->second;
}

// Whether this process changed the value since it read or last saved it: an unsaved write or
// erasure of it, or of a key above it. A default written where the file lacks the value is none.
bool ChangedSinceSeen(const Store& s, const std::string& section, const std::string& name) {
  const std::string lowerSection = Lower(section), lowerName = Lower(name);
  return std::any_of(s.pending.begin(), s.pending.end(), [&](const Change& c) {
    if (c.kind == Change::EraseKey) return AtOrBelow(lowerSection, Lower(c.section));
    return !c.ifMissing && Lower(c.section) == lowerSection && Lower(c.name) == lowerName;
  });
}

// Drops a default this process wrote where the file lacked the value (the value is erased
// again): the store shows the file's value again.
void Unchange(Store& s, const std::string& section, const std::string& name) {
  const std::string lowerSection = Lower(section), lowerName = Lower(name);
  const auto gone = std::erase_if(s.pending, [&](const Change& c) {
    return c.kind != Change::EraseKey && Lower(c.section) == lowerSection && Lower(c.name) == lowerName;
  });
  if (gone > 0) Reload(s);
}

void SetValue(Store& s, const std::string& section, const std::string& name, const std::string& value) {
  const Seen& seen = SeenBefore(s, section, name);
  if (!ChangedSinceSeen(s, section, name) && seen.known && seen.text == value) {
    // Written as read: no change, the file keeps what another program saved or erased since.
    // Only the default given for a value missing when read is written, where the file lacks
    // it (a first start writes every default).
    if (seen.stored || FindValue(s, section, name)) return;
    Change change{Change::Set, section, name, value, true};
    Apply(s, change);
    Record(s, std::move(change));
    Save(s);
    return;
  }
  // A change (also one back to what was read, after another): saved over what the file holds
  // then, even where that is the same, so that a later change back is one too.
  Change change{Change::Set, section, name, value};
  Apply(s, change);
  Record(s, std::move(change));
  Save(s);
}

// Erases one value; false when none was erased. Erasing one that was missing when read, and
// not written since, is no change: what another program saved since stays.
bool EraseValue(Store& s, const std::string& section, const std::string& name) {
  if (!SeenBefore(s, section, name).stored && !ChangedSinceSeen(s, section, name)) {
    const bool had = FindValue(s, section, name) != nullptr;
    Unchange(s, section, name);
    return had && !FindValue(s, section, name);
  }
  if (!FindValue(s, section, name)) return false;
  Change change{Change::Erase, section, name, {}};
  Apply(s, change);
  Record(s, std::move(change));
  Save(s);
  return true;
}

bool HasKeyOrBelow(Store& s, const std::string& key) {
  if (s.Find(key)) return true;
  std::string l = Lower(key);
  for (const Section& sec : s.sections)
    if (AtOrBelow(Lower(sec.name), l)) return true;
  return false;
}

}  // namespace

std::string SettingsFileName() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gFileOverride.empty() ? UserConfigDir() + "/korvane.ini" : gFileOverride;
}

void SetSettingsFileName(const std::string& fileName) {
  std::lock_guard<std::mutex> lock(gMutex);
  gFileOverride = fileName;
  gStore = Store();
}

void ResetSettingsCache() {
  std::lock_guard<std::mutex> lock(gMutex);
  gStore = Store();
}

TSettingsBatch::TSettingsBatch() {
  std::lock_guard<std::mutex> lock(gMutex);
  ++gBatchDepth;
}

TSettingsBatch::~TSettingsBatch() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (--gBatchDepth == 0 && gStore.loaded && !gStore.pending.empty()) Save(gStore);
}

// ---- TRegistry

TRegistry::TRegistry() = default;

std::string TRegistry::Resolve(const std::string& key) const {
  if (!key.empty() && (key[0] == '\\' || key[0] == '/')) return NormalizeKey(key);
  if (path_.empty()) return NormalizeKey(key);
  return NormalizeKey(path_ + "\\" + key);
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  if (root_ != HKEY_CURRENT_USER) return false;  // machine keys read as missing
  std::string p = Resolve(key);
  std::lock_guard<std::mutex> lock(gMutex);
  Store& s = Current();
  if (!canCreate && !p.empty() && !HasKeyOrBelow(s, p)) return false;
  path_ = p;
  open_ = true;
  readOnly_ = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  if (!OpenKey(key, false)) return false;
  readOnly_ = true;
  return true;
}

void TRegistry::CloseKey() {
  path_.clear();
  open_ = false;
}

bool TRegistry::KeyExists(const std::string& key) const {
  if (root_ != HKEY_CURRENT_USER) return false;
  std::lock_guard<std::mutex> lock(gMutex);
  return HasKeyOrBelow(Current(), Resolve(key));
}

bool TRegistry::DeleteKey(const std::string& key) {
  if (root_ != HKEY_CURRENT_USER) return false;
  const std::string p = Resolve(key);
  std::lock_guard<std::mutex> lock(gMutex);
  Store& s = Current();
  if (!HasKeyOrBelow(s, p)) return false;
  Change change{Change::EraseKey, p, {}, {}};
  Apply(s, change);
  Record(s, std::move(change));
  Save(s);
  return true;
}

bool TRegistry::ValueExists(const std::string& name) const {
  if (!open_ || root_ != HKEY_CURRENT_USER) return false;
  std::lock_guard<std::mutex> lock(gMutex);
  return FindValue(Current(), path_, name) != nullptr;
}

bool TRegistry::DeleteValue(const std::string& name) {
  if (!open_ || root_ != HKEY_CURRENT_USER || readOnly_) return false;
  std::lock_guard<std::mutex> lock(gMutex);
  return EraseValue(Current(), path_, name);
}

std::vector<std::string> TRegistry::GetValueNames() const {
  std::vector<std::string> out;
  if (!open_ || root_ != HKEY_CURRENT_USER) return out;
  std::lock_guard<std::mutex> lock(gMutex);
  if (Section* sec = Current().Find(path_))
    for (const Entry& e : sec->entries) out.push_back(e.name);
  return out;
}

std::vector<std::string> TRegistry::GetKeyNames() const {
  std::vector<std::string> out;
  if (!open_ || root_ != HKEY_CURRENT_USER) return out;
  std::lock_guard<std::mutex> lock(gMutex);
  std::string prefix = Lower(path_.empty() ? path_ : path_ + "\\");
  std::unordered_set<std::string> seen;
  for (const Section& sec : Current().sections) {
    std::string n = Lower(sec.name);
    if (n.size() <= prefix.size() || n.compare(0, prefix.size(), prefix) != 0) continue;
    std::string rest = sec.name.substr(prefix.size());
    rest = rest.substr(0, rest.find('\\'));
    if (seen.insert(Lower(rest)).second) out.push_back(rest);
  }

  return out;
}

std::string TRegistry::ReadString(const std::string& name) const {
  if (!open_ || root_ != HKEY_CURRENT_USER) return {};
  std::lock_guard<std::mutex> lock(gMutex);
  const Entry* e = ReadValue(Current(), path_, name, "");
  return e ? e->value : std::string();
}

std::string TRegistry::ExistingValue(const std::string& name) const {
  std::lock_guard<std::mutex> lock(gMutex);
  const Entry* e = open_ && root_ == HKEY_CURRENT_USER ? ReadValue(Current(), path_, name, "") : nullptr;
  if (!e) throw ERegistryException("Registry value \"" + name + "\" does not exist");
  return e->value;
}

int TRegistry::ReadInteger(const std::string& name) const {
  std::string text = ExistingValue(name);
  int v;
  if (!ParseInt(text, v)) throw ERegistryException("Invalid data type for \"" + name + "\"");
  return v;
}

bool TRegistry::ReadBool(const std::string& name) const {
  std::string text = ReadString(name);
  std::string l = Lower(Trim(text));
  if (l == "true" || l == "yes") return true;
  if (l == "false" || l == "no") return false;
  return ReadInteger(name) != 0;
}

double TRegistry::ReadFloat(const std::string& name) const {
  std::string text = ExistingValue(name);
  double v;
  if (!ParseFloat(text, v)) throw ERegistryException("Invalid data type for \"" + name + "\"");
  return v;
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  if (!open_ || root_ != HKEY_CURRENT_USER || readOnly_)
    throw ERegistryException("Failed to set data for \"" + name + "\"");
  std::lock_guard<std::mutex> lock(gMutex);
  SetValue(Current(), path_, name, value);
}

void TRegistry::WriteInteger(const std::string& name, int value) { WriteString(name, std::to_string(value)); }
void TRegistry::WriteBool(const std::string& name, bool value) { WriteString(name, value ? "1" : "0"); }
void TRegistry::WriteFloat(const std::string& name, double value) { WriteString(name, FloatText(value)); }

// ---- TRegIniFile

TRegIniFile::TRegIniFile(const std::string& FileName) : fileName_(FileName) {
  OpenKey(FileName, true);
}

std::string TRegIniFile::SectionPath(const std::string& Section) const {
  std::string s = NormalizeKey(Section);
  if (s.empty()) return path_;
  return path_.empty() ? s : path_ + "\\" + s;
}

// The stored text, or nothing for a missing value; `fallback` is the default in written form.
std::optional<std::string> TRegIniFile::ReadText(const std::string& Section, const std::string& Ident,
                                                 const std::string& fallback) const {
  if (!open_ || root_ != HKEY_CURRENT_USER) return std::nullopt;
  std::lock_guard<std::mutex> lock(gMutex);
  const Entry* e = ReadValue(Current(), SectionPath(Section), Ident, fallback);
  return e ? std::optional<std::string>(e->value) : std::nullopt;
}

std::string TRegIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) const {
  return ReadText(Section, Ident, Default).value_or(Default);
}

int TRegIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) const {
  const auto text = ReadText(Section, Ident, std::to_string(Default));
  int v;
  return text && ParseInt(*text, v) ? v : Default;
}

bool TRegIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const {
  const auto text = ReadText(Section, Ident, Default ? "1" : "0");
  if (!text) return Default;
  std::string l = Lower(Trim(*text));
  if (l == "true" || l == "yes") return true;
  if (l == "false" || l == "no") return false;
  int v;
  return ParseInt(l, v) ? v != 0 : Default;
}

double TRegIniFile::ReadFloat(const std::string& Section, const std::string& Ident, double Default) const {
  const auto text = ReadText(Section, Ident, FloatText(Default));
  double v;
  return text && ParseFloat(*text, v) ? v : Default;
}

void TRegIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  if (!open_ || root_ != HKEY_CURRENT_USER) return;  // machine keys cannot be written
  std::lock_guard<std::mutex> lock(gMutex);
  SetValue(Current(), SectionPath(Section), Ident, Value);
}

void TRegIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
  WriteString(Section, Ident, std::to_string(Value));
}
void TRegIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}
void TRegIniFile::WriteFloat(const std::string& Section, const std::string& Ident, double Value) {
  WriteString(Section, Ident, FloatText(Value));
}

bool TRegIniFile::ValueExists(const std::string& Section, const std::string& Ident) const {
  if (!open_ || root_ != HKEY_CURRENT_USER) return false;
  std::lock_guard<std::mutex> lock(gMutex);
  return FindValue(Current(), SectionPath(Section), Ident) != nullptr;
}

bool TRegIniFile::SectionExists(const std::string& Section) const {
  if (!open_ || root_ != HKEY_CURRENT_USER) return false;
  std::lock_guard<std::mutex> lock(gMutex);
  return HasKeyOrBelow(Current(), SectionPath(Section));
}

std::vector<std::string> TRegIniFile::ReadSection(const std::string& Section) const {
  std::vector<std::string> out;
  if (!open_ || root_ != HKEY_CURRENT_USER) return out;
  std::lock_guard<std::mutex> lock(gMutex);
  if (auto* sec = Current().Find(SectionPath(Section)))
    for (const Entry& e : sec->entries) out.push_back(e.name);
  return out;
}

void TRegIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  if (!open_ || root_ != HKEY_CURRENT_USER) return;
  std::lock_guard<std::mutex> lock(gMutex);
  EraseValue(Current(), SectionPath(Section), Ident);
}

void TRegIniFile::EraseSection(const std::string& Section) { TRegistry::DeleteKey(SectionPath(Section).empty() ? "" : "\\" + SectionPath(Section)); }

}  // namespace korvane::settings
