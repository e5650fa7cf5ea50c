// PGN: the game list.
#include "chess/pgn_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "chess/pgn_read.h"
#include "platform/vcl/forms.h"

namespace korvane::chess {

namespace {

constexpr char kGameTag[] = "[Event ";
constexpr size_t kGameTagLength = sizeof(kGameTag) - 1;  // 7
// A header is read from the first bytes of a game only; more are read when its tags go on.
constexpr int64_t kHeaderProbe = 4096;

// Shows the hourglass while busy and puts back the cursor that was there before.
class HourGlass {
 public:
  HourGlass() {
    if (vcl::Screen) {
      saved_ = vcl::Screen->Cursor();
      vcl::Screen->SetCursor(vcl::crHourGlass);
    }
  }
  ~HourGlass() { Restore(); }
  // Puts the cursor back before the end of the scope.
  void Restore() {
    if (vcl::Screen && active_) vcl::Screen->SetCursor(saved_);
    active_ = false;
  }
  HourGlass(const HourGlass&) = delete;
  HourGlass& operator=(const HourGlass&) = delete;

 private:
  vcl::TCursor saved_ = vcl::crDefault;
  bool active_ = true;
};

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string TrimText(const char* text, size_t length) {
  size_t begin = 0, end = length;
  while (begin < end && IsBlankOrControl(text[begin])) ++begin;
  while (end > begin && IsBlankOrControl(text[end - 1])) --end;
  return std::string(text + begin, end - begin);
}

// Lines split at LF, CR LF and CR.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.emplace_back(text, start, i - start);
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text, start, std::string::npos);
  return lines;
}

// A line of the tag section: its first character after blanks is "["; an empty line, or one of
// movetext, ends the section.
bool IsTagLine(const std::string& line) {
  for (char c : line)
    if (!IsBlankOrControl(c)) return c == '[';
  return false;
}

// Rows carry their entry number in the object slot.
vcl::TObject* EntryObject(int32_t entry) {
  return reinterpret_cast<vcl::TObject*>(static_cast<intptr_t>(entry));
}

bool FileExists(const std::string& fileName) {
  struct stat st {};
  return ::stat(fileName.c_str(), &st) == 0;
}

// Finds the starts of the games of a PGN file fed to it block by block: "[Event " at the start
// of a line (the first game's anywhere); a move number after a game ended by its result token
// ("1-0", "0-1", "1/2-1/2", "*"), a game without tags of its own; and, before any game, a move
// number at the start of a line, a first game without tags. Comments, escaped lines and tag
// values are passed over, so a result inside them ends nothing.
class GameStartFinder {
 public:
  explicit GameStartFinder(std::function<void(int64_t)> onStart) : onStart_(std::move(onStart)) {}

  void Feed(const char* data, size_t length, int64_t base) {
    for (size_t i = 0; i < length; ++i) Byte(data[i], base + int64_t(i));
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  void Start(int64_t at) {
    if (at == current_) return;
    current_ = at;
    ended_ = false;
    onStart_(at);
  }

  // A token of movetext is complete: a result ends the game it stands in.
  void EndToken() {
    if (current_ >= 0 && (token_ == "1-0" || token_ == "0-1" || token_ == "1/2-1/2" || token_ == "*")) ended_ = true;
    token_.clear();
  }

  void Byte(char c, int64_t at) {
    // "[Event " starting a line begins a game wherever it stands, as it always has.
    if (eventMatched_ > 0) {
      if (c == kGameTag[eventMatched_]) {
        if (++eventMatched_ == int(kGameTagLength)) {
          eventMatched_ = 0;
          Start(eventAt_);
          inComment_ = inLineComment_ = inString_ = escaped_ = false;
          inTag_ = true;
          token_.clear();
        }
      } else {
        eventMatched_ = 0;
      }
    }
    if (c == '[' && (lineStart_ || current_ < 0)) {
      eventAt_ = at;
      eventMatched_ = 1;
    }

    if (inLineComment_) {
      inLineComment_ = c != '\n' && c != '\r';
    } else if (inComment_) {
      inComment_ = c != '}';
    } else if (inTag_) {
      if (inString_) {
        if (escaped_) escaped_ = false;
        else if (c == '\\') escaped_ = true;
        else if (c == '"') inString_ = false;
      } else if (c == '"') {
        inString_ = true;
      } else if (c == ']') {
        inTag_ = false;
      }
    } else if (IsBlank(c) || c == '{' || c == ';' || c == '[' || c == '(' || c == ')') {
      EndToken();
      if (c == '{') inComment_ = true;
      else if (c == ';') inLineComment_ = true;
      else if (c == '[') {
        // A tag after a result belongs to the game before, with the moves that follow it.
        inTag_ = true;
        ended_ = false;
      }
    } else if (c == '%' && lineStart_) {
      EndToken();
      inLineComment_ = true;
    } else {
      if (token_.empty()) {
        tokenAt_ = at;
        tokenAtLineStart_ = lineStart_;
      }
      if (token_.size() < 8) token_ += c;
      // A move number after a result begins a game without tags; before any game, one that
      // opens a line does (text in front of the games is no game).
      if (c == '.' && token_.size() >= 2 && std::all_of(token_.begin(), token_.end() - 1, IsDigit) &&
          (ended_ || (current_ < 0 && tokenAtLineStart_)))
        Start(tokenAt_);
    }
    lineStart_ = c == '\n' || c == '\r';
  }

  std::function<void(int64_t)> onStart_;
  int64_t current_ = -1;  // where the game being read started, -1 before the first
  bool ended_ = false;    // its result token has been read
  bool lineStart_ = true;
  int64_t eventAt_ = 0;
  int eventMatched_ = 0;  // characters of "[Event " matched so far
  bool inComment_ = false, inLineComment_ = false, inTag_ = false, inString_ = false, escaped_ = false;
  std::string token_;
  int64_t tokenAt_ = 0;
  bool tokenAtLineStart_ = false;
};

}  // namespace

TPGN::TPGN(vcl::TComponent* AOwner) : vcl::TCustomListBox(AOwner) {
  FHeader.OtherTags = &FOtherTags;
  ClearEventData(FHeader);
  SetStyle(vcl::lbOwnerDrawVariable);
  SetSorted(false);
}

TPGN::~TPGN() {
  FGames.clear();  // no cursor change here: the list may go when the program ends
  CloseFile();
}

bool TPGN::OpenPGNFile(const std::string& fileName) {
  if (FIndexing) return false;
  // File names are compared exactly: on this system names that differ in case are two files.
  if (fileName == FFileName) return FIncomplete ? IndexFile(fileName) : true;
  if (fileName.empty()) {
    Items()->Clear();
    ClearGames();
    CloseFile();
    FFileName.clear();
    FIncomplete = false;
    return true;
  }
  if (FileExists(fileName)) return IsPGNFile(fileName) && IndexFile(fileName);

  bool create = true;
  if (BeforeCreatePGNFile) BeforeCreatePGNFile(this, fileName, create);
  if (!create) return false;
  // Created empty and closed at once; an existing file (a race) is not truncated.
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  return IndexFile(fileName);
}

bool TPGN::IndexFile(const std::string& fileName) {
  FCancelMode = cmNoCancel;
  FLastPercent = -1;
  // Indexed rows are never filtered: the filter is set aside for the whole indexing.
  TPGNFilterEvent savedFilter = std::move(OnFilterRequest);
  OnFilterRequest = nullptr;
  // Whatever happens, the indexing ends the same way; the host hears the closing 0 % after
  // the hourglass is gone.
  struct Cleanup {
    TPGN* self;
    TPGNFilterEvent& saved;
    HourGlass hourGlass;
    ~Cleanup() {
      self->OnFilterRequest = std::move(saved);
      self->FIndexing = false;
      hourGlass.Restore();
      if (self->OnPGNTrace) self->OnPGNTrace(self, 0, self->FCancelMode);
      self->Invalidate();
    }
  };
  Cleanup cleanup{this, savedFilter, {}};

  // The new file is opened before anything of the old one is dropped: when it cannot be
  // opened, the list keeps showing what it showed.
  // Only plain files are indexed (non-blocking open: a pipe must not hang the window).
  int fd;
  do {
    fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }

  CloseFile();
  FFile = fd;
  FFileName = fileName;
  FFileOpen = FIndexing = FIncomplete = true;
  Items()->Clear();
  ClearGames();

  // Progress counts blocks, the last one partly filled, so that the end of the file is 100 %.
  const int64_t size = st.st_size;
  const int64_t blocks64 = (size + BlockSize - 1) / BlockSize;
  const int32_t blocks = int32_t(std::min<int64_t>(blocks64, INT32_MAX));
  int32_t blocksRead = 0;

  std::vector<char> buffer(BlockSize);
  int64_t position = 0;  // bytes read so far
  int64_t previousStart = -1;
  bool readError = false;

  auto gameStart = [&](int64_t start) {
    if (previousStart != -1) {
      FGames.push_back({int32_t(FGames.size()), previousStart, start});
      AddGameRow(Items()->Count(), int32_t(FGames.size()) - 1);
    }
    previousStart = start;
  };
  GameStartFinder finder(gameStart);

  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), BlockSize);
    if (got < 0) {
      if (errno == EINTR) continue;
      readError = true;
      break;
    }
    if (got == 0) break;
    finder.Feed(buffer.data(), size_t(got), position);
    position += got;

    if (blocksRead < blocks) ++blocksRead;
    if (FGames.size() > 50) ReportProgress(Percent(blocksRead, blocks));
    if (FFile != fd) {  // the host closed the list's file while it was told the progress
      readError = true;
      break;
    }
    if (FCancelMode == cmCancel) break;
  }

  if (readError) return false;
  if (FCancelMode != cmCancel) {
    FIncomplete = false;
    if (previousStart != -1) gameStart(position);
  }
  return true;
}

void TPGN::ReportProgress(int32_t percent) {
  if (percent == FLastPercent) return;
  FLastPercent = percent;
  if (OnPGNTrace) OnPGNTrace(this, percent, FCancelMode);
}

int64_t TPGN::ReadAt(int64_t pos, char* buffer, int64_t count) const {
  int64_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(FFile, buffer + done, size_t(count - done), off_t(pos + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

bool TPGN::ReadGameBytes(const TPGNGameEntry& game, int64_t count, std::string& text) const {
  try {
    text.assign(size_t(count), '\0');
  } catch (const std::exception&) {  // a game too large to hold
    return false;
  }
  // A short read means the file changed since it was indexed: the game is lost.
  if (ReadAt(game.StartPos, text.data(), count) != count) return false;
  text.resize(::strnlen(text.data(), text.size()));
  return true;
}

std::string TPGN::ReadGameText(int32_t entry) {
  if (!FFileOpen || entry < 0 || entry >= GameCount()) return {};
  const TPGNGameEntry& game = FGames[size_t(entry)];
  const int64_t length = game.EndPos - game.StartPos;
  std::string text;
  if (length <= 0 || !ReadGameBytes(game, length, text)) return {};
  return TrimText(text.data(), text.size());
}

void TPGN::GetGame(int32_t entry, int32_t& ordinal, std::string& text) {
  text.clear();
  if (!FFileOpen) return;
  HourGlass hourGlass;
  ordinal = -1;
  if (entry >= 0 && entry < GameCount()) {
    text = ReadGameText(entry);
    if (!text.empty()) ordinal = FGames[size_t(entry)].Ordinal;
  }
}

void TPGN::ReadGameHeader(int32_t entry) {
  FLines.clear();
  ClearEventData(FHeader);
  if (FFileOpen && entry >= 0 && entry < GameCount()) {
    // The tags stand at the start of the game: only its first bytes are read (more while the
    // tag lines go on), so drawing a row stays cheap however long the game is.
    const TPGNGameEntry& game = FGames[size_t(entry)];
    const int64_t length = std::max<int64_t>(game.EndPos - game.StartPos, 0);
    std::string text;
    for (int64_t probe = kHeaderProbe;; probe *= 4) {
      const int64_t want = std::min(length, probe);
      if (!ReadGameBytes(game, want, text)) break;
      const bool whole = want == length || text.size() < size_t(want);
      if (!whole) text.resize(text.find_last_of("\r\n") + 1);  // drop the cut last line
      FLines = SplitLines(TrimText(text.data(), text.size()));
      if (whole || !std::all_of(FLines.begin(), FLines.end(), IsTagLine)) break;
    }
  }
  for (const std::string& line : FLines) {
    if (!IsTagLine(line)) break;
    ReadPGNTagLine(FHeader, TrimText(line.data(), line.size()));
  }
  if (FLines.empty()) {
    FHeader.White = "Error";
    FHeader.Black = "...";
  }
}

void TPGN::AddGameRow(int32_t row, int32_t entry) {
  if (OnFilterRequest) {
    ReadGameHeader(entry);
    bool show = true;
    OnFilterRequest(this, FHeader, show);
    if (!show) return;
  }
  vcl::TStrings* items = Items();
  row = std::clamp(row, 0, items->Count());
  items->InsertObject(row, std::string(), EntryObject(entry));
  for (int i = row + 1; i < items->Count(); ++i) items->PutObject(i, EntryObject(EntryOfRow(i) + 1));
}

void TPGN::ClearGames() {
  HourGlass hourGlass;
  FGames.clear();
  FGames.shrink_to_fit();
}

void TPGN::CloseFile() {
  if (FFile >= 0) ::close(FFile);  // an error on closing changes nothing for the list
  FFile = -1;
  FFileOpen = false;
}

int32_t TPGN::EntryOfRow(int32_t row) {
  vcl::TStrings* items = Items();
  if (row < 0 || row >= items->Count()) return -1;
  return int32_t(reinterpret_cast<intptr_t>(items->Objects(row)));
}

void TPGN::DrawItem(int Index, vcl::TRect Rect, vcl::TOwnerDrawState State) {
  if (!OnPGNDrawItem) {
    vcl::TCustomListBox::DrawItem(Index, Rect, State);
    return;
  }
  const int32_t entry = EntryOfRow(Index);
  ReadGameHeader(entry);
  OnPGNDrawItem(this, Index, Rect, FHeader, entry);
}

void TPGN::OpenSelectedGame() {
  if (!OnPGNDblClick || !FFileOpen) return;
  int32_t ordinal = -1;
  std::string text;
  GetGame(EntryOfRow(ItemIndex()), ordinal, text);
  if (!text.empty() && ordinal != -1) OnPGNDblClick(this, text, ordinal);
}

void TPGN::DblClick() {
  vcl::TCustomListBox::DblClick();
  OpenSelectedGame();
}

void TPGN::KeyPress(char& Key) {
  vcl::TCustomListBox::KeyPress(Key);
  if (Key == '\r' && SelCount() != 0) OpenSelectedGame();
}

}  // namespace korvane::chess
