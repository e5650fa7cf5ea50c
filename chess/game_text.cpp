// Game text and PGN writing: the text shown by the move-list panel, SAN of a move, and the
// PGN written for the clipboard and for saved games.
#include "chess/game_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "chess/notation.h"
#include "platform/vcl/clipbrd.h"

namespace korvane::chess {

const std::array<std::string, 7> AnnotationGlyphs = {"", "!", "!!", "?", "??", "!?", "?!"};

namespace {

const std::array<std::string, 7> GermanLetters = {"", "", "T", "L", "S", "D", "K"};
const std::array<std::string, 7> EnglishLetters = {"", "", "R", "B", "N", "Q", "K"};

char FileLetter(int32_t square) { return static_cast<char>('a' + square % 10 - 1); }
char RankDigit(int32_t square) { return static_cast<char>('0' + square / 10 - 1); }

const std::string& SquareName(int32_t square) {
  return SquareNames[MailboxToSquare(static_cast<uint8_t>(square))];
}

const char* const ErrorGerman =
    "Beim Einlesen der Z\xC3\xBCge ist ein Fehler aufgetreten.\r"
    "Diese Partie sollte nicht gespeichert werden.";
const char* const ErrorEnglish = "Error reading moves.";

}  // namespace

int32_t NAGFromAnnotation(int32_t code) {
  static constexpr int32_t nags[] = {0, 1, 3, 2, 4, 5, 6};
  return code >= 1 && code <= 6 ? nags[code] : 0;
}

int32_t AnnotationFromNAG(int32_t nag) {
  static constexpr int32_t codes[] = {0, 1, 3, 2, 4, 5, 6};
  return nag >= 1 && nag <= 6 ? codes[nag] : 0;
}

int32_t AnnotationFromGlyph(const std::string& glyph) {
  for (int32_t code = 1; code <= 6; ++code)
    if (AnnotationGlyphs[code] == glyph) return code;
  return 0;
}

const std::string& PieceLetterOf(int32_t piece, bool english) {
  const int32_t m = std::abs(piece);
  const auto& letters = english ? EnglishLetters : GermanLetters;
  return letters[m >= 0 && m <= 6 ? m : 0];  // abs of INT_MIN stays negative
}

std::string PGNDate(int32_t year, int32_t month, int32_t day) {
  char buf[64];
  // Four digits, so that a year before 1000 reads back from the tag's first four characters.
  std::string text = "????.";
  if (year != 0) { std::snprintf(buf, sizeof buf, "%04d.", year); text = buf; }
  if (month != 0) { std::snprintf(buf, sizeof buf, "%02d.", month); text += buf; }
  else text += "??.";
  if (day != 0) { std::snprintf(buf, sizeof buf, "%02d", day); text += buf; }
  else text += "??";
  return text;
}

std::string StripCommentPadding(std::string c) {
  if (c.size() > 2 && c[1] == ' ') c.erase(1, 1);
  if (c.size() > 2 && c[c.size() - 2] == ' ') c.erase(c.size() - 2, 1);
  return c;
}

std::string EscapeTagValue(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

std::vector<std::string> GameTextToPGNLines(const std::string& text) {
  std::string out;
  int32_t column = 0;
  const size_t n = text.size();
  auto put = [&](char c) {
    if (c == '\n') { out += '\n'; column = 0; }
    else { out += c; ++column; }
  };
  // A line feed goes together with the blanks and line feeds after it.
  auto skipLineFeed = [&](size_t& i) {
    while (i + 1 < n && (text[i + 1] == ' ' || text[i + 1] == '\n')) ++i;
  };
  // The first character written after the blanks and line breaks that follow position i.
  auto nextShown = [&](size_t i) {
    while (i + 1 < n && (text[i + 1] == ' ' || text[i + 1] == '\r' || text[i + 1] == '\n')) ++i;
    return i + 1 < n ? text[i + 1] : '\0';
  };
  // A line that starts with "%" is an escape line to a reader: no break is put before one.
  auto breakBefore = [](char next) { return next != '%'; };
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c == '\n') { skipLineFeed(i); continue; }
    if (c == '\r') c = ' ';
    if (c == '{') {
      // The reader takes one blank off each end of a comment: a comment that starts or ends
      // with a blank gets one more there, so that it reads back as it stands.
      put('{');
      bool lastBlank = false, atStart = true;
      for (++i; i < n; ++i) {
        char d = text[i];
        if (d == '\n') { skipLineFeed(i); continue; }
        if (d == '\r') d = ' ';
        if (d == ' ') {
          if (lastBlank) continue;
          lastBlank = true;
          if (atStart) put(' ');
          atStart = false;
          const char next = nextShown(i);
          if (column > 80 && next != '[' && breakBefore(next)) put('\n');
          else put(' ');
          continue;
        }
        if (d == '}' && lastBlank) put(' ');
        lastBlank = atStart = false;
        put(d);
        if (d == '}') break;
      }
      continue;
    }
    if (c == ' ') {
      const bool wrap = column > 80 && (i + 1 >= n || breakBefore(text[i + 1]));
      put(wrap ? '\n' : ' ');
      continue;
    }
    if ((c == '!' || c == '?') && i + 1 < n) {
      std::string glyph(1, c);
      if (text[i + 1] == '!' || text[i + 1] == '?') glyph += text[i + 1];
      int32_t code = AnnotationFromGlyph(glyph);
      if (code == 0) { glyph.resize(1); code = AnnotationFromGlyph(glyph); }
      i += glyph.size() - 1;
      put(' ');
      for (char d : "$" + std::to_string(NAGFromAnnotation(code))) put(d);
      continue;
    }
    switch (c) {
      case 'D': c = 'Q'; break;
      case 'L': c = 'B'; break;
      case 'S': c = 'N'; break;
      case 'T': c = 'R'; break;
      case '[': c = '('; break;
      case ']': c = ')'; break;
      default: break;
    }
    put(c);
  }
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t lf = out.find('\n', start);
    lines.push_back(out.substr(start, lf == std::string::npos ? std::string::npos : lf - start));
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  return lines;
}

// ---- TNotation: game text ---------------------------------------------------------------

int32_t TNotation::LineStart(int32_t Index) const {
  if (Index < 0 || Index >= static_cast<int32_t>(Lines.size())) return -1;
  return Lines[Index].Start;
}

bool TNotation::MainLineHasVariations() const {
  for (TBaum* n = Root ? Root->First : nullptr; n; n = n->Next)
    if (n->Variations) return true;
  return false;
}

std::string TNotation::PieceLetter(int32_t Piece) const { return PieceLetterOf(Piece, english_); }

void TNotation::AddTextLine(int32_t Start, vcl::TFont* Font, bool Replace) {
  auto it = std::lower_bound(Lines.begin(), Lines.end(), Start,
                             [](const TTextLine& l, int32_t s) { return l.Start < s; });
  if (it != Lines.end() && it->Start == Start) {
    if (Replace) it->Font = Font;
    return;
  }
  Lines.insert(it, TTextLine{Start, Font});
}

void TNotation::NewTextLine(vcl::TFont* Font) {
  GameText += ' ';
  AddTextLine(static_cast<int32_t>(GameText.size()) + 1, Font, false);
}

std::string TNotation::MoveToSAN(const TZug& Zug) {
  const TZug& z = Zug;
  std::string s;
  auto suffix = [&] {
    if (z.NotationFlags & FlagCheck) s += '+';
    if (z.NotationFlags & FlagMate) s += '#';
    if (z.Annotation >= 1 && z.Annotation <= 6) s += AnnotationGlyphs[z.Annotation];
  };
  if (z.From == 0 && z.To == 0) {
    s = "--";
    suffix();
    return s;
  }
  if (z.CastlingKind >= 1 && z.CastlingKind <= 4) {
    static const char* const names[] = {"", "O-O", "O-O-O", "o-o", "o-o-o"};
    s = names[z.CastlingKind];
    suffix();
    return s;
  }
  const bool valid = IsMailboxSquare(z.From) && IsMailboxSquare(z.To);
  const int32_t piece = valid ? CurPos[z.From] : 0;
  if (valid) {
    const bool capture = CurPos[z.To] != 0 || z.EnPassantTaken != 0;
    if (std::abs(piece) == Pawn) {
      if (capture) s += FileLetter(z.From);
    } else if (piece != 0) {
      s += PieceLetter(piece);
    }
    if (z.NotationFlags & FlagFromFile) s += FileLetter(z.From);
    if (z.NotationFlags & FlagFromRank) s += RankDigit(z.From);
    if (capture) s += 'x';
    s += SquareName(z.To);
    if (z.Promotion != 0) s += "=" + PieceLetter(z.Promotion);
  }
  suffix();
  if (piece == 0 && !ErrorShown) {
    ErrorShown = true;
    if (OnError) OnError(this, english_ ? ErrorEnglish : ErrorGerman);
  }
  return s;
}

void TNotation::WriteLine(TBaum* First) {
  for (TBaum* n = First; n; n = n->Next) {
    ++plyCounter_;
    n->TextPos = static_cast<int32_t>(GameText.size()) + 1;
    n->MoveNumber = (plyCounter_ + 1) / 2;
    if (plyCounter_ % 2 != 0) {
      GameText += std::to_string(n->MoveNumber) + ".";
    } else if (firstMoveFlag_ || firstInVariationFlag_ || afterVariationFlag_) {
      GameText += std::to_string(n->MoveNumber) + "...";
    }
    firstMoveFlag_ = firstInVariationFlag_ = afterVariationFlag_ = false;

    CurZug = n->Zug;
    GameText += MoveToSAN(CurZug);
    n->TextLen = static_cast<int32_t>(GameText.size()) - n->TextPos + 1;

    // The reader took the padding off once; building the text never changes a comment.
    const std::string& comment = n->Comment;
    if (!comment.empty()) {
      CommentMarks.push_back(
          {static_cast<int32_t>(GameText.size()) + 2, static_cast<int32_t>(comment.size())});
      GameText += ' ' + comment;
    }

    if (n->Variations) {
      ++depth_;
      for (TVariante* line = n->Variations; line; line = line->Next) {
        const TSchachbrett savedPos = CurPos;
        const TZug savedZug = CurZug;
        const int32_t savedPly = plyCounter_;
        --plyCounter_;  // the line's first move has the ply of the move it replaces
        firstInVariationFlag_ = true;
        const int32_t len = static_cast<int32_t>(GameText.size());
        if (depth_ <= 2) {
          if (Lines.empty() || Lines.back().Start != len - 1)
            AddTextLine(len + 2, depth_ == 1 ? &Font1Var : &Font2Var, true);
          GameText += depth_ == 1 ? " [" : " (";
        } else {
          GameText += " (";
        }
        WriteLine(line->First);
        // Lines are sorted and none starts beyond the text: only the last can start there.
        const int32_t end = static_cast<int32_t>(GameText.size());
        if (!Lines.empty() && Lines.back().Start == end + 1) Lines.pop_back();
        while (!GameText.empty() && GameText.back() == ' ') GameText.pop_back();
        if (depth_ == 1) {
          GameText += ']';
          AddTextLine(static_cast<int32_t>(GameText.size()) + 2, mainFont_, false);
        } else if (depth_ == 2) {
          GameText += ')';
          AddTextLine(static_cast<int32_t>(GameText.size()) + 2, &Font1Var, false);
        } else {
          GameText += ')';
        }
        afterVariationFlag_ = true;
        CurPos = savedPos;
        CurZug = savedZug;
        plyCounter_ = savedPly;
      }
      --depth_;
    }

    MakeZug();
    if (n == CurNode) {
      restorePos_ = CurPos;
      restoreZug_ = CurZug;
    }
    GameText += ' ';
  }
  ErrorShown = false;
}

void TNotation::RebuildText() {
  Lines.clear();
  CommentMarks.clear();
  restorePos_ = Partie.Stellung;
  restoreZug_ = Partie.Zug;
  plyCounter_ = (static_cast<int32_t>(Partie.MoveNumber) - 1) * 2 +
                (Partie.Zug.SideToMove == Black ? 1 : 0);
  firstMoveFlag_ = true;
  firstInVariationFlag_ = afterVariationFlag_ = false;
  CurPos = Partie.Stellung;

  if (MainLineHasVariations() && autoBold_) {
    BoldFont.Assign(Font0Var);
    BoldFont.SetStyle(BoldFont.Style() << vcl::fsBold);
    mainFont_ = &BoldFont;
  } else {
    mainFont_ = &Font0Var;
  }

  GameText.clear();
  HeadingLength = 0;
  const TEventData& h = Partie.Header;
  if (ueberschrift_) {
    AddTextLine(1, &FontHeadLine, false);
    GameText += h.White;
    if (!h.White.empty() && !h.Black.empty()) GameText += " - ";
    GameText += h.Black;
    NewTextLine(&FontHeadLine);
    const bool hasSite = !h.Site.empty() && h.Site != "?";
    auto siteAndYear = [&] {
      if (hasSite) {
        GameText += h.Site;
        if (h.Year != 0) GameText += ", ";
        else NewTextLine(&FontHeadLine);
      }
      if (h.Year != 0) {
        GameText += std::to_string(h.Year);
        NewTextLine(&FontHeadLine);
      }
    };
    if (!h.Event.empty() && h.Event != "?") {
      GameText += h.Event;
      if (hasSite || h.Year != 0) {
        GameText += ", ";
        siteAndYear();
      } else {
        NewTextLine(&FontHeadLine);
      }
    } else {
      siteAndYear();
    }
    NewTextLine(mainFont_);
    HeadingLength = static_cast<int32_t>(GameText.size());
  } else {
    AddTextLine(1, mainFont_, false);
  }

  if (!Partie.Comment.empty()) {
    CommentMarks.push_back({static_cast<int32_t>(GameText.size()) + 1,
                            static_cast<int32_t>(Partie.Comment.size())});
    GameText += Partie.Comment + ' ';
  }

  depth_ = 0;
  if (Root && Root->First) WriteLine(Root->First);

  BreakLines();

  if (Lines.empty() || Lines.back().Start != static_cast<int32_t>(GameText.size()) + 1)
    NewTextLine(&Font0Var);
  NewTextLine(&FontHeadLine);
  GameText += h.Result;

  ShowCurrentAfterRebuild();

  CurPos = restorePos_;
  CurZug = restoreZug_;
}

// ---- TNotation: PGN writing -------------------------------------------------------------

int32_t TNotation::BuildPGN(bool ToClipboard, std::string& Text) {
  try {
    std::vector<std::string> out;
    const TEventData& h = Partie.Header;
    auto addOutputLine = [&](const std::string& line) { out.push_back(line); };
    auto tag = [&](const std::string& name, const std::string& value) {
      addOutputLine("[" + name + " \"" + EscapeTagValue(value) + "\"]");
    };
    auto orQuestion = [](const std::string& v) { return v.empty() ? std::string("?") : v; };
    // Long values are written as several tags of the same name, 150 characters each; a cut
    // never splits a UTF-8 sequence.
    auto addSplitTag = [&](const std::string& name, const std::string& value) {
      size_t pos = 0;
      while (pos < value.size()) {
        size_t len = std::min<size_t>(150, value.size() - pos);
        while (len > 1 && pos + len < value.size() &&
               (static_cast<unsigned char>(value[pos + len]) & 0xC0) == 0x80)
          --len;
        tag(name, value.substr(pos, len));
        pos += len;
      }
    };

    tag("Event", orQuestion(h.Event));
    tag("Site", orQuestion(h.Site));
    const std::string date = PGNDate(h.Year, h.Month, h.Day);
    if (date != "????.??.??") tag("Date", date);
    if (h.Round != 0) tag("Round", std::to_string(h.Round));
    tag("White", orQuestion(h.White));
    tag("Black", orQuestion(h.Black));
    tag("Result", h.Result);
    if (h.WhiteElo != 0) tag("WhiteElo", std::to_string(h.WhiteElo));
    if (h.BlackElo != 0) tag("BlackElo", std::to_string(h.BlackElo));
    if (!h.ECO.empty()) tag("ECO", h.ECO);
    if (!h.Annotator.empty()) tag("Annotator", h.Annotator);
    if (Partie.Stellung != InitialBoard || Partie.Zug.SideToMove == Black) {
      std::string fen;
      PositionToFEN(Partie.Stellung, Partie.Zug, Partie.MoveNumber, fen, false);
      tag("SetUp", "1");
      tag("FEN", fen);
    }
    const std::string eventDate = PGNDate(h.EventYear, h.EventMonth, h.EventDay);
    if (eventDate != "????.??.??") tag("EventDate", eventDate);
    addSplitTag("MetaKeywords", h.MetaKeywords);
    addSplitTag("MetaDescription", h.MetaDescription);
    if (h.OtherTags)
      for (const std::string& line : *h.OtherTags) addOutputLine(line);
    addOutputLine("");

    // The game text ends with the result as it stood at the last build, on the last display
    // line; the movetext ends with the header's result as it stands now, and only when that
    // is a PGN result: anything else would read back as moves.
    const std::string& result = h.Result;
    const bool validResult = result == "1-0" || result == "0-1" || result == "1/2-1/2" ||
                             result == "*";
    std::string body = GameText;
    if (!Lines.empty())
      body.resize(std::min<size_t>(body.size(), static_cast<size_t>(Lines.back().Start - 1)));
    const size_t skip = ueberschrift_ ? std::min<size_t>(HeadingLength, body.size()) : 0;
    const std::string movetext = body.substr(skip) + (validResult ? result : "*");
    for (const std::string& line : GameTextToPGNLines(movetext)) addOutputLine(line);

    std::string text;
    for (const std::string& line : out) text += line + "\r\n";
    if (ToClipboard) {
      vcl::TClipboard* clipboard = vcl::Clipboard();
      if (!clipboard || !clipboard->SetAsText(text)) return -1;
    } else {
      Text = text;
    }
    return 0;
  } catch (...) {
    return -1;
  }
}

void TNotation::CopyToClipboard() {
  std::string unused;
  BuildPGN(true, unused);
}

void TNotation::GetPGNText(std::string& Text) {
  Text.clear();
  BuildPGN(false, Text);
}

}  // namespace korvane::chess
