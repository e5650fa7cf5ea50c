// PGN: the game list.
#include "chess/pgn_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "chess/pgn_read.h"
#include "platform/vcl/forms.h"

namespace korvane::chess {

namespace {

constexpr char kGameTag[] = "[Event ";
constexpr size_t kGameTagLength = sizeof(kGameTag) - 1;  // 7
// Bytes of a block kept in front of the next one, so a game tag split by the border is found.
constexpr size_t kSeam = kGameTagLength;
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

  // The block is read behind kSeam spare bytes, where the last bytes of the previous block
  // are kept: a game tag that straddles the border is then found whole.
  std::vector<char> buffer(kSeam + BlockSize);
  size_t carried = 0;
  int64_t position = 0;  // bytes read so far
  int64_t previousStart = -1;
  bool firstGame = true;
  bool readError = false;

  auto gameStart = [&](int64_t start) {
    if (previousStart != -1) {
      FGames.push_back({int32_t(FGames.size()), previousStart, start});
      AddGameRow(Items()->Count(), int32_t(FGames.size()) - 1);
    }
    previousStart = start;
  };

  for (;;) {
    const ssize_t got = ::read(fd, buffer.data() + kSeam, BlockSize);
    if (got < 0) {
      if (errno == EINTR) continue;
      readError = true;
      break;
    }
    if (got == 0) break;

    const char* data = buffer.data() + kSeam - carried;
    const size_t length = carried + size_t(got);
    const int64_t base = position - int64_t(carried);  // file offset of data[0]
    // A tag lying wholly in the carried bytes was found with the previous block.
    size_t from = carried >= kGameTagLength ? carried - kGameTagLength + 1 : 0;
    while (from < length) {
      const void* hit = ::memmem(data + from, length - from, kGameTag, kGameTagLength);
      if (!hit) break;
      const size_t at = size_t(static_cast<const char*>(hit) - data);
      // The first game may start anywhere; every later one starts a line.
      if (firstGame || (at > 0 && (data[at - 1] == '\n' || data[at - 1] == '\r'))) {
        gameStart(base + int64_t(at));
        firstGame = false;
      }
      from = at + 1;
    }
    const size_t keep = std::min(length, kSeam);
    std::memmove(buffer.data() + kSeam - keep, data + length - keep, keep);
    carried = keep;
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
