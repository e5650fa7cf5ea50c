// OpenBook: reading, following and picking in the opening library.
#include "chess/book.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#include "chess/hooks.h"
#include "platform/settings/paths.h"

namespace korvane::chess {

bool BookOpen = false;
uint8_t LastMark = 0;
int16_t CurrentRecord = -1;
TBookRecord BookRecord;

namespace {

std::FILE* BookFile = nullptr;
std::mt19937 BookRandom;

void Reseed() { BookRandom.seed(std::random_device{}()); }

void Warn(const std::string& text) { ShowMessageBox(text, TMessageKind::Warning); }

bool IsBookSquare(int32_t b) {
  const int32_t row = (b - 26) / 12;
  return b >= 26 && row < 8 && b - 26 - 12 * row < 8;
}

// Number of whole records in the open file.
long RecordCount() {
  if (!BookFile || std::fseek(BookFile, 0, SEEK_END) != 0) return 0;
  const long size = std::ftell(BookFile);
  return size < 0 ? 0 : size / BookRecordSize;
}

TBookRecord NewRootRecord() {
  TBookRecord root;
  root.Name = "White openings";
  return root;
}

}  // namespace

std::array<uint8_t, BookRecordSize> EncodeBookRecord(const TBookRecord& record) {
  std::array<uint8_t, BookRecordSize> bytes{};
  const size_t length = std::min<size_t>(record.Name.size(), BookNameLength);
  bytes[0] = static_cast<uint8_t>(length);
  for (size_t i = 0; i < length; ++i) bytes[1 + i] = static_cast<uint8_t>(record.Name[i]);
  bytes[21] = record.Count;
  for (int i = 0; i < BookContinuationCount; ++i) {
    const TBookContinuation& c = record.Continuations[i];
    uint8_t* p = &bytes[22 + 5 * i];
    const auto next = static_cast<uint16_t>(c.Next);
    p[0] = c.From;
    p[1] = c.To;
    p[2] = static_cast<uint8_t>(next & 0xFF);
    p[3] = static_cast<uint8_t>(next >> 8);
    p[4] = c.Mark;
  }
  return bytes;
}

bool DecodeBookRecord(const uint8_t* bytes, TBookRecord& record) {
  TBookRecord r;
  const size_t length = std::min<size_t>(bytes[0], BookNameLength);
  r.Name.assign(reinterpret_cast<const char*>(bytes + 1), length);
  r.Count = bytes[21];
  if (r.Count > BookContinuationCount) return false;
  for (int i = 0; i < BookContinuationCount; ++i) {
    const uint8_t* p = bytes + 22 + 5 * i;
    TBookContinuation& c = r.Continuations[i];
    c.From = p[0];
    c.To = p[1];
    c.Next = static_cast<int16_t>(static_cast<uint16_t>(p[2] | (p[3] << 8)));
    c.Mark = p[4];
    if (i < r.Count && (!IsBookSquare(c.From) || !IsBookSquare(c.To))) return false;
  }
  record = r;
  return true;
}

bool WriteBookFile(const std::string& path, const std::vector<TBookRecord>& records, int& error) {
  error = 0;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = errno;
    return false;
  }
  bool ok = true;
  for (const TBookRecord& record : records) {
    const auto bytes = EncodeBookRecord(record);
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
      ok = false;
      break;
    }
  }
  if (ok && std::fflush(f) != 0) ok = false;
  if (!ok) error = errno ? errno : EIO;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    error = errno ? errno : EIO;
  }
  return ok;
}

bool ReadBookFile(const std::string& path, std::vector<TBookRecord>& records) {
  records.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::array<uint8_t, BookRecordSize> bytes{};
  bool ok = true;
  while (std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size()) {
    TBookRecord record;
    if (!DecodeBookRecord(bytes.data(), record)) {
      ok = false;
      break;
    }
    records.push_back(record);
  }
  std::fclose(f);
  return ok;
}

bool CheckBookFile(const std::string& path, std::string& problem) {
  problem.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    problem = std::generic_category().message(errno);
    return false;
  }
  std::vector<uint8_t> bytes;
  std::array<uint8_t, 4096> chunk{};
  size_t got = 0;
  // Links are 16-bit: a larger file cannot be a book, and is not read whole.
  constexpr size_t kMaxBytes = size_t{65536} * BookRecordSize;
  while (bytes.size() <= kMaxBytes && (got = std::fread(chunk.data(), 1, chunk.size(), f)) > 0)
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<long>(got));
  const bool readError = std::ferror(f) != 0;
  std::fclose(f);

  const size_t count = bytes.size() / BookRecordSize;
  if (readError) problem = "it cannot be read";
  else if (bytes.size() > kMaxBytes) problem = "it is too large";
  else if (count == 0) problem = "it holds no record";
  else if (bytes.size() % BookRecordSize != 0) problem = "its last record is cut short";
  for (size_t r = 0; problem.empty() && r < count; ++r) {
    TBookRecord record;
    if (!DecodeBookRecord(&bytes[r * BookRecordSize], record)) {
      problem = "record " + std::to_string(r) + " is not a book position";
      break;
    }
    for (int i = 0; i < record.Count; ++i) {
      const int32_t next = record.Continuations[i].Next;
      if (next == -1) continue;  // a line that ends here
      if (next < 0 || static_cast<size_t>(next) >= count) {
        problem = "record " + std::to_string(r) + " links to record " + std::to_string(next) +
                  ", which is not in the file";
      } else if (static_cast<size_t>(next) == r) {
        problem = "record " + std::to_string(r) + " continues to itself";
      }
      if (!problem.empty()) break;
    }
  }
  return problem.empty();
}

namespace {

// A user's book is taken when it is sound and offers a move at its root. The empty book made
// when none was found offers none.
bool UserBookUsable(const std::string& path) {
  std::string problem;
  if (!CheckBookFile(path, problem)) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::array<uint8_t, BookRecordSize> bytes{};
  const bool read = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  std::fclose(f);
  TBookRecord root;
  return read && DecodeBookRecord(bytes.data(), root) && root.Count > 0;
}

// Messages about one state of the books, shown once while the program runs: each new game
// opens the book again, and the user need not hear the same thing at every one.
void WarnOnce(const std::string& text) {
  static std::vector<std::string> shown;
  if (std::find(shown.begin(), shown.end(), text) != shown.end()) return;
  shown.push_back(text);
  Warn(text);
}

}  // namespace

// The user's own book comes first, but one that offers no move (above all the empty book
// created when no book was found) or is damaged never hides the program's book: installing a
// book later then takes effect. With no book at all, the path in the user's folder is
// returned, where the empty book is made once and reused.
std::string BookFileName() {
  const std::string user = settings::FindFileNoCase(settings::UserDataDir(), BookFileBaseName);
  if (!user.empty() && UserBookUsable(user)) return user;
  const std::string program = settings::FindFileNoCase(settings::ProgramDir(), BookFileBaseName);
  if (!program.empty()) return program;
  return !user.empty() ? user : settings::UserDataDir() + "/" + BookFileBaseName;
}

int32_t ToBookSquare(int32_t sq) {
  const int32_t row = sq / 10;  // 2 for rank 1 .. 9 for rank 8
  const int32_t column = sq % 10;
  if (sq < 21 || sq > 98 || column < 1 || column > 8) return sq;
  return sq + 2 * row + 1;
}

int32_t FromBookSquare(int32_t b) {
  if (!IsBookSquare(b)) return b;
  const int32_t rank = (b - 26) / 12;  // 0..7
  return b - (5 + 2 * rank);
}

void ToBookSquares(TMoveStackEntry& move) {
  move.From = static_cast<int16_t>(ToBookSquare(move.From));
  move.To = static_cast<int16_t>(ToBookSquare(move.To));
}

void FromBookSquares(TMoveStackEntry& move) {
  move.From = static_cast<int16_t>(FromBookSquare(move.From));
  move.To = static_cast<int16_t>(FromBookSquare(move.To));
}

void OpenBookClose() {
  CurrentRecord = -1;
  BookOpen = false;
  if (BookFile) std::fclose(BookFile);  // an error on closing a read file changes nothing
  BookFile = nullptr;
}

namespace {

std::string Reason(int code) { return std::generic_category().message(code ? code : EIO); }

// A user's book that cannot be used, with the reason; empty when there is none or it is sound.
std::string UserBookProblem() {
  const std::string user = settings::FindFileNoCase(settings::UserDataDir(), BookFileBaseName);
  std::string problem;
  if (user.empty() || CheckBookFile(user, problem)) return {};
  return problem;
}

}  // namespace

void OpenBookOpen() {
  OpenBookClose();
  LastMark = 0;

  const std::string path = BookFileName();
  const std::string user = settings::FindFileNoCase(settings::UserDataDir(), BookFileBaseName);
  const std::string problem = UserBookProblem();
  if (!problem.empty()) {
    // The user's file is left as it is: it may be worth mending, and it is not ours to replace.
    const bool replaced = path != user;
    WarnOnce("Opening book " + user + " cannot be used: " + problem + ". " +
             (replaced ? "The program's opening book is used instead."
                       : "Playing without an opening book."));
    if (!replaced) return;
  }

  // The book is only read during play; its one write is the creation of a missing file.
  BookFile = std::fopen(path.c_str(), "rb");
  if (!BookFile) {
    const int code = errno;
    if (code != ENOENT && code != ENOTDIR) {
      // The file exists but cannot be read: keep it as it is and play without a book.
      Warn("Error reading Op.book IOERROR:" + std::to_string(code));
      OpenBookClose();
      return;
    }
    int error = 0;
    if (!WriteBookFile(path, {NewRootRecord()}, error)) {
      WarnOnce("Opening book olib.lib not found, and no empty one could be created as " + path +
               ": " + Reason(error) + ". Playing without an opening book.");
      OpenBookClose();
      return;
    }
    Warn("Opening book olib.lib not found, empty file created");
    if (!(BookFile = std::fopen(path.c_str(), "rb"))) {
      Warn("Error reading Op.book IOERROR:" + std::to_string(errno));
      OpenBookClose();
      return;
    }
  }

  CurrentRecord = 0;
  OpenBookReadRecord();
  BookOpen = true;
  Reseed();
}

void OpenBookReopen() {
  if (BookOpen) return;
  if (BookFile) std::fclose(BookFile);
  BookFile = nullptr;
  const std::string path = BookFileName();
  // A damaged book of the user's with no other in its place stays closed (said at opening).
  if (path == settings::FindFileNoCase(settings::UserDataDir(), BookFileBaseName) &&
      !UserBookProblem().empty()) {
    OpenBookClose();
    return;
  }
  BookFile = std::fopen(path.c_str(), "rb");
  if (!BookFile) {
    std::string text = "Error at reopening OpLib. IOERROR:" + std::to_string(errno % 10000);
    Warn(text.substr(0, 43));
    OpenBookClose();
    return;
  }
  BookOpen = true;
  if (!OpenBookReadRecord()) OpenBookClose();
}

bool OpenBookReadRecord() {
  if (!BookFile) return false;
  const long index = static_cast<uint16_t>(CurrentRecord);
  if (index >= RecordCount()) return false;
  std::array<uint8_t, BookRecordSize> bytes{};
  if (std::fseek(BookFile, index * BookRecordSize, SEEK_SET) != 0 ||
      std::fread(bytes.data(), 1, bytes.size(), BookFile) != bytes.size())
    return false;
  return DecodeBookRecord(bytes.data(), BookRecord);
}

void OpenBookPickMove(bool update, TMoveStackEntry& move) {
  move = TMoveStackEntry{};
  if (!OpenBookReadRecord()) {
    OpenBookClose();
    return;
  }
  Reseed();

  const int n = BookRecord.Count;
  bool regular = false;
  for (int i = 0; i < n; ++i) regular = regular || BookRecord.Continuations[i].Mark == BookRegular;
  // Secondary continuations are played only after a secondary move led here.
  if (n == 0 || (LastMark == BookRegular && !regular)) {
    OpenBookClose();
    return;
  }

  std::uniform_int_distribution<int> pick(0, n - 1);
  int k = pick(BookRandom);
  while (regular && BookRecord.Continuations[k].Mark != BookRegular) k = pick(BookRandom);
  const TBookContinuation chosen = BookRecord.Continuations[k];
  move.From = chosen.From;
  move.To = chosen.To;

  if (update) {
    CurrentRecord = chosen.Next;
    LastMark = chosen.Mark;
  }
  if (!OpenBookReadRecord()) {
    Warn("Kettung nicht gefunden!");
    OpenBookClose();
  }
}

void OpenBookFollowMove(const TMoveStackEntry& move) {
  if (!BookOpen) return;
  if (!OpenBookReadRecord()) {
    OpenBookClose();
    return;
  }
  for (int i = 0; i < BookRecord.Count; ++i) {
    const TBookContinuation& c = BookRecord.Continuations[i];
    if (c.From == move.From && c.To == move.To) {
      LastMark = c.Mark;
      CurrentRecord = c.Next;
      if (!OpenBookReadRecord()) OpenBookClose();
      return;
    }
  }
  OpenBookClose();
}

}  // namespace korvane::chess
