// The opening book olib.lib as the user's book: opened, followed from the root as the computer
// follows it (a bounded walk, since links may loop), then read whole as the tools read it.
#include <cstdint>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/book.h"
#include "fuzz/offscreen_app.h"

using namespace korvane::chess;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korvane::fuzz::StartQt();
  (void)korvane::fuzz::ScratchDir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * BookRecordSize) return -1;
  const std::string path = korvane::fuzz::WriteScratchFile(BookFileBaseName, data, size);

  OpenBookOpen();
  for (int step = 0; step < 40 && BookOpen; ++step) {
    TMoveStackEntry move{};
    OpenBookPickMove(step % 2 == 0, move);
    if (move.From == 0 && move.To == 0) break;
    if (step % 2 == 1) OpenBookFollowMove(move);
  }
  OpenBookClose();

  std::vector<TBookRecord> records;
  if (ReadBookFile(path, records)) {
    // A book that reads whole is written back and reads as the same records.
    int error = 0;
    const std::string copy = korvane::fuzz::ScratchDir() + "/copy.lib";
    if (WriteBookFile(copy, records, error)) {
      std::vector<TBookRecord> again;
      bool same = ReadBookFile(copy, again) && again.size() == records.size();
      for (size_t i = 0; same && i < records.size(); ++i)
        same = EncodeBookRecord(again[i]) == EncodeBookRecord(records[i]);
      korvane::fuzz::Check(same, "a book written back does not read as the same records");
    }
  }
  return 0;
}
