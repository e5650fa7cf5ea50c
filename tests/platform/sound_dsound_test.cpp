// DirectSound stand-in: buffers, locking, playing, volume, on the loopback output.
#include <cstring>

#include "platform/sound/dsound.h"
#include "tests/platform/sound_fixture.h"

namespace korvane::sound::test {
namespace {

// Checks the DirectSound interface by writing PCM into buffers and measuring the samples that come
// out. The fixture opens the loopback output before it creates the device, and its helpers record
// created buffers so that TearDown can release them ahead of the device. Playback advances as a
// test calls Render, so positions, status changes and fades are checked at exact frame counts
// instead of by waiting. Expected levels follow from the PCM written: a sample divided by 32768,
// scaled by the buffer's volume.
WAVEFORMATEX Pcm(int channels, int bits, int rate = OutputRate) {
  WAVEFORMATEX f;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = WORD(channels);
  f.wBitsPerSample = WORD(bits);
  f.nSamplesPerSec = DWORD(rate);
  f.nBlockAlign = WORD(channels * bits / 8);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  return f;
}

class DirectSoundTest : public LoopbackTest {
 protected:
  void SetUp() override {
    LoopbackTest::SetUp();
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds_, nullptr), DS_OK);
    ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  }
  // Buffers go before the device that created them, and the base class switches the output kind
  // last, once nothing from this test uses it.
  void TearDown() override {
    for (auto* b : buffers_) b->Release();
    if (ds_) ds_->Release();
    LoopbackTest::TearDown();
  }

  // A buffer is recorded for release only when creation succeeds, so callers must not release it
  // themselves. The default flags include volume control, which SetVolume needs.
  HRESULT Create(const WAVEFORMATEX& format, DWORD bytes, IDirectSoundBuffer** out,
                 DWORD flags = DSBCAPS_STATIC | DSBCAPS_CTRLVOLUME) {
    DSBUFFERDESC desc;
    desc.dwSize = sizeof desc;
    desc.dwFlags = flags;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = &format;
    HRESULT hr = ds_->CreateSoundBuffer(&desc, out, nullptr);
    if (hr == DS_OK) buffers_.push_back(*out);
    return hr;
  }

  // A 16-bit mono buffer holding PCM, filled the way the engine does: Lock, copy, Unlock.
  IDirectSoundBuffer* Filled(const std::vector<std::uint8_t>& pcm) {
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(Create(Pcm(1, 16), DWORD(pcm.size()), &b), DS_OK);
    void *p1, *p2;
    DWORD n1, n2;
    EXPECT_EQ(b->Lock(0, DWORD(pcm.size()), &p1, &n1, &p2, &n2, 0), DS_OK);
    // Locking the whole buffer from offset 0 cannot wrap, so the first part takes all the bytes
    // and the second needs no copy.
    std::memcpy(p1, pcm.data(), n1);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    return b;
  }

  IDirectSound* ds_ = nullptr;
  std::vector<IDirectSoundBuffer*> buffers_;
};

TEST(DirectSound, NoDeviceGivesNoDriver) {
  SetOutputKind(OutputKind::None);
  // Starts non-null so that the check below proves a failed create clears the pointer.
  IDirectSound* ds = reinterpret_cast<IDirectSound*>(1);
  EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(ds, nullptr);
  SetOutputKind(OutputKind::Device);
}

TEST_F(DirectSoundTest, AcceptsPlayablePcmOnlyAndThePrimaryBuffer) {
  struct Case {
    WAVEFORMATEX format;
    DWORD bytes;
    HRESULT expected;
  };
  WAVEFORMATEX notPcm = Pcm(1, 16);
  notPcm.wFormatTag = 3;
  WAVEFORMATEX badAlign = Pcm(2, 16);
  // Two 16-bit channels take 4 bytes a frame, so 2 contradicts the other fields.
  badAlign.nBlockAlign = 2;
  // Sizes fit whole frames even in the refused formats, such as 99 bytes for 3-byte frames and 120
  // for 6-byte ones, so the format itself has to cause the refusal.
  const Case cases[] = {
      {Pcm(1, 8), 100, DS_OK},          {Pcm(2, 8), 100, DS_OK},
      {Pcm(1, 16, 22050), 100, DS_OK},  {Pcm(2, 16), 100, DS_OK},
      {Pcm(1, 24), 99, DSERR_BADFORMAT}, {Pcm(3, 16), 120, DSERR_BADFORMAT},
      {Pcm(0, 16), 100, DSERR_BADFORMAT}, {Pcm(1, 16, 0), 100, DSERR_BADFORMAT},
      {notPcm, 100, DSERR_BADFORMAT},     {badAlign, 100, DSERR_BADFORMAT},
      {Pcm(1, 16), 0, DSERR_INVALIDPARAM}, {Pcm(1, 16), DSBSIZE_MAX + 1, DSERR_INVALIDPARAM},
  };
  for (const Case& c : cases) {
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(Create(c.format, c.bytes, &b), c.expected)
        << c.format.nChannels << " channels, " << c.format.wBitsPerSample << " bits";
    EXPECT_EQ(b != nullptr, c.expected == DS_OK);
  }

  DSBUFFERDESC primary;
  primary.dwSize = 36;
  primary.dwFlags = DSBCAPS_PRIMARYBUFFER;
  IDirectSoundBuffer* p = nullptr;
  ASSERT_EQ(ds_->CreateSoundBuffer(&primary, &p, nullptr), DS_OK);
  buffers_.push_back(p);
  EXPECT_EQ(p->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(Render(Ms(20)).Peak(), 0.0f);  // plays nothing
  // A copy of the descriptor accepted above, so the zero size is the one difference. Reusing p is
  // fine because the primary buffer is already recorded.
  DSBUFFERDESC unsized = primary;
  unsized.dwSize = 0;
  EXPECT_EQ(ds_->CreateSoundBuffer(&unsized, &p, nullptr), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, LockWrapsIntoTwoPartsAndUnlockReachesTheOutput) {
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(Create(Pcm(1, 16), 1000, &b), DS_OK);
  void *p1, *p2;
  DWORD n1, n2;
  // 800 + 400 runs 200 bytes past the end of 1000: the first part covers 800 to 999, the second 0
  // to 199. The second therefore starts at the buffer's base, 800 bytes below the first.
  ASSERT_EQ(b->Lock(800, 400, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 200u);
  EXPECT_EQ(n2, 200u);
  EXPECT_EQ(static_cast<std::uint8_t*>(p1) - static_cast<std::uint8_t*>(p2), 800);
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  // An offset equal to the size is already outside; the last valid one is 999.
  EXPECT_EQ(b->Lock(1000, 10, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(0, 1001, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Restore(), DS_OK);

  // A constant level written through both parts is what plays.
  ASSERT_EQ(b->Lock(500, 1000, &p1, &n1, &p2, &n2, 0), DS_OK);
  // 500 samples are 1000 bytes, and the lock splits them into 500 and 500. Both copies may read
  // from the start of the vector because all samples are equal. 16384 / 32768 gives the 0.5
  // expected on both sides.
  std::vector<std::int16_t> level(500, 16384);
  std::memcpy(p1, level.data(), n1);
  std::memcpy(p2, level.data(), n2);
  ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  Rendered out = Render(Ms(30));
  EXPECT_NEAR(out.Left(Ms(20)), 0.5f, 1e-3f);
  EXPECT_NEAR(out.Right(Ms(20)), 0.5f, 1e-3f);
}

TEST_F(DirectSoundTest, VolumeIsHundredthsOfADecibel) {
  IDirectSoundBuffer* b = Filled(Sine16(Ms(200)));
  ASSERT_EQ(b->SetVolume(-600), DS_OK);
  LONG volume = 1;
  EXPECT_EQ(b->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, -600);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  // -600 is -6 dB, and 10^(-6/20) is about 0.50 of the full-scale sine.
  EXPECT_NEAR(Render(Ms(100)).Peak(Ms(20), Ms(100)), 0.50f, 0.01f);

  EXPECT_EQ(b->SetVolume(-10000), DS_OK);
  // 160 of the buffer's 200 ms are rendered by now, so the silence comes from the volume and not
  // from the end of the sound.
  EXPECT_EQ(Render(Ms(60)).Peak(Ms(30)), 0.0f);  // after one mixing block of fading
  EXPECT_EQ(b->SetVolume(500), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
  // The two refused values must leave the last accepted volume in place.
  EXPECT_EQ(b->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, -10000);
  DWORD frequency = 0;
  EXPECT_EQ(b->GetFrequency(&frequency), DS_OK);
  EXPECT_EQ(frequency, DWORD(OutputRate));

  IDirectSoundBuffer* fixed = nullptr;
  ASSERT_EQ(Create(Pcm(1, 8), 100, &fixed, DSBCAPS_STATIC), DS_OK);
  EXPECT_EQ(fixed->SetVolume(-100), DSERR_CONTROLUNAVAIL);
}

TEST_F(DirectSoundTest, PlaysOnceOrLoopsAndReportsItsStatus) {
  IDirectSoundBuffer* once = Filled(Sine16(Ms(50)));
  IDirectSoundBuffer* loop = Filled(Sine16(Ms(50), 1, 500));
  ASSERT_EQ(once->Play(0, 0, 0), DS_OK);
  ASSERT_EQ(loop->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  DWORD status = 0;
  EXPECT_EQ(once->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, DSBSTATUS_PLAYING);
  EXPECT_EQ(loop->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);

  Rendered out = Render(Ms(200));
  EXPECT_GT(out.Peak(Ms(150)), 0.9f);  // the loop plays on past its end ...
  EXPECT_EQ(once->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);  // ... the other one has finished
  EXPECT_EQ(loop->Stop(), DS_OK);
  EXPECT_EQ(Render(Ms(20)).Peak(), 0.0f);
  EXPECT_EQ(loop->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);

  // A finished buffer plays again from its start.
  ASSERT_EQ(once->Play(0, 0, 0), DS_OK);
  EXPECT_GT(Render(Ms(40)).Peak(), 0.9f);
}

TEST_F(DirectSoundTest, StopPausesAndSetCurrentPositionRewinds) {
  // A rising ramp: the level played tells where in the buffer the play position is.
  std::vector<std::uint8_t> ramp;
  for (int i = 0; i < 8000; ++i) {
    // The largest value is 7999 * 4 = 31996, which still fits 16 bits, so the ramp never wraps and
    // each level belongs to one frame.
    auto v = std::int16_t(i * 4);
    ramp.push_back(std::uint8_t(v & 0xFF));
    ramp.push_back(std::uint8_t(v >> 8));
  }
  IDirectSoundBuffer* b = Filled(ramp);
  auto level = [](int frame) { return float(frame * 4) / 32768.0f; };
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  Rendered first = Render(2048);
  EXPECT_NEAR(first.Left(1500), level(1500), 0.002f);
  ASSERT_EQ(b->Stop(), DS_OK);
  EXPECT_EQ(Render(1024).Peak(), 0.0f);

  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);  // goes on where it stopped
  // Resuming gives 2548 * 4 / 32768, about 0.31; a restart would give about 0.06. The 1024 frames
  // rendered while stopped must not move the position.
  EXPECT_NEAR(Render(1024).Left(500), level(2048 + 500), 0.002f);

  ASSERT_EQ(b->Stop(), DS_OK);
  ASSERT_EQ(b->SetCurrentPosition(0), DS_OK);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  EXPECT_NEAR(Render(1024).Left(500), level(500), 0.002f);
  // Positions are in bytes: 8000 frames of 2 bytes make 16000, one past the last valid position.
  EXPECT_EQ(b->SetCurrentPosition(16000), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, PlayOnAPlayingBufferGoesOnAndReferencesCount) {
  IDirectSoundBuffer* b = Filled(Sine16(Ms(100)));
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  Render(Ms(80));
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);  // not restarted: ends 20 ms later
  Rendered out = Render(Ms(60));
  // 80 of 100 ms have played, leaving 20. A restart would still be sounding after 25 ms.
  EXPECT_GT(out.Peak(0, Ms(15)), 0.9f);
  EXPECT_EQ(out.Peak(Ms(25)), 0.0f);

  EXPECT_EQ(b->AddRef(), 2u);
  EXPECT_EQ(b->Release(), 1u);
}

}  // namespace
}  // namespace korvane::sound::test
