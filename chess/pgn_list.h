// PGN: the game list. A list box that shows the games of one PGN file, one row per game.
// Opening a file indexes it block by block (only the byte range of each game is kept); a row's
// header is read from the file when the row is drawn, a game's text when the user picks it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "platform/vcl/stdctrls.h"

namespace korvane::chess {

// One game of the indexed file: its bytes are [StartPos, EndPos). Offsets are 64-bit so that
// files beyond 2 GB index correctly.
struct TPGNGameEntry {
  int32_t Ordinal = 0;   // number of the game in the file, from 0
  int64_t StartPos = 0;  // offset of the "[" of its "[Event " tag, or of a tagless game's movetext
  int64_t EndPos = 0;    // offset of the next game's "[", or the file size for the last game
};

enum TCancelMode { cmCancelDenied, cmNoCancel, cmCancel };

using TPGNTraceEvent =
    std::function<void(vcl::TObject* Sender, int32_t Percent, TCancelMode& CancelMode)>;
using TPGNDblClickEvent =
    std::function<void(vcl::TObject* Sender, const std::string& PGNGame, int32_t GameID)>;
using TPGNDrawItemEvent = std::function<void(vcl::TWinControl* Control, int32_t Index,
                                             vcl::TRect Rect, const TEventData& GameHeader,
                                             int32_t GameIndex)>;
using TPGNFilterEvent =
    std::function<void(vcl::TObject* Sender, const TEventData& GameHeader, bool& ShowThisGame)>;
using TPGNCreateFileEvent = std::function<void(vcl::TObject* Sender, const std::string& FileName,
                                               bool& CreateNewPGNFile)>;

class TPGN : public vcl::TCustomListBox {
 public:
  // Size of the blocks the index is read in.
  static constexpr int BlockSize = 16384;

  explicit TPGN(vcl::TComponent* AOwner);
  ~TPGN() override;

  // Opens and indexes a PGN file; an empty name empties the list. Returns false when the list
  // does not show the file afterwards or shows it only in part: a file that is not PGN (the list
  // keeps its previous file), a nested call during an indexing, a new file refused or not
  // created, or a read error (the games found before it stay listed and the next call with the
  // same name indexes again). A cancelled indexing returns true but stays incomplete.
  bool OpenPGNFile(const std::string& fileName);
  // The text of one game, trimmed; empty when it cannot be read.
  std::string ReadGameText(int32_t entry);
  // The text and ordinal of one game; ordinal -1 when the entry is unknown or unreadable, and
  // untouched when no file is open.
  void GetGame(int32_t entry, int32_t& ordinal, std::string& text);
  // Parses the tag lines of a game into Header(); "Error" / "..." when it cannot be read.
  void ReadGameHeader(int32_t entry);
  void AddGameRow(int32_t row, int32_t entry);
  void ClearGames();
  void CloseFile();
  // The entry shown by a row; -1 for a row that does not exist.
  int32_t EntryOfRow(int32_t row);

  const std::string& FileName() const { return FFileName; }
  bool Incomplete() const { return FIncomplete; }
  bool Indexing() const { return FIndexing; }
  bool FileOpen() const { return FFileOpen; }
  int32_t GameCount() const { return int32_t(FGames.size()); }
  const TPGNGameEntry& Games(int32_t entry) const { return FGames.at(size_t(entry)); }
  const TEventData& Header() const { return FHeader; }
  // The lines read for the last header: its tag section and what followed it in the bytes read.
  const std::vector<std::string>& Lines() const { return FLines; }

  TPGNTraceEvent OnPGNTrace;
  TPGNFilterEvent OnFilterRequest;
  TPGNDblClickEvent OnPGNDblClick;
  TPGNDrawItemEvent OnPGNDrawItem;
  TPGNCreateFileEvent BeforeCreatePGNFile;

  // Runs what a double-click or Enter on the selected row does (also for the host and tests).
  void OpenSelectedGame();

 protected:
  void DrawItem(int Index, vcl::TRect Rect, vcl::TOwnerDrawState State) override;
  void DblClick() override;
  void KeyPress(char& Key) override;

 private:
  bool IndexFile(const std::string& fileName);
  void ReportProgress(int32_t percent);
  // Reads up to `count` bytes at `pos` without moving the indexing position; -1 on an error.
  int64_t ReadAt(int64_t pos, char* buffer, int64_t count) const;
  // The first `count` bytes of a game, cut at a NUL; false when they cannot be read whole.
  bool ReadGameBytes(const TPGNGameEntry& game, int64_t count, std::string& text) const;

  std::string FFileName;
  bool FIncomplete = false;
  int FFile = -1;  // file descriptor, kept open while the list shows the file
  TCancelMode FCancelMode = cmNoCancel;
  std::vector<std::string> FLines;
  std::vector<TPGNGameEntry> FGames;
  bool FFileOpen = false;
  bool FIndexing = false;
  TEventData FHeader;
  std::vector<std::string> FOtherTags;  // the header's OtherTags list
  int32_t FLastPercent = -1;
};

}  // namespace korvane::chess
