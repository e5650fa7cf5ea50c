// The billboard image on the null device: its animations and their texture references, the
// refusals that come from the game's tables, switching animations after a loop, tiling and the
// atlas cell, the billboard turn, the flight to a target, the blend modes' state blocks, the
// device left as found, and the lost-device protocol.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <tuple>

#include "engine/effect_params.h"
#include "platform/d3d9/device.h"
#include "platform/vcl/graphics.h"
#include "tests/effects/image_fixture.h"
#include "tests/scene/scene_fixture.h"

namespace korvane::engine::testing {
namespace {

// Reads the whole log in one go and opens it afresh on each call. A log that cannot be opened
// gives an empty string, so the searches in it fail as ordinary expectations.
std::string EngineLog() {
  std::ifstream in(TEngine::LogFileName());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// AddAnimation takes over a reference the caller already holds and adds none of its own: the atlas
// still counts 1 after it. A texture used by a second animation therefore needs an IncRef first,
// as in the last part of this test and in many below.
TEST_F(ImageTest, AnimationReadsItsTextureAndGivesItsReferenceBack) {
  const int32_t atlas = SolidTexture(E(), "atlas", 64, 32, 0xFFFF0000);
  const int32_t same = SolidTexture(E(), "same", 64, 32, 0xFF00FF00);
  const int32_t other = SolidTexture(E(), "other", 32, 32, 0xFF0000FF);
  TD3DImage* image = AddImage(E(), {0, 0, 0}, 1, 1);
  // Four frames in 2 x 2 cells of a 64 x 32 texture: each frame is 64 / 2 = 32 wide and 32 / 2 =
  // 16 high.
  ASSERT_EQ(image->AddAnimation(atlas, 7, 10, 4, 2, 2), 0);
  const TAnimation& a = image->Animations[0];
  EXPECT_EQ(a.TextureWidth, 64);
  EXPECT_EQ(a.FrameWidth, 32);
  EXPECT_EQ(a.FrameHeight, 16);
  EXPECT_EQ(a.Mode, 7);
  EXPECT_EQ(a.FramesPerSecond, 10);
  EXPECT_EQ(image->Texture, atlas);
  EXPECT_EQ(image->CurrentAnimation, 0);

  // Another size is refused; the same size is taken, no reference changing hands.
  EXPECT_FALSE(image->SetAnimationTexture(0, other));
  // 99 names no texture; the next call has a fitting texture but names animation 1, which does not
  // exist. Both must leave the animation's texture as it was.
  EXPECT_FALSE(image->SetAnimationTexture(0, 99));
  EXPECT_FALSE(image->SetAnimationTexture(1, same));
  EXPECT_EQ(image->Animations[0].Texture, atlas);
  EXPECT_TRUE(image->SetAnimationTexture(0, same));
  EXPECT_EQ(image->Animations[0].Texture, same);
  EXPECT_EQ(RefCount(atlas), 1);
  EXPECT_EQ(RefCount(same), 1);

  // A second image on the atlas holds a reference of its own and gives it back when deleted.
  E().Textures[std::size_t(atlas)]->IncRef();
  TD3DImage* second = AddImage(E(), {0, 0, 0}, 1, 1);
  ASSERT_EQ(second->AddAnimation(atlas, 1, 5, 1, 1, 1), 0);
  EXPECT_EQ(RefCount(atlas), 2);
  // Deleting gives back only the reference the second image took over, so the count falls from 2
  // to 1 and the texture stays.
  EXPECT_TRUE(E().DeleteObject(KindImage, second->Tag));
  EXPECT_EQ(RefCount(atlas), 1);
}

TEST_F(ImageTest, RefusedAnimationsAnswerMinusOneWithALogLineAndAddNothing) {
  const int32_t t = SolidTexture(E(), "atlas", 16, 16, 0xFFFFFFFF);
  TD3DImage* image = AddImage(E(), {0, 0, 0}, 1, 1);
  struct Case {
    int32_t texture, frames, columns, rows;
  };
  // Each case breaks one rule: 129 frames is one over the limit although 16 x 16 cells would hold
  // them, a grid without columns or rows has no cell size, and -1 and 42 name no texture.
  for (Case c : {Case{t, 129, 16, 16}, Case{t, 4, 0, 2}, Case{t, 4, 2, 0}, Case{-1, 1, 1, 1},
                 Case{42, 1, 1, 1}})
    EXPECT_EQ(image->AddAnimation(c.texture, 7, 5, c.frames, c.columns, c.rows), -1)
        << c.texture << " " << c.frames << " " << c.columns << " x " << c.rows;
  EXPECT_TRUE(image->Animations.empty());
  // A refused call does not consume the reference: it still belongs to the caller, who has to
  // release it or use it again.
  EXPECT_EQ(RefCount(t), 1);
  // Fills the image to its limit. 128 frames in 16 x 8 cells is exactly the largest count allowed,
  // so these calls must pass where 129 failed, and each one uses up a reference of its own.
  for (int i = 0; i < TD3DImage::MaxAnimations; ++i) {
    E().Textures[std::size_t(t)]->IncRef();
    ASSERT_EQ(image->AddAnimation(t, 1, 5, 128, 16, 8), i);
  }
  // Nothing is wrong with these arguments; only the full list makes the call fail.
  EXPECT_EQ(image->AddAnimation(t, 1, 5, 1, 1, 1), -1);
  EXPECT_EQ(image->Animations.size(), 128u);
  // Read only now, after the last refusal, so that one search covers the messages for the full
  // list, the frame count and the grid.
  const std::string log = EngineLog();
  EXPECT_NE(log.find("more than 128 animations"), std::string::npos) << log;
  EXPECT_NE(log.find("more than 128 frames"), std::string::npos);
  EXPECT_NE(log.find("no columns or rows"), std::string::npos);

  // The factory gives the texture it made for a refused record back.
  std::unique_ptr<vcl::TBitmap> picture(new vcl::TBitmap(8, 8, vcl::pf24bit));
  TAnimInfo info;
  MakeAnimInfo(info, 7, 4, 0, 2, 5, "", 0, 0);
  // The record only borrows the bitmap: the unique_ptr still owns it and frees it at the end of
  // the test.
  info.Picture = picture.get();
  // Counted before the image is made. An equal count afterwards shows that the texture made from
  // the picture did not outlive the refused animation.
  const int32_t textures = E().CountObjects(KindTexture);
  const int32_t i = E().CreateImage(D3DVECTOR{}, D3DVECTOR{}, info, 1, 1, 0, 0, 0, 0, true, 0, 4,
                                    1, 1, 0);
  // The refusal concerns the animation alone: the image itself is still created and gets a valid
  // index.
  ASSERT_GE(i, 0);
  EXPECT_TRUE(E().Images[std::size_t(i)]->Animations.empty());
  EXPECT_EQ(E().CountObjects(KindTexture), textures);
}

// FlyTo is accepted and sets Flying, but without an animation the position never advances, so the
// image stays at x = 1 and the flight stays pending.
TEST_F(ImageTest, ImageWithoutAnimationsNeitherAnimatesNorFliesAndIsStillDrawn) {
  const int32_t t = SolidTexture(E(), "plain", 8, 8, 0xFFFFFFFF);
  TD3DImage* image = AddImage(E(), {1, 0, 0}, 1, 1);
  image->SetTexture(t);
  image->FlyTo(D3DVECTOR{5, 0, 0}, true, 10, 0);
  NullLog().Clear();
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(image->Render(), 4);
  EXPECT_FLOAT_EQ(image->Position.x, 1);
  EXPECT_TRUE(image->Flying);
  const auto draws = NullLog().Draws();
  // One draw for each Render, all with the texture given directly through SetTexture, since there
  // is no animation to supply one.
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0]->draw.textures[0], E().Textures[std::size_t(t)]->Texture);
  EXPECT_EQ(draws[0]->draw.primitive, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(draws[0]->draw.primitiveCount, 2u);
}

// Every update of an animation of one frame in mode 7 sees a wrapped loop.
TD3DImage* Wrapping(TEngine& e, int animations) {
  const int32_t t = SolidTexture(e, "loop", 8, 8, 0xFFFFFFFF);
  TD3DImage* image = AddImage(e, {0, 0, 0}, 1, 1);
  for (int i = 0; i < animations; ++i) {
    // The new texture comes with one reference, which the first animation takes over; each further
    // animation needs another.
    if (i) e.Textures[std::size_t(t)]->IncRef();
    image->AddAnimation(t, 7, 20, 1, 1, 1);
  }
  return image;
}

// Animation 1 is never a target of the random switch. With two animations nothing can be chosen,
// with three only 2, with four 2 or 3.
TEST_F(ImageTest, WrappedLoopsSwitchToTheLaterAnimationsAboutOneTimeInFive) {
  for (int count : {2, 3, 4}) {
    SCOPED_TRACE(count);
    TD3DImage* image = Wrapping(E(), count);
    // A fixed seed makes the draws from the C generator repeat from run to run, so the measured
    // share does not wander.
    std::srand(12345);
    int switched = 0;
    std::set<int> targets;
    for (int i = 0; i < 10000; ++i) {
      image->Update();
      if (image->CurrentAnimation != 0) {
        ++switched;
        targets.insert(image->CurrentAnimation);
        // Back to animation 0 for the next round. Left where it was, the image would be counted as
        // switched again in later rounds without a new switch.
        image->CurrentAnimation = 0;
      }
    }
    if (count == 2) {
      EXPECT_EQ(switched, 0);
    } else {
      // At a rate of 0.19 over 10000 rounds the standard deviation is about 0.004, so the margin
      // of 0.02 is some five deviations wide.
      EXPECT_NEAR(switched / 10000.0, 0.19, 0.02);
      EXPECT_EQ(targets, (count == 3 ? std::set<int>{2} : std::set<int>{2, 3}));
    }
  }
}

// Animation 0 loops in mode 7, while animation 1 in mode 3 runs through its two frames once and
// then hands back to animation 0.
TEST_F(ImageTest, AnEndedRunReturnsToAnimationZeroAndTheCurrentOneIsNotRestarted) {
  const int32_t t = SolidTexture(E(), "atlas", 16, 16, 0xFFFFFFFF);
  E().Textures[std::size_t(t)]->IncRef();
  TD3DImage* image = AddImage(E(), {0, 0, 0}, 1, 1);
  image->AddAnimation(t, 7, 20, 4, 2, 2);
  image->AddAnimation(t, 3, 20, 2, 2, 2);
  // At 20 frames a second one Update advances one frame in this fixture, so two updates lead from
  // frame 0 to frame 2.
  image->Update();
  image->Update();
  EXPECT_EQ(image->Animations[0].CurrentFrame, 2);
  image->SetAnimation(0);  // already playing: not restarted
  EXPECT_EQ(image->Animations[0].CurrentFrame, 2);
  image->SetAnimation(7);  // no such animation
  EXPECT_EQ(image->CurrentAnimation, 0);
  image->SetAnimation(1);
  EXPECT_EQ(image->CurrentAnimation, 1);
  EXPECT_EQ(image->Animations[1].State, AnimRunning);
  image->Update();  // frame 1
  image->Update();  // the run ends: back to animation 0, restarted
  EXPECT_EQ(image->CurrentAnimation, 0);
  // Animation 0 stood at frame 2 when it was left, so a 0 here proves a restart and not a
  // resumption.
  EXPECT_EQ(image->Animations[0].CurrentFrame, 0);
}

// The value the last SetSamplerState(0, type, ...) before the first draw gave.
DWORD SamplerAtDraw(DWORD type) {
  const auto& calls = NullLog().Calls();
  // Stays 0 if the sampler state was never set. No Direct3D address mode has that value, so a
  // missing call cannot pass for a correct one.
  DWORD value = 0;
  for (const LoggedCall& c : calls) {
    // Render puts the device's states back after drawing. Reading on past the draw would return
    // the restored value instead of the one the quad was drawn with.
    if (c.isDraw) break;
    if (std::strcmp(c.method, "SetSamplerState") == 0 && c.arg(0) == 0 && c.arg(1) == type)
      value = c.arg(2);
  }
  return value;
}

TEST_F(ImageTest, TilesChooseTheAddressingAndRepeatTheFrame) {
  const int32_t t = SolidTexture(E(), "tile", 8, 8, 0xFFFFFFFF);
  TD3DImage* image = AddImage(E(), {0, 0, 0}, 1, 1);
  image->AddAnimation(t, 1, 5, 1, 1, 1);
  NullLog().Clear();
  image->Render();
  EXPECT_EQ(SamplerAtDraw(D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_CLAMP));
  EXPECT_EQ(SamplerAtDraw(D3DSAMP_ADDRESSV), DWORD(D3DTADDRESS_CLAMP));
  EXPECT_FLOAT_EQ(image->QuadColoured[2].Tu, 1);

  // Three repeats across and one down: u runs to 3 and needs wrapping, while v ends at 1 and stays
  // clamped. The two directions are chosen separately.
  image->SetTiling(3, 1);
  NullLog().Clear();
  image->Render();
  EXPECT_EQ(SamplerAtDraw(D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_WRAP));
  EXPECT_EQ(SamplerAtDraw(D3DSAMP_ADDRESSV), DWORD(D3DTADDRESS_CLAMP));
  // The strip's vertices run bottom left, top left, bottom right, top right. Texture v grows
  // downwards, so the bottom ones have v = 1.
  const float u[4] = {0, 0, 3, 3}, v[4] = {1, 0, 1, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(image->QuadColoured[i].Tu, u[i]) << i;
    EXPECT_FLOAT_EQ(image->QuadColoured[i].Tv, v[i]) << i;
  }
}

TEST_F(ImageTest, AnAtlasShowsTheSameCellLitAndUnlit) {
  const int32_t t = SolidTexture(E(), "atlas", 64, 32, 0xFFFFFFFF);
  // Two images share the atlas, and each takes over one reference.
  E().Textures[std::size_t(t)]->IncRef();
  TD3DImage* unlit = AddImage(E(), {0, 0, 0}, 1, 1, 0, false);
  TD3DImage* lit = AddImage(E(), {0, 0, 0}, 1, 1, 0, true);
  for (TD3DImage* image : {unlit, lit}) {
    image->AddAnimation(t, 1, 5, 8, 4, 2);
    image->Animations[0].CurrentFrame = 6;  // column 2, row 1
  }
  NullLog().Clear();
  unlit->Render();
  lit->Render();
  // Frame 6 in a grid of four columns and two rows lies in column 6 % 4 = 2 and row 6 / 4 = 1, so
  // u runs from 2/4 to 3/4 and v from 1/2 to 1.
  const float u[4] = {0.5f, 0.5f, 0.75f, 0.75f}, v[4] = {1, 0.5f, 1, 0.5f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(unlit->QuadColoured[i].Tu, u[i]) << i;
    EXPECT_FLOAT_EQ(unlit->QuadColoured[i].Tv, v[i]) << i;
    EXPECT_FLOAT_EQ(lit->QuadLit[i].Tu, u[i]) << i;
    EXPECT_FLOAT_EQ(lit->QuadLit[i].Tv, v[i]) << i;
  }
  const auto draws = NullLog().Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0]->draw.fvf, DWORD(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1));
  // Position 12 bytes, diffuse 4, specular 4 and one texture coordinate pair 8 make 28. The lit
  // vertex has a 12-byte normal in place of the two colours: 12 + 12 + 8 = 32.
  EXPECT_EQ(draws[0]->draw.stride, 28u);
  EXPECT_EQ(draws[1]->draw.fvf, DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
  EXPECT_EQ(draws[1]->draw.stride, 32u);
  EXPECT_FLOAT_EQ(lit->QuadLit[0].Normal.z, 1);
  EXPECT_EQ(unlit->QuadColoured[0].Diffuse, 0xFFFFFFFFu);
}

TEST_F(ImageTest, BillboardTurnsToTheEyeAndKeepsItsMatrixInLineWithIt) {
  TD3DImage* image = AddImage(E(), {0, 0, 5}, 2, 1, 0, false, true);
  E().Eye = D3DXVECTOR3(4, 0, 5);  // straight along +x
  image->UpdateMatrices();
  // A turn by angle a about y takes local -z to (-sin a, 0, -cos a). For a = -90 degrees that is
  // +x, the direction of the eye.
  EXPECT_NEAR(image->Rotation.y, -M_PI / 2, 1e-6);
  // The quad's drawn face (toward local -z) looks at the eye.
  D3DXVECTOR3 facing;
  const D3DXVECTOR3 back(0, 0, -1);
  // TransformNormal leaves out the translation, so the image's place at z = 5 does not disturb the
  // direction.
  D3DXVec3TransformNormal(&facing, &back, &image->World);
  EXPECT_GT(facing.x, 0);
  E().Eye = D3DXVECTOR3(-4, 0, 5);
  image->UpdateMatrices();
  EXPECT_NEAR(image->Rotation.y, M_PI / 2, 1e-6);

  // Copies taken before the move. The eye then shares the image's x, and in that position
  // UpdateMatrices must leave matrix and box untouched byte for byte, so even the new z of 7 is
  // not taken over.
  const D3DXMATRIX before = image->World;
  const TBoundingBox box = image->WorldBox;
  image->SetPositionRaw(D3DVECTOR{0, 0, 7});
  E().Eye = D3DXVECTOR3(0, 3, -2);
  image->UpdateMatrices();
  EXPECT_EQ(std::memcmp(&image->World, &before, sizeof before), 0);
  EXPECT_EQ(std::memcmp(&image->WorldBox, &box, sizeof box), 0);
  // Not a billboard: the position is taken.
  image->Billboard = false;
  image->UpdateMatrices();
  EXPECT_FLOAT_EQ(image->World._43, 7);
}

TEST_F(ImageTest, FlightEndsPastTheTargetAndTheEngineDeletesTheHiddenImage) {
  TD3DImage* image = AddImage(E(), {0, 0, 0}, 1, 1);
  const int32_t t = SolidTexture(E(), "fly", 8, 8, 0xFFFFFFFF);
  image->AddAnimation(t, 1, 5, 1, 1, 1);
  image->FlyTo(D3DVECTOR{1, 0, 0}, true, 3, 0);  // 0.3 a frame
  EXPECT_FLOAT_EQ(image->ArriveDistance, 0.25f);
  EXPECT_FLOAT_EQ(image->NearDistance, 0.5f);
  // The slot number is kept because the engine deletes the image during the loop, after which the
  // pointer must not be used.
  const int32_t slot = image->Tag;
  int passedAt = -1, deletedAt = -1;
  float last = 0;
  for (int frame = 1; frame <= 10 && deletedAt < 0; ++frame) {
    E().RenderScene(0, 0);
    // The slot is checked before the image is read: once it is empty, the pointer dangles.
    if (!E().Images[std::size_t(slot)]) {
      deletedAt = frame;
      break;
    }
    last = image->Position.x;
    if (passedAt < 0 && last > 1) passedAt = frame;
  }
  ASSERT_GT(passedAt, 0);
  // The image is still there in the frame where it passes the target, and gone in the next. If ten
  // frames were not enough, deletedAt is still -1 and this fails.
  EXPECT_EQ(deletedAt, passedAt + 1);
  // The overshoot is at most two steps of 0.3; the small extra absorbs float rounding.
  EXPECT_LE(last - 1, 2 * 0.3f + 1e-5f);
  EXPECT_EQ(E().CountObjects(KindImage), 0);
}

// Without hiding, arrival clears Flying but leaves Finished unset, and the image keeps the place
// it reached.
TEST_F(ImageTest, FlightWithoutHidingStopsAndStays) {
  TD3DImage* image = AddImage(E(), {0, 0, 0}, 1, 1);
  image->AddAnimation(SolidTexture(E(), "fly", 8, 8, 0xFFFFFFFF), 1, 5, 1, 1, 1);
  image->FlyTo(D3DVECTOR{0, 0, 1}, false, 2, 10);  // speeds up
  for (int frame = 0; frame < 10; ++frame) image->Update();
  EXPECT_FALSE(image->Flying);
  EXPECT_FALSE(image->Finished);
  // The remaining distance is signed: below zero means the image has gone past its target.
  EXPECT_LT(image->RemainingDistance(), 0);
  const float z = image->Position.z;
  image->Update();
  EXPECT_FLOAT_EQ(image->Position.z, z);
}

using StateCall = std::tuple<std::string, DWORD, DWORD, DWORD>;

// The state calls of the first recording made by CreateStateBlocks, and whether the second
// made the same.
std::multiset<StateCall> RecordedStates(bool& bothAlike) {
  // One list for each BeginStateBlock, in call order. Calls outside a recording are skipped, so
  // only what went into a block is compared.
  std::vector<std::vector<StateCall>> blocks;
  bool inBlock = false;
  for (const LoggedCall& c : NullLog().Calls()) {
    const std::string m = c.method;
    if (m == "BeginStateBlock") {
      blocks.emplace_back();
      inBlock = true;
    } else if (m == "EndStateBlock") {
      inBlock = false;
    } else if (inBlock) {
      // The last value of a SetTexture entry is forced to 0, to match the tuples the test builds.
      blocks.back().emplace_back(m, c.arg(0), c.arg(1), m == "SetTexture" ? 0 : c.arg(2));
    }
  }
  // The two recordings are compared in order, while the result is a multiset: the expected states
  // may be listed in any order, but a state set twice still counts twice. Without any recording
  // the result is empty and bothAlike is false.
  bothAlike = blocks.size() == 2 && blocks[0] == blocks[1];
  return blocks.empty() ? std::multiset<StateCall>{}
                        : std::multiset<StateCall>(blocks[0].begin(), blocks[0].end());
}

TEST_F(ImageTest, EachBlendModeRecordsItsStatesTwice) {
  // Both helpers build the same four-part tuple as RecordedStates: a render state is padded with a
  // 0, and a stage state always refers to stage 0.
  auto rs = [](DWORD s, DWORD v) { return StateCall("SetRenderState", s, v, 0); };
  auto ts = [](DWORD t, DWORD v) { return StateCall("SetTextureStageState", 0, t, v); };
  // Recorded by modes 1 to 6; mode 0 leaves them out.
  const std::vector<StateCall> common = {
      rs(D3DRS_ALPHATESTENABLE, TRUE),  rs(D3DRS_ALPHAREF, 8),
      rs(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL), rs(D3DRS_FILLMODE, D3DFILL_SOLID),
      rs(D3DRS_CULLMODE, D3DCULL_CCW),  rs(D3DRS_STENCILENABLE, FALSE),
      ts(D3DTSS_ALPHAARG1, D3DTA_TEXTURE), ts(D3DTSS_ALPHAARG2, D3DTA_CURRENT),
      ts(D3DTSS_ALPHAOP, D3DTOP_MODULATE)};
  // Indexed by mode: blending on or off, source factor, destination factor. Mode 0 simply
  // overwrites, mode 4 adds source and target, and mode 6 mixes them by the source's alpha.
  const DWORD blends[7][3] = {{FALSE, D3DBLEND_ONE, D3DBLEND_ZERO},
                              {TRUE, D3DBLEND_SRCCOLOR, D3DBLEND_ONE},
                              {TRUE, D3DBLEND_ONE, D3DBLEND_SRCCOLOR},
                              {TRUE, D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR},
                              {TRUE, D3DBLEND_ONE, D3DBLEND_ONE},
                              {TRUE, D3DBLEND_DESTCOLOR, D3DBLEND_INVSRCALPHA},
                              {TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}};
  TD3DImage* image = AddImage(E(), {0, 0, 0}, 1, 1);
  for (bool lit : {false, true}) {
    for (uint8_t mode = 0; mode < 7; ++mode) {
      SCOPED_TRACE(::testing::Message() << "mode " << int(mode) << (lit ? " lit" : ""));
      // Set before SetBlendMode, because the lighting state is fixed at the moment of recording.
      image->Lit = lit;
      NullLog().Clear();
      image->SetBlendMode(mode);
      std::multiset<StateCall> expected = {
          rs(D3DRS_ALPHABLENDENABLE, blends[mode][0]), rs(D3DRS_SRCBLEND, blends[mode][1]),
          rs(D3DRS_DESTBLEND, blends[mode][2]), rs(D3DRS_LIGHTING, lit ? TRUE : FALSE),
          StateCall("SetTexture", 0, 0, 0), StateCall("SetTexture", 1, 0, 0)};
      if (mode >= 1) expected.insert(common.begin(), common.end());
      if (mode == 5) expected.insert(rs(D3DRS_COLORVERTEX, lit ? FALSE : TRUE));
      if (mode == 6) {
        // The factor's alpha of 50 out of 255 weights the two colour arguments of
        // BLENDFACTORALPHA: about 20 percent of the current colour and 80 percent of the texture.
        expected.insert(rs(D3DRS_TEXTUREFACTOR, D3DCOLOR_ARGB(50, 0, 0, 0)));
        expected.insert(ts(D3DTSS_COLORARG1, D3DTA_CURRENT));
        expected.insert(ts(D3DTSS_COLORARG2, D3DTA_TEXTURE));
        expected.insert(ts(D3DTSS_COLOROP, D3DTOP_BLENDFACTORALPHA));
      }
      bool alike = false;
      // This call also fills alike, so it has to come before the check of alike.
      EXPECT_EQ(RecordedStates(alike), expected);
      EXPECT_TRUE(alike);
      EXPECT_NE(image->SavedStates, nullptr);
      EXPECT_NE(image->DrawStates, nullptr);
    }
  }
}

// The render, stage and sampler states and the bound textures of the device.
struct DeviceStates {
  // All states flattened into one list of words in a fixed order, so two snapshots can be compared
  // index by index.
  std::vector<DWORD> values;
  explicit DeviceStates(IDirect3DDevice9* device) {
    // The cast reaches the null device's own state record, which the Direct3D interface does not
    // offer; it holds only while the device is this Device class.
    const DeviceState& s = static_cast<Device*>(device)->State();
    auto add = [&](const void* p, std::size_t n) {
      const DWORD* d = static_cast<const DWORD*>(p);
      values.insert(values.end(), d, d + n / sizeof(DWORD));
    };
    add(s.renderStates, sizeof s.renderStates);
    add(s.stageStates, sizeof s.stageStates);
    add(s.samplerStates, sizeof s.samplerStates);
    for (const TextureBinding& t : s.textures) values.push_back(DWORD(reinterpret_cast<uintptr_t>(t.texture)));
  }
};

TEST_F(ImageTest, RenderLeavesEveryDeviceStateAsItFoundIt) {
  const int32_t t = SolidTexture(E(), "atlas", 16, 16, 0x80FFFFFF);
  const int32_t bound = SolidTexture(E(), "bound", 4, 4, 0xFF000000);
  IDirect3DDevice9* d = E().Device;
  // States an earlier draw left behind, none of them the defaults.
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTALPHA);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Mirror and border are neither of the modes an image sets itself, clamp and wrap, so a sampler
  // state that is not restored shows up for every tiling.
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
  d->SetTexture(0, E().Textures[std::size_t(bound)]->Texture);
  // Covers all 7 x 2 x 2 x 2 = 56 combinations, since mode, lighting, sides and tiling each
  // influence which states Render touches.
  for (uint8_t mode = 0; mode < 7; ++mode)
    for (bool lit : {false, true})
      for (bool twoSided : {false, true})
        for (int16_t tiles : {int16_t(1), int16_t(2)}) {
          SCOPED_TRACE(::testing::Message() << "mode " << int(mode) << " lit " << lit
                                            << " two-sided " << twoSided << " tiles " << tiles);
          // Replaces the reference that AddAnimation takes over and DeleteObject gives back, so
          // the shared texture survives all the rounds.
          E().Textures[std::size_t(t)]->IncRef();
          TD3DImage* image = AddImage(E(), {0, 0, 0}, 1, 1, mode, lit);
          image->TwoSided = twoSided;
          image->SetTiling(tiles, tiles);
          image->AddAnimation(t, 7, 5, 4, 2, 2);
          // Taken after the image is set up, so that only changes made by Render itself can show
          // as a difference.
          const DeviceStates before(d);
          EXPECT_EQ(image->Render(), 4);
          const DeviceStates after(d);
          for (std::size_t k = 0; k < before.values.size(); ++k)
            EXPECT_EQ(after.values[k], before.values[k]) << "state word " << k;
          E().DeleteObject(KindImage, image->Tag);
        }
}

TEST_F(ImageTest, DeviceResetReleasesAndRecordsBothBlocks) {
  // The blocks already exist after creation, so the test can watch them being released and
  // recorded again.
  TD3DImage* image = AddImage(E(), {0, 0, 0}, 1, 1, 4);
  ASSERT_NE(image->SavedStates, nullptr);
  EXPECT_EQ(image->InvalidateDeviceObjects(), D3D_OK);
  EXPECT_EQ(image->SavedStates, nullptr);
  EXPECT_EQ(image->DrawStates, nullptr);
  EXPECT_EQ(image->Render(), 4);  // drawn without blocks
  EXPECT_EQ(image->RestoreDeviceObjects(), D3D_OK);
  EXPECT_NE(image->SavedStates, nullptr);
  EXPECT_NE(image->DrawStates, nullptr);

  // The engine's reset: a block still held would make the device refuse it.
  E().Device->EndScene();
  // Keeps the fixture's record in step with the scene just ended on the device directly.
  inScene_ = false;
  EXPECT_EQ(E().ResetDevice(), D3D_OK);
  EXPECT_NE(image->SavedStates, nullptr);
  EXPECT_NE(image->DrawStates, nullptr);
}

// The program's effect files (bin/Shader) on a device with shaders.
class ImageEffectTest : public SceneTest {
 protected:
  void Configure(NullSettings& s) override { s.SetShaderVersion(2, 0); }
};

// Rendered twice, outside and inside the mirror pass. EffectParams serves as the witness: an
// effect draw fills it in, a plain draw leaves it cleared.
TEST_F(ImageEffectTest, EffectDrawsOutsideTheMirrorPassOnly) {
  const int32_t t = SolidTexture(*engine_, "lit", 8, 8, 0xFFFFFFFF);
  TD3DImage* image = AddImage(*engine_, {0, 0, 0}, 1, 1, 0, true);
  image->AddAnimation(t, 1, 5, 1, 1, 1);
  ASSERT_TRUE(image->AddEffect(2, "PerPixelPointLighting"));
  BeginScene();
  // Cleared first, so that values left from an earlier draw cannot satisfy the checks below.
  ClearEffectParams(EffectParams);
  NullLog().Clear();
  EXPECT_EQ(image->Render(), 4);
  // At least one, not exactly one: an effect may draw the quad once for each of its passes.
  EXPECT_GE(NullLog().Count("DrawPrimitiveUP"), 1u);
  EXPECT_EQ(EffectParams.EffectIndex, image->Effects[0].EffectIndex);
  EXPECT_EQ(EffectParams.Tex0, t);
  EXPECT_EQ(EffectParams.Tex1, -1);
  EXPECT_EQ(EffectParams.Technique, "PerPixelPointLighting");
  EXPECT_EQ(std::memcmp(&EffectParams.M2, &image->World, sizeof(D3DMATRIX)), 0);

  // The first Render filled the parameters in, so without clearing them again the -1 expected at
  // the end would prove nothing.
  ClearEffectParams(EffectParams);
  engine_->PassFlags = 32 | 1;
  NullLog().Clear();
  EXPECT_EQ(image->Render(), 4);
  // Reset at once, so that the flags do not affect anything the engine does after this draw.
  engine_->PassFlags = 0;
  // Exactly one draw and an untouched effect index: the quad still appears, but through the plain
  // path.
  EXPECT_EQ(NullLog().Count("DrawPrimitiveUP"), 1u);
  EXPECT_EQ(EffectParams.EffectIndex, -1);
}

}  // namespace
}  // namespace korvane::engine::testing
