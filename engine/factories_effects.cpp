// The engine's factories for images and image fields, 3D texts, screen texts, texture fonts and
// the background.
#include <exception>
#include <memory>

#include "effects/background.h"
#include "effects/image.h"
#include "effects/sprite.h"
#include "effects/text3d.h"
#include "effects/texture_font.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "platform/vcl/graphics.h"

namespace korvane::engine {

namespace {

// Position and Rotation are references, so an instance must not outlive the vectors its caller
// passed in. Both factories that fill it use positional braces: the field order here has to match
// theirs, and swapping two of the neighbouring uint8_t fields would still compile.
struct ImageArgs {
  const D3DVECTOR& Position;
  const D3DVECTOR& Rotation;
  float Width, Height;
  uint8_t FlagA, Billboard, Lighting, FlagC;
  bool Pickable;
  float Transparency;
  uint8_t BlendMode;
  int16_t TileU, TileV;
  int32_t Colour;
};

}  // namespace

// An image with one animation per record. A record whose texture cannot be made, or that the
// image refuses (too many animations or frames, no columns or rows), is logged and left out (the
// image stays, without that animation).
static int32_t makeImage(TEngine& e, const ImageArgs& a, const TAnimInfo* records, std::size_t n,
                         bool picturesAllowed) {
  const int32_t slot = TakeSlot(e, KindImage, e.Images);
  // Transparency picks the constructor path. A non-zero value goes to Create and BlendMode is
  // ignored; zero goes to CreateBlend, which gets BlendMode instead. With Transparency 0.5 and
  // BlendMode 2, the 2 is never passed on.
  TD3DImage* image =
      a.Transparency != 0
          ? TD3DImage::Create(slot, a.Width, a.Height, a.Position, a.Rotation, a.FlagA,
                              a.Lighting != 0, a.FlagC != 0, a.Billboard != 0,
                              D3DCOLOR(a.Colour), a.Transparency)
          : TD3DImage::CreateBlend(slot, a.Width, a.Height, a.Position, a.Rotation, a.FlagA,
                                   a.Lighting != 0, a.FlagC != 0, a.Billboard != 0,
                                   D3DCOLOR(a.Colour), a.BlendMode);
  e.Images[std::size_t(slot)] = image;
  image->SetTiling(a.TileU, a.TileV);
  image->SetPickable(a.Pickable);
  for (std::size_t i = 0; i < n; ++i) {
    const TAnimInfo& r = records[i];
    const bool keyed = r.ColourKeyed != 0;
    // A record's own bitmap wins over its texture name, but only where the caller allows pictures.
    // The texture made from it is named after the slot, so slot 7 gives "Img7".
    const int32_t texture =
        picturesAllowed && r.Picture
            ? e.CreateTextureFromBitmap(r.Picture, "Img" + std::to_string(slot), keyed,
                                        vcl::TColor(r.ColourKey), false, 1)
            : e.LoadTexture(r.TextureName, keyed, vcl::TColor(r.ColourKey));
    // A negative index means there is no texture, so there is no reference to give back before
    // going on to the next record.
    if (texture < 0) {
      e.Log("Texture " + r.TextureName + " not found");
      continue;
    }
    // A record the image refuses (logged there) gives its texture reference back.
    if (image->AddAnimation(texture, r.Mode, int8_t(r.FramesPerSecond), r.FrameCount, r.Columns,
                            r.Rows) < 0)
      e.DeleteObject(KindTexture, texture);
  }
  e.LogObject(KindImage, slot);
  // The slot is returned even when no record produced an animation, so a valid index does not
  // prove that the image has something to show.
  return slot;
}

int32_t TEngine::CreateImage(const D3DVECTOR& Position, const D3DVECTOR& Rotation,
                             const TAnimInfo& AnimInfo, float Width, float Height, uint8_t FlagA,
                             uint8_t Billboard, uint8_t Lighting, uint8_t FlagC, bool Pickable,
                             float Transparency, uint8_t BlendMode, int16_t TileU, int16_t TileV,
                             int32_t Colour) {
  const ImageArgs args{Position, Rotation,     Width,     Height, FlagA, Billboard, Lighting,
                       FlagC,    Pickable,     Transparency, BlendMode, TileU, TileV, Colour};
  // AnimInfo is handled as an array of one record, and its Picture may be used.
  return makeImage(*this, args, &AnimInfo, 1, true);
}

int32_t TEngine::CreateAnimatedImage(const D3DVECTOR& Position, const D3DVECTOR& Rotation,
                                     const TArrAnimInfo& Animations, float Width, float Height,
                                     uint8_t FlagA, uint8_t Billboard, uint8_t Lighting,
                                     uint8_t FlagC, bool Pickable, float Transparency,
                                     uint8_t BlendMode, int16_t TileU, int16_t TileV,
                                     int32_t Colour) {
  // An empty list is turned away before makeImage takes a slot, so nothing has to be undone.
  if (Animations.empty()) return -1;
  const ImageArgs args{Position, Rotation,     Width,     Height, FlagA, Billboard, Lighting,
                       FlagC,    Pickable,     Transparency, BlendMode, TileU, TileV, Colour};
  // Pictures are switched off here: a record's Picture is ignored and its texture is loaded by
  // TextureName.
  return makeImage(*this, args, Animations.data(), Animations.size(), false);
}

int32_t TEngine::CreateImageArray(const D3DVECTOR& V1, const D3DVECTOR& V2, const D3DVECTOR& V3,
                                  int32_t N1, int32_t N2, uint8_t Kind, float Size, uint8_t Flags,
                                  const std::string& TextureName, float Transparency,
                                  int32_t Colour) {
  // The slot is reserved first because the constructors need its number. From here on, a failure
  // has to hand it back.
  const int32_t slot = TakeSlot(*this, KindImage, Images);
  const D3DCOLOR colour = D3DCOLOR(Colour);
  try {
    TD3DImage* field;
    // Kind selects the class: 1 to 6 build grass, 7 to 11 build trees, and other values, such as 0
    // or 12, build the general array. TextureName reaches only the general array; for grass and
    // trees the argument has no effect.
    if (Kind >= 1 && Kind <= 6)
      field = new TImgArrGrass(slot, V1, V2, V3, N1, N2, Kind, Size, Flags, colour, Transparency);
    else if (Kind >= 7 && Kind <= 11)
      field = new TImgArrTrees(slot, V1, V2, V3, N1, N2, Kind, Size, Flags, colour, Transparency);
    else
      field = new TImageArray(slot, V1, V2, V3, N1, N2, Kind, Size, Flags, TextureName, colour,
                              Transparency);
    // The pointer is stored only after the constructor has returned, so a throw never leaves a
    // half-built field in the list.
    Images[std::size_t(slot)] = field;
  } catch (const std::exception&) {
    GiveBackSlot(Images, slot);  // the field reported its own error; the slot stays free
    return -1;
  }
  LogObject(KindImage, slot);
  return slot;
}

// Returns the new text's slot, or -1 when the constructor throws. The constructor receives Lists
// but not Text; the string is set afterwards through SetText, outside the try block, so an
// exception from there would reach the caller.
int32_t TEngine::CreateText3D(const std::string& Text, const D3DVECTOR& Position, float V1,
                              float V2, uint8_t V3, uint8_t V4, bool Lit,
                              const std::string& Lists, bool FrustumCulled, uint8_t V5,
                              int32_t V6) {
  const int32_t slot = TakeSlot(*this, KindText3D, Texts3D);
  TD2DText* text = nullptr;
  try {
    text = new TD2DText(Lists, Position, V1, V2, V3 != 0, V4 != 0, V5, V6);
  } catch (const std::exception& error) {
    Log(error.what());
    GiveBackSlot(Texts3D, slot);
    return -1;
  }
  Texts3D[std::size_t(slot)] = text;
  text->SetLighting(Lit);
  text->SetText(Text);
  text->FrustumTest = FrustumCulled;
  LogObject(KindText3D, slot);
  return slot;
}

namespace {

TFloatRect screenRect(const TD3DSprite& s) {
  TFloatRect r;
  // GetBounds fills its arguments in the order right, left, bottom, top. Passing them in the usual
  // left-first order would compile and swap the edges.
  s.GetBounds(r.Right, r.Left, r.Bottom, r.Top);
  return r;
}

}  // namespace

// A living text at exactly the same X and Y is reused: only its string changes, its index is
// returned, and the font, size, colours, fade and picture arguments are ignored. Otherwise a new
// text is built, measured, and moved down if AvoidOverlap asks for it.
int32_t TEngine::CreateScreenText(const std::string& FontName, const std::string& Text,
                                  int32_t Size, int32_t FontColour, float X, float Y,
                                  int32_t ShadowOffset, int32_t Duration, uint8_t Flag,
                                  int32_t Alpha, int32_t FadeStep, const TTextPicture* Picture,
                                  int32_t ShadowColour, bool AvoidOverlap) {
  // A dead text is on its way out: the new one never goes into it, nor makes room for it.
  for (TD3DSprite* sprite : Sprites) {
    // The cast yields null for other kinds of sprite and for null entries, so both are passed
    // over.
    auto* existing = dynamic_cast<TScreenText*>(sprite);
    if (existing && !existing->Dead && existing->Position.x == X && existing->Position.y == Y) {
      existing->SetText(Text, nullptr);
      return existing->EngineIndex;
    }
  }
  // This check follows the reuse loop, so updating an existing text works even with an empty font
  // name or a size of zero. No slot has been taken yet, so returning needs no clean-up.
  if (FontName.empty() || Size <= 0) return -1;
  // The renderer is created by the first text that gets this far and shared by later ones.
  if (!SpriteRenderer) SpriteRenderer = new TDXSprite;

  TTextInfo info;
  info.Text = Text;
  info.FontName = FontName;
  info.Size = Size;
  info.FontColour = FontColour;
  info.ShadowOffset = ShadowOffset;
  info.ShadowColour = ShadowColour;
  info.TextureIndex = -1;
  vcl::TBitmap measured;
  measured.SetPixelFormat(vcl::pf16bit);
  // This bitmap is local and serves for measuring: its width and height are copied into the text
  // below, and the bitmap itself goes when the function returns.
  MakeTxtBmp(info, measured);

  const int32_t slot = TakeSlot(*this, KindSprite, Sprites);
  auto* text = new TScreenText(X, Y, Flag, Alpha, FadeStep, float(Duration));
  Sprites[std::size_t(slot)] = text;
  text->EngineIndex = slot;
  text->TextInfo = info;
  text->BitmapWidth = measured.Width();
  text->BitmapHeight = measured.Height();
  text->SetText(Text, Picture);

  // Every text still drawn counts, a fading one too: a new text laid over a half-faded one
  // leaves neither readable.
  if (AvoidOverlap) {
    D3DVIEWPORT9 viewport{};
    GetViewport(viewport);
    // Each pass compares one measured rectangle with the other texts and moves the new one down 10
    // for every hit, so two hits in a pass move Y from 100 to 120. The next pass measures again.
    // The loop ends on a pass without hits, or once Y exceeds the viewport height: with a height
    // of 600, a hit at 595 gives 605 and resets the position.
    for (;;) {
      const TFloatRect mine = screenRect(*text);
      bool overlapped = false;
      for (TD3DSprite* sprite : Sprites) {
        auto* other = dynamic_cast<TScreenText*>(sprite);
        // Texts with the same string do not count as obstacles, so identical messages may lie on
        // top of each other.
        if (!other || other == text || !other->Visible || other->Finished || other->Dead ||
            other->GetAlpha() <= 0 || other->TextInfo.Text == Text)
          continue;
        TFloatRect common;
        if (IntersectFloatRect(mine, screenRect(*other), common)) {
          text->Position.y += 10;
          overlapped = true;
        }
      }
      if (!overlapped) break;
      if (text->Position.y > float(viewport.Height)) {
        text->SetPosition(X, Y);  // no room below: back to where it was asked for
        break;
      }
    }
  }
  LogObject(KindSprite, slot);
  return slot;
}

int32_t TEngine::CreateTextureFont(const std::string& FontTextureName, const std::string& Text,
                                   const D3DVECTOR& Position, uint8_t C, int32_t Colour,
                                   uint8_t Flags) {
  const int32_t slot = TakeSlot(*this, KindTextureFont, TextureFonts);
  TD3DTextureFont* font = nullptr;
  try {
    font = new TD3DTextureFont(FontTextureName, Text, Position, 0, C != 0, Colour, Flags != 0);
  } catch (const std::exception& error) {
    Log(std::string(error.what()) + " " + FontTextureName);
  }
  // Two failures meet here: a constructor that threw, leaving font null, and one that finished
  // with Valid unset. Deleting null does nothing, so both share the same clean-up, but only the
  // throw is logged here.
  if (!font || !font->Valid) {
    delete font;
    GiveBackSlot(TextureFonts, slot);
    return -1;
  }
  TextureFonts[std::size_t(slot)] = font;
  LogObject(KindTextureFont, slot);
  return slot;
}

// Replaces the current background. An empty TextureName just removes it, though the stamp and the
// log entry are still made. There is a single background, hence the fixed index 0.
void TEngine::CreateBackground(const std::string& TextureName, uint8_t TileTexels,
                               uint8_t UseBuffers, bool ColorKeyed, vcl::TColor ColorKey) {
  FreeBackground();
  if (!TextureName.empty()) {
    const int32_t texture = LoadTexture(TextureName, ColorKeyed, ColorKey);
    Background = new TD3DBackground(texture, TileTexels != 0, UseBuffers != 0);
  }
  StampSlot(KindBackground, 0);
  LogObject(KindBackground, 0);
}

void TEngine::FreeBackground() {
  delete Background;
  // Clearing the pointer lets this be called repeatedly, and keeps CreateBackground with an empty
  // name from leaving a dangling one.
  Background = nullptr;
}

}  // namespace korvane::engine
