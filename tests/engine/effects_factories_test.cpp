// The factories of images, image fields, 3D texts, screen texts, texture fonts and the
// background on the null device: slots, deletion, the object log, what a factory does with a
// texture it cannot load, the screen-text placement, and the places of these lists in the
// frame's passes.
#include <fstream>
#include <iterator>
#include <typeinfo>

#include "effects/background.h"
#include "effects/image.h"
#include "effects/particles.h"
#include "effects/sprite.h"
#include "effects/text3d.h"
#include "effects/texture_font.h"
#include "tests/engine/asset_fixture.h"

namespace korvane::engine::testing {
namespace {

// Fixture for the factory tests. It puts a handful of pictures on disk and wraps the long factory
// calls, so that a test names just the values it cares about. The helpers go through engine_,
// which is why each test calls Start() before using them.
class EffectFactoryTest : public AssetTest {
 protected:
  // The base class sets up first, then the pictures go under Textures/ as 64 x 32 JPEGs,
  // plant0.tga included. Names absent from this list, such as nothere.jpg, gone.jpg and
  // nofont.jpg, serve as the textures that cannot be loaded, so adding one of them here would
  // break those tests.
  void SetUp() override {
    AssetTest::SetUp();
    for (const char* name : {"pic.jpg", "font.jpg", "sky.jpg", "plant0.tga", "tree2.jpg"})
      WriteFile(std::string("Textures/") + name, JpegBytes(64, 32));
  }
  // Makes an image of 4 frames in a 2 x 2 grid at 10 frames per second and returns its slot in
  // Images. ImageKeepsItsValuesAndAnimation checks the very numbers passed here, so the two must
  // change together.
  int32_t Image(const std::string& texture, float transparency = 0) {
    TAnimInfo info;
    MakeAnimInfo(info, 1, 4, 2, 2, 10, texture, 0, 0);
    // Scale 2 by 1, user kind 7 and tiling 2 by 3. The blend mode 3 holds only while transparency
    // is 0; any test passing a transparency gets mode 5 instead.
    return engine_->CreateImage(D3DVECTOR{1, 2, 3}, D3DVECTOR{}, info, 2, 1, 7, 1, 1, 0, true,
                                transparency, 3, 2, 3, int32_t(0xFF102030));
  }
  // Returns the text's index in Sprites. Avoiding overlap is on by default, so a second text
  // placed near an earlier one may end up lower than the y passed here; tests that need the exact
  // place pass false or keep the texts apart.
  int32_t ScreenText(const std::string& text, float x, float y, bool avoidOverlap = true,
                     int32_t alpha = 255) {
    return engine_->CreateScreenText("Times New Roman", text, 20, 0x0000FF, x, y, 2, -1, 6,
                                     alpha, -50, nullptr, 0, avoidOverlap);
  }
  // The index must name a live slot, since the pointer is dereferenced unchecked. A sprite of
  // another class makes the reference cast throw std::bad_cast, which fails the test instead of
  // reading the wrong type.
  TScreenText& TextAt(int32_t index) {
    return dynamic_cast<TScreenText&>(*engine_->Sprites[std::size_t(index)]);
  }
  // Opens the log anew on each call, so it sees what has been written up to that moment. A log
  // that cannot be opened gives an empty string, and a search in it then fails the expectation.
  static std::string EngineLog() {
    std::ifstream in(TEngine::LogFileName());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// Reads back, field by field, what the Image helper passed to CreateImage, then makes a second
// image to show how a transparency changes the blend mode and the colour's alpha.
TEST_F(EffectFactoryTest, ImageKeepsItsValuesAndAnimation) {
  TEngine& e = Start();
  const int32_t i = Image("pic.jpg");
  ASSERT_EQ(i, 0);
  const TD3DImage& image = *e.Images[0];
  EXPECT_EQ(image.Tag, 0);
  EXPECT_EQ(image.Kind, KindImage);
  EXPECT_EQ(image.BlendMode, 3);  // no transparency: the blend mode is taken
  EXPECT_EQ(image.UserKind, 7);
  EXPECT_TRUE(image.Billboard);
  EXPECT_TRUE(image.Lit);
  EXPECT_FALSE(image.TwoSided);
  EXPECT_EQ(image.TilesU, 2);
  EXPECT_EQ(image.TilesV, 3);
  EXPECT_FLOAT_EQ(image.Scale.x, 2);
  EXPECT_FLOAT_EQ(image.Position.z, 3);
  ASSERT_EQ(image.Animations.size(), 1u);
  const TAnimation& a = image.Animations[0];
  EXPECT_EQ(a.Texture, image.Texture);
  EXPECT_EQ(a.FrameCount, 4);
  EXPECT_EQ(a.FramesPerSecond, 10);
  // Two columns make a frame half as wide as the texture. The check uses the width stored in the
  // animation, not the file's 64, so it does not depend on the size the texture was loaded at.
  EXPECT_EQ(a.FrameWidth, a.TextureWidth / 2);

  // A transparency of 0.25 leaves an alpha of 1 - 0.25 = 0.75, and the blend mode becomes 5
  // although the helper asked for 3.
  const int32_t t = Image("pic.jpg", 0.25f);
  EXPECT_EQ(e.Images[std::size_t(t)]->BlendMode, 5);
  EXPECT_TRUE(e.Images[std::size_t(t)]->IsTransparent());
  EXPECT_FLOAT_EQ(e.Images[std::size_t(t)]->Colour.a, 0.75f);
}

// A texture that cannot be loaded does not stop the image from being made: it gets a slot, has no
// animation, and the failure goes to the log. Callers therefore cannot tell from the index alone
// that something is missing.
TEST_F(EffectFactoryTest, ImageWhoseTextureIsMissingStaysWithoutAnimation) {
  TEngine& e = Start();
  const int32_t i = Image("nothere.jpg");
  ASSERT_GE(i, 0);
  EXPECT_TRUE(e.Images[std::size_t(i)]->Animations.empty());
  EXPECT_NE(EngineLog().find("Texture nothere.jpg not found"), std::string::npos);

  // Two entries that drop out for different reasons: the first names a missing file, the second a
  // file that loads but has a grid of zero columns, which leaves no frame width to work with.
  TArrAnimInfo list(2);
  MakeAnimInfo(list[0], 1, 1, 1, 1, 5, "nothere.jpg", 0, 0);
  MakeAnimInfo(list[1], 1, 1, 0, 1, 5, "pic.jpg", 0, 0);  // no columns: left out as well
  const int32_t j = e.CreateAnimatedImage(D3DVECTOR{}, D3DVECTOR{}, list, 1, 1, 0, 0, 0, 0, true,
                                          0, 5, 1, 1, 0);
  ASSERT_GE(j, 0);
  EXPECT_TRUE(e.Images[std::size_t(j)]->Animations.empty());
  // An empty list is refused with -1, unlike a list whose entries all drop out, which still yields
  // an image.
  EXPECT_EQ(e.CreateAnimatedImage(D3DVECTOR{}, D3DVECTOR{}, {}, 1, 1, 0, 0, 0, 0, true, 0, 5, 1,
                                  1, 0),
            -1);
}

TEST_F(EffectFactoryTest, ImageFromAPictureGetsATextureNamedAfterItsSlot) {
  TEngine& e = Start();
  // The test owns the bitmap and info.Picture is a plain pointer to it, so the bitmap has to stay
  // alive during CreateImage. The picture takes precedence over the file name: unused.jpg is never
  // written, yet the image gets its animation.
  std::unique_ptr<vcl::TBitmap> picture(Filled(16, 16, vcl::clRed));
  TAnimInfo info;
  MakeAnimInfo(info, 1, 1, 1, 1, 5, "unused.jpg", 0, 0);
  info.Picture = picture.get();
  // Takes slot 0 so that the image under test lands in slot 1; the expected texture name Img1 then
  // shows that the number follows the slot.
  Image("pic.jpg");
  const int32_t i = e.CreateImage(D3DVECTOR{}, D3DVECTOR{}, info, 1, 1, 0, 0, 0, 0, false, 0, 5,
                                  1, 1, 0);
  ASSERT_EQ(e.Images[std::size_t(i)]->Animations.size(), 1u);
  EXPECT_EQ(e.Textures[std::size_t(e.Images[std::size_t(i)]->Texture)]->GetName(), "Img1");
  EXPECT_FALSE(e.Images[std::size_t(i)]->Pickable);
}

// Deleting empties a slot without moving its neighbours, so indices held elsewhere stay valid. The
// pointers to the first and last image are kept to prove that neither was moved or recreated when
// slot 1 was emptied and filled again.
TEST_F(EffectFactoryTest, DeletedImageSlotIsReusedAndTheBackgroundFreedByAnyIndex) {
  TEngine& e = Start();
  for (int k = 0; k < 3; ++k) ASSERT_EQ(Image("pic.jpg"), k);
  TD3DImage* first = e.Images[0];
  TD3DImage* last = e.Images[2];
  EXPECT_TRUE(e.DeleteObject(KindImage, 1));
  // The slot is already empty, so a second deletion reports false and changes nothing.
  EXPECT_FALSE(e.DeleteObject(KindImage, 1));
  EXPECT_EQ(e.CountObjects(KindImage), 2);
  EXPECT_EQ(Image("pic.jpg"), 1);
  EXPECT_EQ(e.Images[0], first);
  EXPECT_EQ(e.Images[2], last);

  e.CreateBackground("sky.jpg", 1, 0, false, 0);  // texel tiling, no vertex buffers
  ASSERT_NE(e.Background, nullptr);
  EXPECT_TRUE(e.Background->TileTexels);
  EXPECT_FALSE(e.Background->UseBuffers);
  EXPECT_EQ(e.Textures[std::size_t(e.Background->Texture)]->GetName(), "sky.jpg");
  // There is a single background, so the index is ignored: 12345 deletes it as well as 0 would.
  // Once it is gone the same request gives false.
  EXPECT_TRUE(e.DeleteObject(KindBackground, 12345));
  EXPECT_EQ(e.Background, nullptr);
  EXPECT_FALSE(e.DeleteObject(KindBackground, 0));
}

// One log covers all kinds of object, so the expected list mixes kinds in the order of the calls.
// A background has no slot of its own and is logged with index 0.
TEST_F(EffectFactoryTest, ObjectLogKeepsCreationOrder) {
  TEngine& e = Start();
  e.BeginObjectLog();
  const int32_t a = Image("pic.jpg"), b = Image("pic.jpg");
  const int32_t s = ScreenText("Check!", 10, 10);
  e.CreateBackground("", 0, 0, false, 0);  // logged without a texture name too
  const int32_t f = e.CreateTextureFont("font.jpg", "hello", D3DVECTOR{5, 6, 0}, 1, 3, 1);
  // Neither fa.jpg nor fb.jpg exists in this test. The text is still made and logged, because a
  // missing glyph image does not refuse the whole text.
  const int32_t t = e.CreateText3D("AB", D3DVECTOR{}, 1, 1, 0, 0, true, "A,B|fa,fb", true, 1, 255);
  const int32_t p = e.CreateParticleEffect(D3DVECTOR{}, 5, 0, nullptr, 1);
  const std::vector<std::pair<int, int>> expected = {
      {KindImage, a},  {KindImage, b},       {KindSprite, s}, {KindBackground, 0},
      {KindTextureFont, f}, {KindText3D, t}, {KindParticleSystem, p}};
  std::vector<std::pair<int, int>> logged;
  for (const TLoggedObject& o : e.LoggedObjects) logged.emplace_back(o.Kind, o.Index);
  EXPECT_EQ(logged, expected);

  // Everything here was made after BeginObjectLog, so deleting the logged objects must leave these
  // lists without entries. Entries are counted instead of comparing sizes, since a freed slot may
  // stay in its list as null.
  e.DeleteLoggedObjects();
  EXPECT_EQ(e.CountObjects(KindImage), 0);
  EXPECT_EQ(e.CountObjects(KindParticleSystem), 0);
  EXPECT_EQ(CountEntries(e.Sprites), 0);
  EXPECT_EQ(CountEntries(e.TextureFonts), 0);
  EXPECT_EQ(CountEntries(e.Texts3D), 0);
}

// The kind picks both the class and, for grass and trees, the texture. All three calls pass
// pic.jpg, but kind 3 uses plant0.tga and kind 8 tree2.jpg; kind 0 alone keeps the name it was
// given.
TEST_F(EffectFactoryTest, ImageFieldsByKindAndTheirMissingTexture) {
  TEngine& e = Start();
  const D3DVECTOR lo{0, 0, 0}, hi{4, 0, 4}, sway{0.1f, 0, 0};
  const struct {
    uint8_t kind;
    const std::type_info& type;
    const char* texture;
  } cases[] = {{3, typeid(TImgArrGrass), "plant0.tga"},
               {8, typeid(TImgArrTrees), "tree2.jpg"},
               {0, typeid(TImageArray), "pic.jpg"}};
  for (const auto& c : cases) {
    const int32_t i = e.CreateImageArray(lo, hi, sway, 3, 4, c.kind, 0.5f, 2, "pic.jpg", 0.1f, -1);
    ASSERT_GE(i, 0) << int(c.kind);
    const auto& field = dynamic_cast<const TImageArray&>(*e.Images[std::size_t(i)]);
    // typeid on the reference gives the object's exact class. The dynamic_cast above would also
    // accept a subclass, so by itself it could not tell a plain field from grass or trees.
    EXPECT_EQ(typeid(field), c.type);
    EXPECT_EQ(field.TextureName, c.texture);
    EXPECT_EQ(field.CountZ, 4);
    EXPECT_EQ(field.PlaceFlags, 2);
    EXPECT_FLOAT_EQ(field.Transparency, 0.1f);
  }
  // A texture that does not load: no field, the slot stays free, nothing logged.
  e.BeginObjectLog();
  // Remembered so that the two refused calls can be shown to add no slot, not even an empty one.
  const std::size_t before = e.Images.size();
  EXPECT_EQ(e.CreateImageArray(lo, hi, sway, 3, 4, 0, 0.5f, 0, "gone.jpg", 0, -1), -1);
  EXPECT_EQ(e.CreateImageArray(lo, hi, sway, 3, 4, 1, 0.5f, 0, "", 0, -1), -1);  // no pgrass1
  EXPECT_EQ(e.Images.size(), before);
  EXPECT_TRUE(e.LoggedObjects.empty());
}

// The glyph list has the characters before the bar and the image names after it, paired by
// position and given without extension: in "A,B|fa,fb" the letter A uses fa.jpg and B uses fb.jpg.
TEST_F(EffectFactoryTest, Text3DHandsItsValuesOn) {
  TEngine& e = Start();
  WriteFile("Textures/fa.jpg", JpegBytes(16, 16));
  const int32_t i = e.CreateText3D("A B", D3DVECTOR{1, 0, 0}, 0.06f, 0.25f, 1, 0, true,
                                   "A,B|fa,fb", true, 5, 200);
  const TD2DText& t = *e.Texts3D[std::size_t(i)];
  EXPECT_FLOAT_EQ(t.HalfWidth, 0.06f);  // singles: the board's labels are 0.06 wide
  EXPECT_FLOAT_EQ(t.HalfHeight, 0.25f);
  EXPECT_TRUE(t.Flat);
  EXPECT_FALSE(t.FaceCamera);
  EXPECT_EQ(t.Alignment, 5);
  EXPECT_EQ(t.Alpha, 200);
  EXPECT_TRUE(t.Lit);
  EXPECT_TRUE(t.FrustumTest);
  EXPECT_TRUE(t.Visible);
  // Three characters give two glyphs: the space in "A B" makes none. A glyph whose image is
  // missing is kept with texture -1, so the glyph count does not depend on which files exist.
  ASSERT_EQ(t.Glyphs.size(), 2u);
  ASSERT_GE(t.Glyphs[0].Texture, 0);
  EXPECT_EQ(e.Textures[std::size_t(t.Glyphs[0].Texture)]->GetName(), "fa.jpg");
  EXPECT_EQ(t.Glyphs[1].Texture, -1);  // fb.jpg is missing
  EXPECT_TRUE(e.DeleteObject(KindText3D, i));

  // A list without images is refused, its slot left free.
  EXPECT_EQ(e.CreateText3D("A", D3DVECTOR{}, 1, 1, 0, 0, false, "A,B", false, 0, 0), -1);
  EXPECT_EQ(CountEntries(e.Texts3D), 0);
  // The refused list is quoted in the log, which lets someone find the faulty text from the log
  // alone.
  EXPECT_NE(EngineLog().find("\"A,B\""), std::string::npos);
}

// Unlike an image, a texture font is not kept without its texture: the call gives -1 and the list
// stays empty. That is why the next font, whose file exists, gets index 0.
TEST_F(EffectFactoryTest, TextureFontIsFreedWhenItsTextureIsMissing) {
  TEngine& e = Start();
  EXPECT_EQ(e.CreateTextureFont("nofont.jpg", "x", D3DVECTOR{}, 0, 0, 0), -1);
  EXPECT_TRUE(e.TextureFonts.empty());
  const int32_t i = e.CreateTextureFont("font.jpg", "hello", D3DVECTOR{5, 6, 0}, 1, 3, 1);
  ASSERT_EQ(i, 0);
  const TD3DTextureFont& f = *e.TextureFonts[0];
  EXPECT_TRUE(f.Valid);
  EXPECT_TRUE(f.AutoDelete);
  EXPECT_EQ(f.Lifetime, 3);
  EXPECT_TRUE(f.Centred);
  EXPECT_FLOAT_EQ(f.Y, 6);
  EXPECT_GT(f.TextureWidth, 0);
  EXPECT_TRUE(e.DeleteObject(KindTextureFont, 0));
}

// A text asked for at the place of an existing one does not add a sprite: it takes over that
// sprite's slot and texture. An empty font name or a size of 0 is refused with -1, while an empty
// text is accepted.
TEST_F(EffectFactoryTest, ScreenTextAtAnOccupiedPlaceTakesTheNewText) {
  TEngine& e = Start();
  EXPECT_EQ(ScreenText("", 0, 0, false), 0);  // an empty text still has a font and size
  EXPECT_EQ(e.CreateScreenText("", "x", 20, 0, 1, 1, 0, -1, 6, 255, 0, nullptr, 0, false), -1);
  EXPECT_EQ(e.CreateScreenText("Arial", "x", 0, 0, 1, 1, 0, -1, 6, 255, 0, nullptr, 0, false),
            -1);
  const int32_t a = ScreenText("White to move", 100, 50);
  ASSERT_NE(e.SpriteRenderer, nullptr);
  // Kept, like the reference and the texture index below, to compare after the second text. All
  // three would differ if the sprite, its texture or the shared renderer were made afresh.
  TDXSprite* renderer = e.SpriteRenderer;
  TScreenText& text = TextAt(a);
  EXPECT_EQ(text.EngineIndex, a);
  EXPECT_EQ(text.TextInfo.FontName, "Times New Roman");
  EXPECT_EQ(text.TextInfo.ShadowOffset, 2);
  EXPECT_EQ(text.FadeStep, -50);
  EXPECT_DOUBLE_EQ(text.Duration, -1);
  const int32_t texture = text.TextInfo.TextureIndex;
  ASSERT_GE(texture, 0);
  // The texture is named after the wording and the slot, so two texts with equal wording in
  // different slots still get different names.
  EXPECT_EQ(e.Textures[std::size_t(texture)]->GetName(), "White to moveTxtIdx:" + std::to_string(a));
  EXPECT_GT(text.BitmapWidth, 0);

  e.BeginObjectLog();
  EXPECT_EQ(ScreenText("Black to move", 100, 50), a);
  EXPECT_EQ(text.TextInfo.Text, "Black to move");
  EXPECT_EQ(text.TextInfo.TextureIndex, texture);  // replaced in place
  EXPECT_EQ(e.Textures[std::size_t(texture)]->GetName(), "Black to moveTxtIdx:" + std::to_string(a));
  // Replacing a text logs nothing, so DeleteLoggedObjects would not remove a text that was first
  // made before the log began.
  EXPECT_TRUE(e.LoggedObjects.empty());
  EXPECT_EQ(e.SpriteRenderer, renderer);  // made once
}

TEST_F(EffectFactoryTest, AvoidOverlapMovesDownOrBackWhenThereIsNoRoom) {
  TEngine& e = Start();
  D3DVIEWPORT9 viewport{};
  e.GetViewport(viewport);
  const float bottom = float(viewport.Height);
  const int32_t a = ScreenText("Check", 100, 200);
  float r, l, b, t;
  TextAt(a).GetBounds(r, l, b, t);
  ASSERT_GT(b, t);
  // The height is measured, not assumed, because it depends on the font the machine provides. The
  // expected place below is worked out from it.
  const float height = b - t;

  // Each pass moves the new text 10 down until it no longer overlaps the first.
  const int32_t n = ScreenText("Mate", 120, 205);
  // The first text covers 200 to 200 + height. With a height of 30 the limit is 230, so the new
  // text goes 205, 215, 225, 235 and stops. Touching edges count as clear, hence the strict
  // comparison.
  float expected = 205;
  while (expected < 200 + height) expected += 10;
  EXPECT_FLOAT_EQ(TextAt(n).Position.y, expected);

  // Texts that do not push, each pair in a place of its own: the same wording, one faded out
  // (alpha 0), an invisible one, and a new text that does not avoid others.
  ScreenText("Same", 2000, 200);
  // Starting 1 below a text at 200 would overlap it, so an unchanged 201 shows that no push took
  // place. The pairs are 2000 apart in x to keep one from disturbing the next.
  EXPECT_FLOAT_EQ(TextAt(ScreenText("Same", 2001, 201)).Position.y, 201);
  ScreenText("Faint", 4000, 200, true, 0);
  EXPECT_FLOAT_EQ(TextAt(ScreenText("Over", 4001, 201)).Position.y, 201);
  TextAt(ScreenText("Hidden", 6000, 200)).Visible = false;
  EXPECT_FLOAT_EQ(TextAt(ScreenText("Shown", 6001, 201)).Position.y, 201);
  ScreenText("Under", 8000, 200);
  EXPECT_FLOAT_EQ(TextAt(ScreenText("Plain", 8001, 201, false)).Position.y, 201);

  // No room down to the bottom: back to the place asked for.
  const int32_t low = ScreenText("Low", 10000, bottom - 5);
  // Low starts 5 above the bottom and is more than 10 high, so it reaches past the bottom edge. No
  // step down can clear it within the viewport, and Lower falls back to the y it asked for,
  // overlap included.
  const int32_t lower = ScreenText("Lower", 10000, bottom - 3);
  EXPECT_GT(TextAt(low).BitmapHeight, 10);
  EXPECT_FLOAT_EQ(TextAt(lower).Position.y, bottom - 3);
}

// Uses the wording, sizes and places of real game messages. Both texts of a pair share x and start
// 20 apart, so they can part only vertically.
TEST_F(EffectFactoryTest, TwoGameTextsShownAtOnceStandApart) {
  TEngine& e = Start();
  D3DVIEWPORT9 viewport{};
  e.GetViewport(viewport);
  // The height is halved as an integer before the conversion, which drops a possible half pixel;
  // the width is converted first and keeps it.
  const float x = float(viewport.Width) / 2, middle = float(viewport.Height / 2);
  struct Shown {
    const char* text;
    int32_t size;
    float y;
    int32_t alpha;  // of the first text when the second comes: fading, still drawn
  };
  // A repetition's two draw texts (the second after the move's walk, the first half faded),
  // in either order, and a mate over a message.
  const std::vector<std::pair<Shown, Shown>> cases = {
      {{"Third move repetiton - game is a draw!", 16, middle, 100}, {"The game is a draw!", 24, middle - 20, 255}},
      {{"The game is a draw!", 24, middle - 20, 140}, {"Third move repetiton - game is a draw!", 16, middle, 255}},
      {{"Invalid move", 14, middle, 255}, {"White is checkmate!", 24, middle - 20, 255}},
  };
  for (const auto& [first, second] : cases) {
    SCOPED_TRACE(std::string(first.text) + " then " + second.text);
    const int32_t a = e.CreateScreenText("Times New Roman", first.text, first.size, 0xFFFF, x, first.y, 2, 0, 1,
                                         first.alpha, -50, nullptr, 0, true);
    const int32_t b = e.CreateScreenText("Times New Roman", second.text, second.size, 0xFFFF, x, second.y, 2, 0, 1,
                                         second.alpha, -50, nullptr, 0, true);
    float r1, l1, b1, t1, r2, l2, b2, t2;
    TextAt(a).GetBounds(r1, l1, b1, t1);
    TextAt(b).GetBounds(r2, l2, b2, t2);
    // The bounds are compared in both directions because either text may be the upper one. Equal
    // edges pass, as touching is not overlapping.
    EXPECT_TRUE(b1 <= t2 || b2 <= t1) << "first " << t1 << ".." << b1 << ", second " << t2 << ".." << b2;
    // The cases reuse the same places and no overlay pass runs between them, so both texts are
    // marked dead before the next pair comes.
    TextAt(a).Dead = true;
    TextAt(b).Dead = true;
  }
}

// Test lists entries whose draws can be counted.
struct CountedSystem : TParticlesystem {
  CountedSystem() : TParticlesystem(0, D3DVECTOR{}, 1, -1) {}
  // RenderScene adds the returned value to DrawnCount. A fixed 7 makes the number of draws
  // readable from the total, even for a system that has been deleted since.
  int32_t Render() override {
    ++Draws;
    return 7;
  }
  int Draws = 0;
};

TEST_F(EffectFactoryTest, FinishedSystemIsDrawnOnceMoreThenItsSlotFreed) {
  TEngine& e = Start();
  auto* running = new CountedSystem;
  auto* done = new CountedSystem;
  done->Done = true;
  // The list is filled directly, bypassing the factory, so the engine now holds these pointers and
  // deletes the finished one itself.
  e.ParticleSystems = {running, done};
  e.DrawnCount = 0;
  e.RenderScene(0, 0);
  EXPECT_EQ(running->Draws, 1);
  // 14 is two draws of 7, so the finished system was drawn before it was deleted. Its own counter
  // can no longer be read: the object is gone.
  EXPECT_EQ(e.DrawnCount, 14);
  EXPECT_EQ(e.ParticleSystems[1], nullptr);
  EXPECT_EQ(e.CreateParticleEffect(D3DVECTOR{}, 5, 0, nullptr, 1), 1);

  // The second argument is a mask of kinds to skip. The running system keeps its count of 1,
  // although the pass ran again.
  e.RenderScene(0, KindBit(KindParticleSystem));  // left out
  EXPECT_EQ(running->Draws, 1);
}

// The opaque pass (1) comes before the shadow quad, the transparent one (2) after it: what blends
// and writes no depth (particle systems, blended images) is drawn in the second, so the quad
// never darkens it; 3D texts are drawn in the first.
TEST_F(EffectFactoryTest, PassesDrawTextsOpaqueAndParticlesAndBlendedImagesTransparent) {
  TEngine& e = Start();
  // Which pass visits an image or particle system shows in its deletion: each is marked
  // finished. A text is never deleted by a pass; its drawn vertices show the visit.
  int32_t solid = -1;
  // Refills the lists for each case with three finished images and one finished system. It
  // overwrites Images without deleting, so the previous case must have emptied the list first.
  const auto fill = [&] {
    e.Images = {nullptr, nullptr};
    solid = Image("pic.jpg");
    // Mode 0 makes this the one opaque image. The other two keep modes 3 and 5 and count as
    // blended.
    e.Images[std::size_t(solid)]->SetBlendMode(0);
    for (const int32_t index : {solid, Image("pic.jpg"), Image("pic.jpg", 0.5f)})
      e.Images[std::size_t(index)]->Finished = true;
    e.ParticleSystems[std::size_t(e.CreateParticleEffect(D3DVECTOR{}, 5, 0, nullptr, 1))]->Done =
        true;
  };
  // Mode 0 visits everything, so nothing is left. Mode 1 visits the opaque image, leaving 2 images
  // and the system. Mode 2 visits the two blended images and the system, leaving the opaque one.
  // The text's single glyph gives 4 vertices in modes 0 and 1.
  const struct {
    uint8_t mode;
    int images, systems;  // left after the pass
    bool solidLeft;
    int32_t textVertices;
  } cases[] = {{0, 0, 0, false, 4}, {1, 2, 1, false, 4}, {2, 1, 0, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.mode));
    fill();
    // Images draw: the pass runs inside a scene.
    ASSERT_EQ(e.Device->BeginScene(), D3D_OK);
    e.RenderScene(c.mode, 0);
    EXPECT_EQ(e.CountObjects(KindImage), c.images);
    EXPECT_EQ(e.CountObjects(KindParticleSystem), c.systems);
    EXPECT_EQ(e.Images[std::size_t(solid)] != nullptr, c.solidLeft);
    e.DeleteLoggedObjects();
    // Frees what the pass left behind; deleting a null slot does nothing. The lists are cleared
    // right after, so neither the second RenderScene nor the next fill() meets a dangling pointer.
    for (auto* i : e.Images) delete i;
    for (auto* s : e.ParticleSystems) delete s;
    e.Images.clear();
    e.ParticleSystems.clear();

    // The other lists are empty by now, so DrawnCount holds the text's vertices alone. Its
    // deletion at the end must succeed, which shows that the pass left it in place.
    const int32_t text = e.CreateText3D("A", D3DVECTOR{}, 1, 1, 0, 0, false, "A|a", false, 0, 0);
    e.DrawnCount = 0;
    e.RenderScene(c.mode, 0);
    e.Device->EndScene();
    EXPECT_EQ(e.DrawnCount, c.textVertices);
    EXPECT_TRUE(e.DeleteObject(KindText3D, text));
  }
}

TEST_F(EffectFactoryTest, OverlaysCountFontsAndSpritesAndDeleteTheFinished) {
  TEngine& e = Start();
  const int32_t font = e.CreateTextureFont("font.jpg", "a", D3DVECTOR{}, 0, 0, 0);
  e.CreateTextureFont("font.jpg", "b", D3DVECTOR{}, 0, 0, 0);
  const int32_t text = ScreenText("one", 10, 10);
  // Placed well below the first text; at the same place it would replace that text instead of
  // adding a second sprite.
  ScreenText("two", 10, 300);
  e.TextureFonts[std::size_t(font)]->Finished = true;
  TextAt(text).Dead = true;
  e.DrawnCount = 0;
  ASSERT_EQ(e.Device->BeginScene(), D3D_OK);  // the overlays draw
  EXPECT_TRUE(e.RenderOverlays());
  e.Device->EndScene();
  // Each one-letter font text counts 6 and each sprite 4, so 2 * 6 + 2 * 4 = 20. The finished pair
  // is included: it is drawn in this pass and removed afterwards.
  EXPECT_EQ(e.DrawnCount, 2 * 6 + 2 * 4);
  EXPECT_EQ(e.TextureFonts[std::size_t(font)], nullptr);
  EXPECT_EQ(e.Sprites[std::size_t(text)], nullptr);
  EXPECT_EQ(CountEntries(e.TextureFonts) + CountEntries(e.Sprites), 2);
}

TEST_F(EffectFactoryTest, LostDeviceAndCleanupWalkTheNewLists) {
  TEngine& e = Start();
  Image("pic.jpg");
  ScreenText("one", 10, 10);
  e.CreateTextureFont("font.jpg", "a", D3DVECTOR{}, 0, 0, 0);
  e.CreateBackground("sky.jpg", 0, 1, false, 0);
  e.CreateParticleEffect(D3DVECTOR{}, 0, 0, nullptr, 1);
  EXPECT_EQ(e.InvalidateDeviceObjects(), D3D_OK);
  // Invalidating releases the device's sprite but keeps the renderer object, so the pointer to the
  // renderer stays usable and restoring can fill it again.
  EXPECT_EQ(e.SpriteRenderer->Sprite, nullptr);
  EXPECT_EQ(e.RestoreDeviceObjects(), D3D_OK);
  EXPECT_NE(e.SpriteRenderer->Sprite, nullptr);

  // A font whose texture went away stops the restore with a failure.
  TD3DTextureFont& font = *e.TextureFonts[0];
  // The texture is deleted, the index reset and the name pointed at a missing file, so the restore
  // has neither a texture to reuse nor a file to load.
  e.DeleteObject(KindTexture, font.TextureIndex);
  font.TextureIndex = -1;
  font.FontTexture = "gone.jpg";
  EXPECT_LT(e.RestoreDeviceObjects(), 0);

  // Cleanup has to work after the failed restore too. It empties the lists altogether, whereas
  // deleting one object only frees its slot.
  e.Cleanup();
  EXPECT_TRUE(e.Images.empty() && e.Sprites.empty() && e.TextureFonts.empty() &&
              e.ParticleSystems.empty());
  EXPECT_EQ(e.Background, nullptr);
  EXPECT_EQ(e.SpriteRenderer, nullptr);
}

}  // namespace
}  // namespace korvane::engine::testing

