// Image-list items (strips of cells with masks) and the image list's queries and drawing.
#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/filer.h"
#include "platform/vcl/sysutils.h"
#include "widgets/image_list.h"
#include "widgets/sknstreams.h"
#include "tests/widgets/picture_fixtures.h"

using namespace korvane;
using namespace korvane::widgets;
using vcl::RGB;

namespace {

// Checks that an item keeps its cells side by side in one strip, with a second strip for the mask,
// and that the list passes queries and drawing on to its items by list index and cell index. The
// tests go from growth and limits through stored records to drawing and a whole form written and
// read back. Drawing tests fill their target with this colour first, so a pixel that still has it
// was not painted.
constexpr TColor kCellBack = RGB(0xF0, 0x0F, 0xAA);

// The strip grows in steps of four cells here: the first cell makes it 4 * 16 = 64 wide, and the
// fifth makes it 128. Only 5 * 16 = 80 of that is used, so the strip's width must not be taken for
// the number of cells.
TEST(ImageListItem, StripGrowsByAllocByCells) {
  TSknImageListItem item(nullptr);
  auto pic = FilledBitmap(16, 16, vcl::clRed);
  EXPECT_EQ(item.Add(pic.get(), nullptr), 0);
  EXPECT_EQ(item.ImageStrip()->Width(), 64);
  EXPECT_EQ(item.ImageStrip()->Height(), 16);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(item.Add(pic.get(), nullptr), i);
  EXPECT_EQ(item.ImageStrip()->Width(), 128);
  EXPECT_EQ(item.UsedWidth(), 80);
  EXPECT_EQ(item.GetPixel({3, 3}, 4), vcl::clRed);
}

TEST(ImageListItem, FullStripRefusesTheNextCellAndStaysUnchanged) {
  TSknImageListItem item(nullptr);
  item.SetAllocBy(64);
  // 2048 cells of 16 pixels fill 32768, which is the limit. Steps of 64 cells are 1024 pixels and
  // divide that evenly, so the last step ends exactly on it.
  for (int i = 0; i < 2048; ++i) item.AllocCell();
  EXPECT_EQ(item.ImageStrip()->Width(), SknMaxStripWidth);
  try {
    item.AllocCell();
    FAIL() << "no error";
  } catch (const vcl::EInvalidGraphicOperation& e) {
    // The message is compared word for word, so changing the text breaks this test.
    EXPECT_STREQ(e.what(), "Zu viele Bilder");
  }
  EXPECT_EQ(item.ImageCount(), 2048);
  EXPECT_EQ(item.UsedWidth(), SknMaxStripWidth);
  // Adding another item's pictures past the limit is refused the same way.
  TSknImageListItem more(nullptr);
  // One cell is enough: 2048 + 1 no longer fits, and the count below shows that nothing was added.
  more.AllocCell();
  EXPECT_THROW(item.AddImagesFrom(&more), vcl::EInvalidGraphicOperation);
  EXPECT_EQ(item.ImageCount(), 2048);
}

TEST(ImageListItem, SizeCheckAndCellSizeChanges) {
  TSknImageListItem item(nullptr);
  auto wide = FilledBitmap(32, 16, vcl::clRed);
  wide->Canvas()->Brush()->SetColor(vcl::clBlue);
  wide->Canvas()->FillRect(TRect(16, 0, 32, 16));
  EXPECT_EQ(item.Add(wide.get(), nullptr), 0);  // only the left cell is taken
  EXPECT_EQ(item.ImageCount(), 1);
  EXPECT_EQ(item.GetPixel({15, 0}, 0), vcl::clRed);
  // 20 is not a multiple of the cell width 16, and 15 is not the cell height. The 32 x 16 picture
  // above passed because its width is two whole cells.
  for (auto size : {std::pair{20, 16}, std::pair{16, 15}}) {
    auto bad = FilledBitmap(size.first, size.second, vcl::clRed);
    EXPECT_THROW(item.Add(bad.get(), nullptr), vcl::EInvalidGraphicOperation) << size.first;
  }
  EXPECT_EQ(item.ImageCount(), 1);
  EXPECT_THROW(TSknImageListItem::CreateSize(0, 16), vcl::EInvalidGraphicOperation);
  // Setting the same width or 0 keeps the cells. A real change to 24 drops them and empties the
  // strip, because the old cells no longer fit the new size.
  item.SetWidth(16);
  EXPECT_EQ(item.ImageCount(), 1);
  item.SetWidth(0);
  EXPECT_EQ(item.ImageCount(), 1);
  item.SetWidth(24);
  EXPECT_EQ(item.ImageCount(), 0);
  EXPECT_EQ(item.ImageStrip()->Width(), 0);
}

TEST(ImageListItem, CellQueriesRefuseIndicesOutsideTheCells) {
  TSknImageList list(nullptr);
  list.AddItem(nullptr);
  list.Items(0)->AllocCell();
  TRect r;
  // With one cell only index 0 is valid, so -1 and 1 are the nearest wrong values on either side.
  for (int bad : {-1, 1}) {
    EXPECT_THROW(list.GetImageRect(0, bad, r), vcl::EListError) << bad;
    EXPECT_THROW(list.GetPixel({0, 0}, 0, bad), vcl::EListError) << bad;
    EXPECT_THROW(list.GetTransparentColor(0, bad), vcl::EListError) << bad;
    EXPECT_THROW(list.Draw(FilledBitmap(4, 4, kCellBack)->Canvas(), 0, 0, 0, bad), vcl::EListError);
  }
  // A negative list index is an error; past the end the queries give their defaults.
  EXPECT_THROW(list.GetImageCount(-1), vcl::EListError);
  EXPECT_THROW(list.GetPixel({0, 0}, -1, 0), vcl::EListError);
  // Here the list index 1 is one past the only item. The count answers -1 rather than 0, which
  // keeps a missing item apart from an item without cells.
  EXPECT_EQ(list.GetImageCount(1), -1);
  EXPECT_EQ(list.GetDimension(1, 0), 0);
  EXPECT_EQ(list.GetDimension(0, 2), 0);
  EXPECT_EQ(list.GetDimension(0, 1), 16);
  EXPECT_EQ(list.GetTransparentColor(1, 0), 0xFFFFFF);
  EXPECT_EQ(list.GetPixel({0, 0}, 1, 0), 0xFFFFFF);
  EXPECT_FALSE(list.IsValidImage(1, 0));
  EXPECT_FALSE(list.IsValidImage(0, 1));
  EXPECT_TRUE(list.IsValidImage(0, 0));
}

// A 16 x 16 cell: red with a fuchsia (transparent) left half.
std::unique_ptr<TBitmap> HalfKeyed() {
  auto b = FilledBitmap(16, 16, vcl::clRed);
  b->Canvas()->Brush()->SetColor(vcl::clFuchsia);
  b->Canvas()->FillRect(TRect(0, 0, 8, 16));
  return b;
}

TEST(ImageListItem, RecordOfAMaskedItemAndItsRoundTrip) {
  TSknImageListItem item(nullptr);
  item.SetMasked(true);
  auto pic = HalfKeyed();
  item.AllocCell();
  item.AllocCell();
  // Pixels in the key colour become white in the mask and black in the strip. Cell 1 is given no
  // mask and comes out opaque, so its mask is black.
  item.ReplaceMasked(0, pic.get(), vcl::clFuchsia);
  item.Replace(1, FilledBitmap(16, 16, vcl::clBlue).get(), nullptr);
  vcl::TMemoryStream s;
  item.SaveToStream(s);
  const std::string bytes = StreamBytes(s);
  // The length is passed because the literal holds zero bytes and would otherwise end at the
  // first. The fields take 1 + 4 + 4 + 4 + 1 + 4 = 18 bytes, with the low byte of each number
  // first; the last one is the count of 2 cells.
  const std::string head("\x00" "\x10\0\0\0" "\x10\0\0\0" "\x04\0\0\0" "\x01" "\x02\0\0\0", 18);
  EXPECT_EQ(bytes.substr(0, 18), head);

  TSknImageListItem back(nullptr);
  s.SetPosition(0);
  back.LoadFromStream(s);
  EXPECT_EQ(s.Position(), s.Size());
  EXPECT_TRUE(back.Masked());
  ASSERT_EQ(back.ImageCount(), 2);
  EXPECT_EQ(back.GetPixel({12, 5}, 0), vcl::clRed);
  EXPECT_EQ(back.GetPixel({2, 5}, 0), vcl::clBlack);  // blacked out under the mask
  EXPECT_EQ(back.MaskStrip()->Canvas()->Pixels(2, 5), vcl::clWhite);
  // Strip x 20 is pixel 4 of cell 1, since cell 1 starts at 16.
  EXPECT_EQ(back.MaskStrip()->Canvas()->Pixels(20, 5), vcl::clBlack);
  EXPECT_EQ(back.GetPixel({0, 0}, 1), vcl::clBlue);

  // Cut records leave the item as it was.
  for (std::size_t cut : {std::size_t(5), std::size_t(18), bytes.size() - 3}) {
    vcl::TMemoryStream c;
    c.WriteBuffer(bytes.data(), std::int64_t(cut));
    c.SetPosition(0);
    EXPECT_THROW(back.LoadFromStream(c), vcl::EStreamError) << cut;
    EXPECT_EQ(back.ImageCount(), 2) << cut;
  }

  // Without cells: Count 0 and no strips.
  TSknImageListItem empty(nullptr);
  vcl::TMemoryStream e;
  empty.SaveToStream(e);
  EXPECT_EQ(e.Size(), 18);
  e.SetPosition(0);
  // The item still has its two cells here, so a record without cells must clear them and not just
  // add nothing.
  back.LoadFromStream(e);
  EXPECT_TRUE(back.IsEmpty());
}

TEST(ImageListItem, LegacyBitmapPropertyLoads) {
  TSknImageListItem item(nullptr);
  auto strip = FilledBitmap(32, 16, vcl::clGreen);
  vcl::TMemoryStream s;
  // The older form is a count followed by the strip, without the head of the newer record. Two
  // cells of 16 match the 32 pixels of the strip, and pixel 1 of cell 1 is read from strip x 17.
  SknWriteInt32(s, 2);
  SknWriteBitmap(s, *strip, false, -1);
  s.SetPosition(0);
  item.ReadLegacyBitmap(s);
  ASSERT_EQ(item.ImageCount(), 2);
  EXPECT_EQ(item.GetPixel({1, 1}, 1), vcl::clGreen);
}

TEST(ImageListItem, DrawingStylesLayTheirPatterns) {
  auto pic = HalfKeyed();
  // The points are chosen to tell the patterns apart. Style 1 blends (1, 0) and (8, 1) but not (0,
  // 0), (1, 1) or (9, 1), as a checkerboard does; style 0 also blends (0, 0). Style 2 fills the
  // transparent half with the background colour unless that is clNone, and style 3 leaves the
  // target showing there even with a background set.
  struct Case { vcl::Byte style; TColor back, blend; TColor at00, at10, at11, at91; };
  // (0..1, 0..1) lie in the transparent half, (9, 1) and (8, 1) in the red half.
  const Case cases[] = {
      {1, vcl::clWhite, vcl::clBlue, vcl::clWhite, vcl::clBlue, vcl::clWhite, vcl::clRed},
      {0, vcl::clWhite, vcl::clBlue, vcl::clBlue, vcl::clBlue, vcl::clWhite, vcl::clRed},
      {2, vcl::clWhite, vcl::clBlue, vcl::clWhite, vcl::clWhite, vcl::clWhite, vcl::clRed},
      {2, vcl::clNone, vcl::clBlue, kCellBack, kCellBack, kCellBack, vcl::clRed},
      {3, vcl::clWhite, vcl::clBlue, kCellBack, kCellBack, kCellBack, vcl::clRed},
  };
  for (const Case& c : cases) {
    TSknImageListItem item(nullptr);
    item.SetMasked(true);
    item.AllocCell();
    item.ReplaceMasked(0, pic.get(), vcl::clFuchsia);
    item.SetDrawingStyle(c.style);
    item.SetBackgroundColor(c.back);
    item.SetBlendColor(c.blend);
    auto target = FilledBitmap(20, 20, kCellBack);
    item.Draw(target->Canvas(), 2, 2, 0);
    // Takes cell coordinates and adds the (2, 2) at which the cell was drawn.
    const auto at = [&](int x, int y) { return target->Canvas()->Pixels(2 + x, 2 + y); };
    EXPECT_EQ(at(0, 0), c.at00) << int(c.style);
    EXPECT_EQ(at(1, 0), c.at10) << int(c.style);
    EXPECT_EQ(at(1, 1), c.at11) << int(c.style);
    EXPECT_EQ(at(9, 1), c.at91) << int(c.style);
    if (c.style <= 1) {
      EXPECT_EQ(at(8, 1), c.blend) << int(c.style);  // both patterns paint it
    }
  }
  // Style 2 of an unmasked item copies the cell unchanged.
  TSknImageListItem plain(nullptr);
  plain.Add(pic.get(), nullptr);
  auto target = FilledBitmap(20, 20, kCellBack);
  plain.Draw(target->Canvas(), 0, 0, 0);
  EXPECT_EQ(target->Canvas()->Pixels(1, 1), vcl::clFuchsia);
  EXPECT_EQ(target->Canvas()->Pixels(9, 1), vcl::clRed);
}

TEST(ImageList, DrawGlyphUsesTheMaskOrTheCellsCornerColour) {
  TSknImageList list(nullptr);
  auto* masked = static_cast<TSknImageListItem*>(list.Items(list.AddItem(nullptr)));
  masked->SetMasked(true);
  masked->AllocCell();
  masked->ReplaceMasked(0, HalfKeyed().get(), vcl::clFuchsia);
  auto* plain = static_cast<TSknImageListItem*>(list.Items(list.AddItem(nullptr)));
  // The item is not masked, so the fuchsia stays in its strip and has to be keyed out while
  // drawing.
  plain->Add(HalfKeyed().get(), nullptr);  // bottom-left is fuchsia: the key
  for (int listIndex : {0, 1}) {
    auto target = FilledBitmap(40, 40, kCellBack);
    TRect drawn;
    list.DrawGlyph(target->Canvas(), TRect(4, 4, 40, 40), sdfTransparent, listIndex, 0, drawn);
    // The area offered is 36 x 36, but the rectangle handed back covers just the 16 x 16 cell at
    // its top left.
    EXPECT_EQ(drawn, TRect(4, 4, 20, 20)) << listIndex;
    EXPECT_EQ(target->Canvas()->Pixels(5, 5), kCellBack) << listIndex;
    EXPECT_EQ(target->Canvas()->Pixels(15, 5), vcl::clRed) << listIndex;
  }
  // Clipped drawing: the right half of the area only.
  auto target = FilledBitmap(40, 40, kCellBack);
  list.DrawClipped(target->Canvas(), TRect(0, 0, 16, 16), sdfClip, 0, 12, 0, 0);
  // Cell pixel 10 lies in the red half, so only the clipping can have kept it from being painted.
  EXPECT_EQ(target->Canvas()->Pixels(10, 3), kCellBack);
  EXPECT_EQ(target->Canvas()->Pixels(13, 3), vcl::clRed);
}

TEST(ImageList, AssignCopiesItemsAndPictures) {
  TSknImageList a(nullptr), b(nullptr);
  a.SetDefaultPixelFormat(spf8bit);
  a.AddItem(nullptr);
  // The picture is a temporary that is gone after this line, so the item must hold its own pixels.
  a.Items(0)->Add(FilledBitmap(16, 16, vcl::clBlue).get(), nullptr);
  b.Assign(&a);
  ASSERT_EQ(b.Count(), 1);
  EXPECT_EQ(b.DefaultPixelFormat(), spf8bit);
  EXPECT_EQ(b.GetPixel({4, 4}, 0, 0), vcl::clBlue);
}

class TModule : public vcl::TComponent {
 public:
  using TComponent::TComponent;
  // Hands over every component it owns, which is how the writer reaches the list and stores it
  // with the module.
  void GetChildren(const TGetChildProc& Proc, TComponent*) override {
    for (int i = 0; i < ComponentCount(); ++i) Proc(Components(i));
  }
};

TEST(ImageList, StoredFormKeepsCellSizeMaskAndPictures) {
  // The reader finds classes by their stored name, so this has to come before the form is read.
  vcl::RegisterComponentClass<TModule>("TModule", "TComponent");
  TModule module(nullptr);
  auto* list = new TSknImageList(&module);
  list->SetName("Icons");
  list->SetDefaultPixelFormat(spf8bit);
  auto* item = list->Items(list->AddItem(nullptr));
  // The width is set before any cell exists, because changing it later would drop the cells.
  item->SetWidth(24);
  item->SetMasked(true);
  item->SetDescription("Figuren");
  auto pic = FilledBitmap(24, 16, vcl::clRed);
  // A single key pixel at the bottom left shows after reading that the mask was stored too: it
  // must be white there.
  pic->Canvas()->SetPixels(0, 15, vcl::clFuchsia);
  item->AllocCell();
  item->ReplaceMasked(0, pic.get(), vcl::clFuchsia);
  vcl::TMemoryStream form;
  vcl::TWriter(form).WriteRootComponent(&module);
  form.SetPosition(0);
  // A fresh module without components, so whatever FindComponent returns was created by the
  // reader.
  TModule back(nullptr);
  vcl::TReader(form).ReadRootComponent(&back);
  auto* read = dynamic_cast<TSknImageList*>(back.FindComponent("Icons"));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->DefaultPixelFormat(), spf8bit);
  ASSERT_EQ(read->Count(), 1);
  EXPECT_EQ(read->Items(0)->Width(), 24);
  EXPECT_TRUE(read->Items(0)->Masked());
  EXPECT_EQ(read->Items(0)->Description(), "Figuren");
  ASSERT_EQ(read->GetImageCount(0), 1);
  EXPECT_EQ(read->GetPixel({5, 5}, 0, 0), vcl::clRed);
  EXPECT_EQ(read->Items(0)->MaskStrip()->Canvas()->Pixels(0, 15), vcl::clWhite);
}

}  // namespace
