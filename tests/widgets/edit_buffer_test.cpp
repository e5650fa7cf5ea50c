// The edit's stacks, their stream form (with damaged streams) and the caret's shapes.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/vcl/caret.h"
#include "platform/vcl/filer.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/sysutils.h"
#include "widgets/edit_buffer.h"
#include "widgets/custom_edit.h"
#include "widgets/edit_caret.h"
#include "tests/widgets/picture_fixtures.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;

namespace {

// A malloc'd copy of a text, as the buffer frees items without a handler.
void* Block(const std::string& s) {
  // The block holds the bare characters with no terminating zero, so whoever reads it back must
  // supply the length.
  void* p = std::malloc(s.size());
  std::memcpy(p, s.data(), s.size());
  return p;
}

// A stack of 5-character text items that counts what it frees.
struct TextStack {
  std::vector<std::string> freed;  // outlives the buffer, which frees its items last
  w::TSknDynLIFOBuffer buffer;
  TextStack() {
    // The text is copied out before the block is freed. Both handlers take 5 bytes for granted, so
    // a shorter text must not be pushed here. This handler also captures this, so a TextStack must
    // stay where it was constructed.
    buffer.OnFreeItem = [this](vcl::TObject*, void* item) {
      freed.emplace_back(static_cast<char*>(item), 5);
      std::free(item);
    };
    buffer.OnGetItemSize = [](vcl::TObject*, void*, int& size) { size = 5; };
  }
  // Oldest first, read through First/Next.
  std::vector<std::string> Items() {
    std::vector<std::string> out;
    w::TSknBufferNode* n = nullptr;
    // The node n is only a cursor that First and Next move; reading the items this way removes
    // nothing from the buffer.
    for (buffer.First(n); !buffer.IsEnd(n); buffer.Next(n))
      out.emplace_back(static_cast<char*>(buffer.Item(n)), 5);
    return out;
  }
};

// Writing leaves the position at the end, so it is set back to 0 for the load that follows.
void PutBytes(vcl::TMemoryStream& s, const std::string& bytes) {
  s.Clear();
  s.WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
  s.SetPosition(0);
}

// The four bytes go out lowest first, whatever the host's byte order: 23 becomes 17 00 00 00 in
// hex.
std::string Int(std::uint32_t v) {
  return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// The length 23 counts the 22 visible characters and the closing zero, which is added as a char
// because appending a literal would drop it. With the 4 length bytes the header takes 27 bytes.
const std::string kHeader = Int(23) + std::string("@SknBufferStream-V0.1@") + '\0';

}  // namespace

TEST(EditBuffer, LimitWithAndWithoutCircleMode) {
  TextStack s;
  s.buffer.SetMaxEntries(3);
  for (const char* t : {"aaaaa", "bbbbb", "ccccc"}) EXPECT_TRUE(s.buffer.Push(Block(t)));
  EXPECT_TRUE(s.buffer.IsFull());
  // Circle mode has not been set yet, so this push relies on its being on by default.
  EXPECT_TRUE(s.buffer.Push(Block("ddddd")));  // drops the oldest
  EXPECT_EQ(s.buffer.Count(), 3);
  EXPECT_EQ(s.Items(), (std::vector<std::string>{"bbbbb", "ccccc", "ddddd"}));
  EXPECT_EQ(s.freed, std::vector<std::string>{"aaaaa"});

  s.buffer.SetCircleMode(false);
  void* refused = Block("eeeee");
  EXPECT_FALSE(s.buffer.Push(refused));  // the caller keeps it
  EXPECT_EQ(s.buffer.Count(), 3);
  EXPECT_EQ(s.Items().back(), "ddddd");
  std::free(refused);

  // Pop hands the newest item over without freeing it.
  void* top = s.buffer.Pop();
  EXPECT_EQ(std::string(static_cast<char*>(top), 5), "ddddd");
  EXPECT_EQ(s.buffer.Count(), 2);
  std::free(top);
  // Still only "aaaaa": neither the refused block nor the popped one went through OnFreeItem,
  // which is why the test frees both itself.
  EXPECT_EQ(s.freed.size(), 1u);
}

// With a limit of one, the item dropped by a push is both the oldest and the newest, so First and
// Pop must both cope with the sole item being replaced.
TEST(EditBuffer, LimitOfOneReplacesAndEmptyPop) {
  TextStack s;
  s.buffer.SetMaxEntries(0);  // stored as 1
  EXPECT_EQ(s.buffer.MaxEntries(), 1);
  s.buffer.Push(Block("aaaaa"));
  s.buffer.Push(Block("bbbbb"));
  EXPECT_EQ(s.buffer.Count(), 1);
  EXPECT_EQ(s.Items(), std::vector<std::string>{"bbbbb"});
  s.buffer.Clear();
  // "aaaaa" was freed by the second push and "bbbbb" by Clear, so each item is freed exactly once.
  EXPECT_EQ(s.freed, (std::vector<std::string>{"aaaaa", "bbbbb"}));
  EXPECT_EQ(s.buffer.Pop(), nullptr);
  EXPECT_EQ(s.buffer.Count(), 0);
  EXPECT_TRUE(s.buffer.IsEmpty());
}

TEST(EditBuffer, UndoRecordsAreDisposedByTheirHandler) {
  w::TSknDynLIFOBuffer undo;
  undo.OnFreeItem = w::SknFreeUndoRecord;  // frees both strings with the record (leak checks)
  auto* r = new w::TSknUndoRecord{"new text", "old text", 2, 3, 8, 5};
  undo.Push(r);
  // An empty record must pass through the handler as well as a filled one.
  undo.Push(new w::TSknUndoRecord{});
  EXPECT_EQ(undo.Count(), 2);
  undo.Clear();
  EXPECT_EQ(undo.Count(), 0);
}

TEST(EditBuffer, SavesOldestFirstAndLoadsBackInOrder) {
  TextStack s;
  for (const char* t : {"aaaaa", "bbbbb", "ccccc"}) s.buffer.Push(Block(t));
  vcl::TMemoryStream stream;
  s.buffer.SaveToStream(stream);
  const std::string bytes = StreamBytes(stream);
  // 27 header bytes plus three records of 4 length bytes and 5 characters: 27 + 3 * 9 = 54.
  ASSERT_EQ(bytes.size(), 54u);
  // The explicit length 8 is needed because the literal contains zeros, at which a plain
  // conversion to std::string would stop.
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x17\0\0\0@Skn", 8));
  EXPECT_EQ(bytes.substr(0, 27), kHeader);
  EXPECT_EQ(bytes.substr(27), Int(5) + "aaaaa" + Int(5) + "bbbbb" + Int(5) + "ccccc");

  TextStack t;
  // An item already present shows that loading replaces the contents instead of adding to them;
  // the old item is released through t's own handler.
  t.buffer.Push(Block("zzzzz"));
  stream.SetPosition(0);
  t.buffer.LoadFromStream(stream);
  EXPECT_EQ(t.Items(), (std::vector<std::string>{"aaaaa", "bbbbb", "ccccc"}));
  EXPECT_EQ(t.freed, std::vector<std::string>{"zzzzz"});
  void* top = t.buffer.Pop();  // the newest item is on top again
  EXPECT_EQ(std::string(static_cast<char*>(top), 5), "ccccc");
  std::free(top);

  // Without a size handler every record is empty.
  w::TSknDynLIFOBuffer plain;
  // The block has one byte, but without OnGetItemSize its size counts as 0, so only a zero length
  // follows the header.
  plain.Push(Block("x"));
  vcl::TMemoryStream empty;
  plain.SaveToStream(empty);
  EXPECT_EQ(StreamBytes(empty), kHeader + Int(0));
}

TEST(EditBuffer, OtherVersionsAndDamagedStreamsKeepTheItems) {
  struct Case {
    const char* name;
    std::string bytes;
    bool raises;
  };
  // Only one digit differs from kHeader, so the length is still 23 and the version text alone
  // decides the outcome.
  const std::string oldHeader = Int(23) + std::string("@SknBufferStream-V0.0@") + '\0';
  // Several cases put a complete record "xxxxx" before the damage. A loader that replaced items
  // while still reading would leave that record in the stack, so the old contents may go only once
  // the whole stream has been read. 0xFFFFFFF0 is -16 when taken as a signed 32-bit length.
  const std::vector<Case> cases = {
      {"older version", oldHeader + Int(5) + "xxxxx", false},
      {"length past the end", kHeader + Int(5) + "xxxxx" + Int(1000000) + "yy", true},
      {"negative length", kHeader + Int(0xFFFFFFF0u) + "xx", true},
      {"cut inside a record", kHeader + Int(5) + "xxxxx" + Int(5) + "yyy", true},
      {"cut inside a length", kHeader + Int(5) + "xxxxx" + "\x05\0", true},
      {"header past the end", Int(4000) + "@Skn", true},
      {"nothing", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextStack s;
    s.buffer.Push(Block("aaaaa"));
    s.buffer.Push(Block("bbbbb"));
    vcl::TMemoryStream stream;
    PutBytes(stream, c.bytes);
    if (c.raises) EXPECT_THROW(s.buffer.LoadFromStream(stream), vcl::EReadError);
    else EXPECT_NO_THROW(s.buffer.LoadFromStream(stream));
    EXPECT_EQ(s.Items(), (std::vector<std::string>{"aaaaa", "bbbbb"}));
    // Nothing was freed either, so the two items are the original blocks and not reloaded copies.
    EXPECT_TRUE(s.freed.empty());
  }
  // An older version leaves the stream right after its header.
  TextStack s;
  vcl::TMemoryStream stream;
  PutBytes(stream, oldHeader + Int(5) + "xxxxx");
  s.buffer.LoadFromStream(stream);
  // 4 length bytes plus 23 of text. The record after the header stays unread.
  EXPECT_EQ(stream.Position(), 27);
}

// ---- The caret

namespace {

struct TRectSize {
  int w, h;
  bool operator==(const TRectSize&) const = default;
};

struct EditCaret : ::testing::Test {
  vcl::TForm form{nullptr};
  // The form owns the control. A TSknCaret declared in a test body is destroyed before the
  // fixture's form, so its control still exists at that point.
  vcl::TCustomControl* edit = nullptr;
  void SetUp() override {
    form.SetBounds(0, 0, 200, 80);
    edit = new vcl::TCustomControl(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 120, 24);
  }
  // The caret is shared by the whole program, so one left behind would show up in the next test.
  void TearDown() override { vcl::DestroyCaret(); }
  TRectSize Shape() {
    const vcl::TCaretInfo info = vcl::GetCaretInfo();
    // Checking the owner keeps the size of some other control's caret from passing as this one's.
    EXPECT_EQ(info.Owner, edit->Handle());
    return {info.Rect.Width(), info.Rect.Height()};
  }
};

}  // namespace

TEST_F(EditCaret, ShapeOfEachStyle) {
  struct Case {
    w::TSknCaretStyles style;
    int w, h;
  };
  // csDefault ignores the set width and height and is 1 pixel wide and as high as the font, 15.
  // The two line styles keep the width but are 1 pixel high. csBitmap has no picture here and
  // falls back to the plain 7 x 9 block.
  for (const Case& c : std::vector<Case>{{w::csDefault, 1, 15}, {w::csBlock, 7, 9},
                                         {w::csUnderBlock, 7, 9}, {w::csUnder, 7, 1},
                                         {w::csOver, 7, 1}, {w::csBitmap, 7, 9}}) {
    SCOPED_TRACE(int(c.style));
    w::TSknCaret caret(edit);
    caret.SetStyle(c.style);
    caret.SetWidth(7);
    caret.SetHeight(9);
    caret.SetFontHeight(15);
    caret.CreateShape();
    EXPECT_EQ(Shape(), (TRectSize{c.w, c.h}));
  }
}

TEST_F(EditCaret, BitmapShapesAreTiledOrStretched) {
  vcl::TBitmap picture(2, 2);
  // Only the top left pixel is white, so the place where white shows up tells tiling from
  // stretching.
  picture.Canvas()->SetPixels(0, 0, vcl::clWhite);
  picture.Canvas()->SetPixels(1, 0, vcl::clBlack);
  picture.Canvas()->SetPixels(0, 1, vcl::clBlack);
  picture.Canvas()->SetPixels(1, 1, vcl::clBlack);
  w::TSknCaret caret(edit);
  caret.SetStyle(w::csBitmap);
  caret.SetBitmap(&picture);
  caret.SetWidth(6);
  caret.SetHeight(4);

  caret.CreateShape();  // cbBmpSize: the picture as it is
  EXPECT_EQ(Shape(), (TRectSize{2, 2}));
  EXPECT_TRUE(vcl::GetCaretInfo().HasBitmap);

  caret.SetCaretBmpMode(w::cbTile);
  caret.CreateShape();
  EXPECT_EQ(Shape(), (TRectSize{6, 4}));

  // The tiled and stretched shapes show over a black control: white marks invert.
  auto shownWhite = [&](int x, int y) {
    edit->SetColor(vcl::clBlack);
    edit->Repaint();
    vcl::SetCaretPos(0, 0);
    vcl::ShowCaret(edit->Handle());
    const QImage shown = edit->Widget()->grab().toImage();
    vcl::HideCaret(edit->Handle());
    return shown.pixel(x, y) == qRgb(255, 255, 255);
  };
  // Pixel (2, 2) repeats picture pixel (0, 0), and (3, 2) repeats the black (1, 0).
  EXPECT_TRUE(shownWhite(2, 2));   // tiled: the white corner repeats every 2 pixels
  EXPECT_FALSE(shownWhite(3, 2));
  caret.SetCaretBmpMode(w::cbStretch);
  caret.CreateShape();
  EXPECT_EQ(Shape(), (TRectSize{6, 4}));
  // Each picture pixel grows to 6 / 2 = 3 wide and 4 / 2 = 2 high, so white covers x 0 to 2 and y
  // 0 to 1, and x = 3 is already black.
  EXPECT_TRUE(shownWhite(2, 1));   // stretched: the white quarter is 3 x 2
  EXPECT_FALSE(shownWhite(3, 1));
}

TEST_F(EditCaret, BlinkTimeIsSetWhileShownAndGivenBack) {
  // The blink time is a global setting, so the value found here is what every later step has to
  // bring back.
  const vcl::UINT before = vcl::GetCaretBlinkTime();
  {
    w::TSknCaret caret(edit);
    EXPECT_EQ(caret.BlinkRate(), int(before));
    caret.SetBlinkRate(200);
    caret.ShowCaret();
    EXPECT_TRUE(caret.Created());
    EXPECT_TRUE(vcl::GetCaretInfo().Shown);
    EXPECT_EQ(vcl::GetCaretBlinkTime(), 200u);
    caret.HideCaret();
    EXPECT_FALSE(vcl::GetCaretInfo().Shown);
    EXPECT_EQ(vcl::GetCaretBlinkTime(), before);
    // Shown again so that the destructor runs while the changed blink time is still in force.
    caret.ShowCaret();
    EXPECT_EQ(vcl::GetCaretBlinkTime(), 200u);
  }  // the destructor destroys the caret and gives the time back
  EXPECT_EQ(vcl::GetCaretInfo().Owner, nullptr);
  EXPECT_EQ(vcl::GetCaretBlinkTime(), before);

  // A disabled caret or one in the designer shows nothing.
  w::TSknCaret caret(edit);
  caret.SetEnabled(false);
  caret.ShowCaret();
  EXPECT_EQ(vcl::GetCaretInfo().Owner, nullptr);
  caret.SetEnabled(true);
  // The caret is enabled again first, so that design mode alone is what keeps it from appearing.
  edit->SetDesigning(true);
  caret.ShowCaret();
  EXPECT_EQ(vcl::GetCaretInfo().Owner, nullptr);
}

TEST_F(EditCaret, AssignCopiesTheShapeSettingsOnly) {
  w::TSknCaret a(edit), b(edit);
  a.SetBlinkRate(300);
  a.SetWidth(5);
  a.SetHeight(6);
  a.SetStyle(w::csUnder);
  a.SetCaretBmpMode(w::cbTile);
  b.Assign(&a);
  EXPECT_EQ(b.BlinkRate(), 300);
  EXPECT_EQ(b.Width(), 5);
  EXPECT_EQ(b.Height(), 6);
  EXPECT_EQ(b.Style(), w::csUnder);
  // a uses cbTile, but Assign does not carry the bitmap mode over, so b keeps its default.
  EXPECT_EQ(b.CaretBmpMode(), w::cbBmpSize);
  w::TSknDynLIFOBuffer other;
  EXPECT_NO_THROW(b.Assign(&other));  // another source is ignored
  EXPECT_EQ(b.Width(), 5);
}

TEST_F(EditCaret, DestroyingLeavesAnotherEditsCaret) {
  auto* second = new vcl::TCustomControl(&form);
  second->SetParent(&form);
  w::TSknCaret first(edit), other(second);
  first.ShowCaret();
  other.ShowCaret();  // focus moved on: the second edit made its caret
  // The caret now belongs to the second control, so first must compare owners and leave it alone,
  // although it did create a shape earlier.
  first.DestroyShape();
  EXPECT_EQ(vcl::GetCaretInfo().Owner, second->Handle());
}

TEST_F(EditCaret, StoredSettingsAndBitmapSurviveAForm) {
  w::TSknCaret caret(edit);
  caret.SetBlinkRate(320);
  caret.SetStyle(w::csUnderBlock);
  caret.SetWidth(6);
  caret.SetHeight(3);
  caret.SetCaretBmpMode(w::cbStretch);
  vcl::TBitmap picture(3, 2);
  picture.Canvas()->SetPixels(1, 1, vcl::clRed);
  caret.SetBitmap(&picture);
  vcl::TMemoryStream s;
  {
    // The writer lives in its own block so that it is finished, with anything it buffers written
    // out, before the stream is rewound. The list end tells ReadProperties where to stop.
    vcl::TWriter writer(s);
    writer.WriteProperties(&caret);
    writer.WriteListEnd();
  }
  s.SetPosition(0);
  w::TSknCaret copy(edit);
  vcl::TReader reader(s);
  reader.ReadProperties(&copy);
  EXPECT_EQ(copy.BlinkRate(), 320);
  EXPECT_EQ(copy.Style(), w::csUnderBlock);
  EXPECT_EQ(copy.Width(), 6);
  EXPECT_EQ(copy.Height(), 3);
  EXPECT_EQ(copy.CaretBmpMode(), w::cbStretch);
  ASSERT_NE(copy.Bitmap(), nullptr);
  EXPECT_EQ(copy.Bitmap()->Width(), 3);
  EXPECT_EQ(vcl::ColorToRGB(copy.Bitmap()->Canvas()->Pixels(1, 1)), vcl::clRed);
}

// The edit places the underline styles on the text: csUnder at the baseline ("Qp" height - 3),
// csUnderBlock with its bottom 2 pixels above the text's bottom.
TEST(EditCaretPlacement, UnderStylesSitOnTheText) {
  vcl::TForm form(nullptr);
  form.SetBounds(0, 0, 200, 80);
  auto* edit = new w::TSknEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(10, 10, 150, 24);
  edit->SetText("Qp");
  form.Show();
  form.Widget()->activateWindow();
  // The edit needs the focus to have a caret to measure, and processing the messages lets the
  // activation and focus changes take effect first.
  edit->SetFocus();
  vcl::Application->ProcessMessages();
  // Going to 2 and back to 1 makes the caret really move after the style change, and every style
  // is then measured at the same text position.
  auto top = [&](w::TSknCaretStyles style) {
    edit->Caret()->SetStyle(style);
    edit->Caret()->SetHeight(4);
    edit->SetCaretPos(2);
    edit->SetCaretPos(1);
    return vcl::GetCaretInfo().Rect.Top;
  };
  // The default caret's top serves as the reference, which keeps the edit's border and text offset
  // out of the sums.
  const int line = top(w::csDefault);
  const int text = edit->TextHeight("Qp");
  // For a text 15 high, csUnder starts at 15 - 3 = 12. csUnderBlock is 4 high and ends 2 above the
  // bottom, so it starts at 15 - 4 - 2 = 9.
  EXPECT_EQ(top(w::csUnder) - line, text - 3);
  EXPECT_EQ(top(w::csUnderBlock) - line, text - 4 - 2);
  // This test does not use the EditCaret fixture, so no TearDown removes the caret for it.
  vcl::DestroyCaret();
}
