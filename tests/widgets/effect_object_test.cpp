/*
 * Checks how a bitmap effect object turns its switches for flipping, grey, inversion, brightness
 * and an alpha fill into pixels, a summary text and stored properties. The pixel tests run ApplyTo
 * or ApplyToRect on small fixture bitmaps and compare single pixels with values worked out by
 * hand. The alpha part is an object of its own below the effect object: its fill style and
 * strength decide whether the blend runs, and a change there also invalidates the buffered result.
 * The storage tests pass objects through a writer and a reader in memory, including values that
 * must be refused without changing the target.
 */
#include "widgets/effect_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/vcl/filer.h"
#include "tests/widgets/pixel_fixtures.h"
#include "widgets/lists.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using pixel_fixtures::Bgra;
using pixel_fixtures::Filled;
using pixel_fixtures::Get;
using pixel_fixtures::Numbered;
using pixel_fixtures::NumberedAt;
using pixel_fixtures::Put;
using vcl::TRect;

namespace {

// The list end closes the properties, so that ReadStored knows where to stop.
std::string Stored(vcl::TObject* Obj) {
  vcl::TMemoryStream s;
  vcl::TWriter wr(s);
  wr.WriteProperties(Obj);
  wr.WriteListEnd();
  return std::string(reinterpret_cast<const char*>(s.Memory()), std::size_t(s.Size()));
}

void ReadStored(const std::string& Bytes, vcl::TObject* Obj) {
  vcl::TMemoryStream s;
  s.Write(Bytes.data(), std::int64_t(Bytes.size()));
  // Writing leaves the position at the end, so it goes back to the start before reading. Read
  // errors pass through to the caller.
  s.SetPosition(0);
  vcl::TReader rd(s);
  rd.ReadProperties(Obj);
}

}  // namespace

TEST(EffectObject, DefaultsAndFullStrengthChangeNothing) {
  w::TSknBitmapEffectObject fx;
  EXPECT_FALSE(fx.IsActive());
  EXPECT_EQ(fx.GetDisplayText(), "{Disabled}");
  auto b = Numbered(5, 4);
  fx.ApplyTo(b.get());
  EXPECT_EQ(Get(*b, 3, 2), NumberedAt(3, 2, false));

  // The blend gives fill + (pixel - fill) * strength, so strength 1 returns the pixel itself and
  // the part counts as inactive despite its fill style.
  fx.AlphaBlend()->FillObject()->SetStyle(w::sfBrush);
  fx.AlphaBlend()->SetStrength(1.0f);
  EXPECT_FALSE(fx.AlphaBlend()->IsActive());
  EXPECT_FALSE(fx.IsActive());
  fx.ApplyTo(b.get());
  EXPECT_EQ(Get(*b, 4, 3), NumberedAt(4, 3, false));
}

TEST(EffectObject, StepsRunInOrder) {
  // Grayscale, then inversion of the grey.
  w::TSknBitmapEffectObject fx;
  fx.SetGrayScale(true);
  fx.SetInvert(true);
  // Pure red turns to grey 76, and inverting that gives 255 - 76 = 179 in all three channels.
  auto b = Filled(2, 2, vcl::pf24bit, {0, 0, 255, 0});
  fx.ApplyTo(b.get());
  EXPECT_EQ(Get(*b, 1, 1), (Bgra{179, 179, 179, 0}));
  // Flip, brightness, then the alpha fill: black brush, strength 0.5.
  w::TSknBitmapEffectObject fx2;
  fx2.SetFlipVertical(true);
  // Brightness must come before the blend: blue 1 becomes 21 and then 10.5, rounded to 10. Halving
  // first would give 0 and then 20.
  fx2.SetBrightness(20);
  fx2.AlphaBlend()->FillObject()->SetStyle(w::sfBrush);
  fx2.AlphaBlend()->FillObject()->Brush()->SetColor(vcl::clBlack);
  fx2.AlphaBlend()->SetStrength(0.5f);
  auto n = Numbered(3, 3, vcl::pf32bit);
  fx2.ApplyTo(n.get());
  EXPECT_EQ(n->PixelFormat(), vcl::pf24bit);  // the blend works on 24 bits
  // Row 0 holds old row 2: blue 1, green 2, red 12, each + 20, then halved (half to even).
  EXPECT_EQ(Get(*n, 1, 0), (Bgra{10, 11, 16, 0}));
}

TEST(EffectObject, BufferedResultIsReusedUntilAPropertyChanges) {
  w::TSknBitmapEffectObject fx;
  fx.SetInvert(true);
  fx.SetBuffered(true);
  ASSERT_NE(fx.Buffer(), nullptr);
  auto b = Filled(3, 3, vcl::pf24bit, {10, 20, 30, 0});
  fx.ApplyTo(b.get());
  EXPECT_TRUE(fx.BufferValid());
  EXPECT_EQ(Get(*b, 0, 0), (Bgra{245, 235, 225, 0}));
  // The source changed meanwhile: the kept result is copied, not recomputed.
  auto other = Filled(3, 3, vcl::pf24bit, {100, 100, 100, 0});
  // Inverting this source afresh would give 255 - 100 = 155; 245 shows that the kept result was
  // used.
  fx.ApplyTo(other.get());
  EXPECT_EQ(Get(*other, 2, 2), (Bgra{245, 235, 225, 0}));
  // Any change processes again.
  fx.SetBrightness(-5);
  EXPECT_FALSE(fx.BufferValid());
  auto again = Filled(3, 3, vcl::pf24bit, {100, 100, 100, 0});
  fx.ApplyTo(again.get());
  // Inversion gives 155, and brightness -5 makes it 150.
  EXPECT_EQ(Get(*again, 2, 2), (Bgra{150, 150, 150, 0}));
  // The alpha part has no fill style here and so adds nothing to the picture, yet its change still
  // invalidates the buffer.
  fx.AlphaBlend()->SetStrength(0.3f);  // a change below the effect object counts too
  EXPECT_FALSE(fx.BufferValid());
  fx.SetBuffered(false);
  EXPECT_EQ(fx.Buffer(), nullptr);
}

TEST(EffectObject, ApplyToRectBlendsOverTheDestinationRectangleOnly) {
  w::TSknBitmapEffectObject fx;
  fx.AlphaBlend()->FillObject()->SetStyle(w::sfBrush);
  fx.AlphaBlend()->FillObject()->Brush()->SetColor(vcl::clWhite);
  fx.AlphaBlend()->SetStrength(0.5f);
  auto src = Filled(10, 10, vcl::pf24bit, {100, 100, 100, 0});
  auto dst = Filled(10, 10, vcl::pf24bit, {0, 0, 0, 0});
  // The whole source rectangle is copied, so the black destination becomes 100 everywhere; the
  // white fill is blended only inside the second rectangle, whose right and bottom edges at 6 are
  // excluded.
  fx.ApplyToRect(src.get(), TRect(0, 0, 10, 10), TRect(2, 2, 6, 6), dst.get());
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
      // 255 + Round((100 - 255) * 0.5) = 255 - 78 (half to even).
      EXPECT_EQ(Get(*dst, x, y)[0], inside ? 177 : 100) << x << "," << y;
    }
}

TEST(EffectObject, Summaries) {
  w::TSknBitmapEffectObject fx;
  fx.SetFlipVertical(true);
  // Brightness is set before the horizontal flip and inversion but listed after them: the order of
  // the tags is fixed and does not follow the calls.
  fx.SetBrightness(20);
  EXPECT_EQ(fx.GetDisplayText(), "{FV,B}");
  fx.SetFlipHorizontal(true);
  fx.SetGrayScale(true);
  fx.SetInvert(true);
  // No picture is given; the style and the default strength are enough for the alpha tag.
  fx.AlphaBlend()->FillObject()->SetStyle(w::sfBitmap);
  EXPECT_EQ(fx.GetDisplayText(), "{alpha,FV,FH,GS,INV,B}");

  // The text follows the fill style alone: at strength 1.0 it still says Enabled, although
  // IsActive() is false there. A style without a short name leaves the brackets empty.
  struct Case { w::TSknFillStyle style; float strength; const char* text; } cases[] = {
      {w::sfNone, 0.25f, "{Disabled}"},
      {w::sfGradient, 0.25f, "{Enabled (grad), strength: 0.250}"},
      {w::sfBrush, 0.6f, "{Enabled (brush), strength: 0.600}"},
      {w::sfBitmapList, 1.0f, "{Enabled (bmp), strength: 1.000}"},
      {w::sfBrushBitmap, 0.5f, "{Enabled (), strength: 0.500}"}};
  for (const Case& c : cases) {
    w::TSknAlphaObject a;
    a.FillObject()->SetStyle(c.style);
    a.SetStrength(c.strength);
    EXPECT_EQ(a.GetDisplayText(), c.text);
  }
}

TEST(EffectObject, StrengthIsStoredOnlyAwayFromItsDefault) {
  w::TSknAlphaObject a;
  // An untouched object has strength 0.6, the default, and so writes no Strength at all.
  EXPECT_EQ(Stored(&a).find("Strength"), std::string::npos);
  a.SetStrength(0.5f);
  const std::string form = Stored(&a);
  EXPECT_NE(form.find("Strength"), std::string::npos);
  w::TSknAlphaObject b;
  ReadStored(form, &b);
  EXPECT_FLOAT_EQ(b.Strength(), 0.5f);

  // A stored effect object with its alpha part round-trips.
  w::TSknBitmapEffectObject fx;
  fx.SetFlipHorizontal(true);
  fx.SetBuffered(true);
  fx.SetBrightness(-120);
  fx.AlphaBlend()->SetStrength(0.25f);
  fx.AlphaBlend()->FillObject()->SetStyle(w::sfGradient);
  w::TSknBitmapEffectObject back;
  // The alpha tag returns only if both the gradient style and the strength of 0.25 were read into
  // the nested object.
  ReadStored(Stored(&fx), &back);
  EXPECT_EQ(back.GetDisplayText(), "{alpha,FH,B}");
  EXPECT_TRUE(back.Buffered());
  EXPECT_EQ(back.Brightness(), -120);
  EXPECT_FLOAT_EQ(back.AlphaBlend()->Strength(), 0.25f);
}

TEST(EffectObject, GlobalListIsStoredAsItsReferenceString) {
  ASSERT_NE(w::SknGlobalContainer, nullptr);
  w::TSknAlphaObject a;
  a.SetImageList(w::SknGlobalContainer->BitmapList());
  const std::string form = Stored(&a);
  EXPECT_NE(form.find("SKNBML30"), std::string::npos);
  EXPECT_EQ(form.find("ImageList"), std::string::npos);
  w::TSknAlphaObject b;
  ReadStored(form, &b);
  // The reference leads back to the very same list, compared by pointer, not to a copy of its
  // contents.
  EXPECT_EQ(b.ImageList(), w::SknGlobalContainer->BitmapList());
  b.SetImageList(nullptr);
}

// An alpha object keeps its list only while the list lives, also when the reference was copied.
TEST(EffectObject, FreedListIsForgotten) {
  // Created on the heap so that it can be deleted while both alpha objects are still alive.
  auto* list = new w::TSknBitmapList(nullptr);
  w::TSknAlphaObject a, copy;
  a.SetImageList(list);
  // The copy gets the list without a SetImageList call of its own, and must still learn of its
  // deletion.
  copy.Assign(&a);
  EXPECT_EQ(copy.ImageList(), list);
  delete list;
  EXPECT_EQ(a.ImageList(), nullptr);
  EXPECT_EQ(copy.ImageList(), nullptr);
  copy.SetImageIndex(1);  // refreshing the picture does not touch the freed list
  EXPECT_TRUE(copy.FillObject()->ListBitmap()->Empty());
}

TEST(EffectObject, BadStoredValuesAreReadErrorsAndKeepTheObject) {
  // The writer encodes each value properly, so the error must come from its type, range or name.
  // Even the integer 1 is refused for Strength, with no conversion to a float.
  struct Case { const char* name; std::function<void(vcl::TWriter&)> value; } cases[] = {
      {"strength as text", [](vcl::TWriter& wr) { wr.WriteName("Strength"); wr.WriteString("strong"); }},
      {"strength as integer", [](vcl::TWriter& wr) { wr.WriteName("Strength"); wr.WriteInteger(1); }},
      {"unknown reference", [](vcl::TWriter& wr) { wr.WriteName("Internal"); wr.WriteString("SKNXXX30"); }},
      {"brightness past 255", [](vcl::TWriter& wr) { wr.WriteName("Brightness"); wr.WriteInteger(300); }},
      {"unknown property", [](vcl::TWriter& wr) { wr.WriteName("Sharpen"); wr.WriteBoolean(true); }}};
  for (const Case& c : cases) {
    vcl::TMemoryStream s;
    {
      vcl::TWriter wr(s);
      c.value(wr);
      wr.WriteListEnd();
    }
    s.SetPosition(0);
    w::TSknBitmapEffectObject fx;
    // A value other than the default shows whether a failed read changed or reset the object.
    fx.SetBrightness(7);
    vcl::TReader rd(s);
    // The case's name picks the target: the effect object for brightness and the unknown property,
    // the alpha object for the rest. A new case must be named to suit.
    vcl::TObject* target = std::string(c.name).find("brightness") != std::string::npos ||
                                   std::string(c.name) == "unknown property"
                               ? static_cast<vcl::TObject*>(&fx)
                               : fx.AlphaBlend();
    EXPECT_THROW(rd.ReadProperties(target), vcl::EReadError) << c.name;
    EXPECT_EQ(fx.Brightness(), 7) << c.name;
    EXPECT_FLOAT_EQ(fx.AlphaBlend()->Strength(), 0.6f) << c.name;
    EXPECT_EQ(fx.AlphaBlend()->ImageList(), nullptr) << c.name;
  }
  // A cut stream.
  w::TSknBitmapEffectObject fx;
  fx.SetGrayScale(true);
  std::string form = Stored(&fx);
  // Half the bytes leave the property list without its end.
  form.resize(form.size() / 2);
  w::TSknBitmapEffectObject back;
  EXPECT_THROW(ReadStored(form, &back), vcl::EReadError);
}
