// The older build's engine: construction, initialisation on a panel, clean-up and destruction,
// and the start of sound and music.
#include "d3d8/engine.h"
#include "d3d8/shadow.h"

#include <ode/ode.h>

#include "platform/settings/paths.h"
#include "platform/sound/dmusic.h"
#include "platform/sound/dsound.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

namespace korvane::d3d8 {

// The constructor does not set this, so whoever creates the engine has to. The destructor clears
// it only when it still points at the object being destroyed.
TEngine* TheEngine = nullptr;

namespace {

// The desktop's window, the device window without a panel: a hidden window of the program's own
// (the device is windowed in any case).
vcl::HWND desktopWindow() {
  static const vcl::HWND desktop = vcl::AllocateHWnd([](vcl::TMessage&) {});
  return desktop;
}

// Clearing the pointer makes a repeated call do nothing, which the overlapping paths rely on:
// ReleaseDevice runs in Cleanup and again in the destructor.
template <class T>
void release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

TEngine::TEngine() : Ops(DefaultHolderOps()) {
  // Needed before InitSound, which hands this window to SetCooperativeLevel.
  ApplicationWindow = vcl::Application ? vcl::Application->Handle() : nullptr;
  WorldBounds = engine::MakeBox(-10000, 10000, 0, 10000, -10000, 10000);

  D3D = Direct3DCreate8(D3D_SDK_VERSION);
  if (!D3D) {
    vcl::ShowMessage("Can not create Direct3D-interface!");
    D3DReady = 0;
    return;  // no sound and no data pack either
  }
  InitSound();
  InitMusic();
  MusicSegment = nullptr;
  const std::string pak = engine::FindPakFile(settings::ProgramDir());
  if (!pak.empty()) engine::ReadPakIndex(pak, PakIndex);
}

TEngine::~TEngine() {
  if (Initialized) Cleanup();
  ReleaseDevice();  // a device left by an initialisation that failed half-way
  ClosePhysics();
  FreeHolder(KindSound);  // sounds survive clean-up and go with the engine
  release(D3D);
  ReleaseSound();
  PakIndex.clear();
  if (TheEngine == this) TheEngine = nullptr;
}

bool TEngine::InitSound() {
  if (sound::DirectSoundCreate(nullptr, &DirectSound, nullptr) < 0 || !DirectSound) {
    DirectSound = nullptr;
    return false;
  }
  // Zeroed apart from size and flags, because a primary buffer has to be described without a
  // length or a format.
  sound::DSBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = sound::DSBCAPS_PRIMARYBUFFER;
  if (DirectSound->SetCooperativeLevel(ApplicationWindow, sound::DSSCL_PRIORITY) < 0 ||
      DirectSound->CreateSoundBuffer(&desc, &PrimaryBuffer, nullptr) < 0) {
    release(PrimaryBuffer);
    release(DirectSound);
    return false;
  }
  return true;
}

bool TEngine::InitMusic() {
  using namespace sound;
  // COM must be initialised on this thread before the CoCreateInstance calls. Each later step runs
  // only while hr reports success, so the one check at the end covers all three.
  CoInitialize(nullptr);
  HRESULT hr = CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC,
                                IID_IDirectMusicPerformance8,
                                reinterpret_cast<void**>(&MusicPerformance));
  if (hr >= 0)
    hr = MusicPerformance->InitAudio(nullptr, nullptr, nullptr, DMUS_APATH_SHARED_STEREOPLUSREVERB,
                                     64, DMUS_AUDIOF_ALL, nullptr);
  if (hr >= 0)
    hr = CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                          reinterpret_cast<void**>(&MusicLoader));
  if (hr < 0) {
    // No device or no soundfont: the engine goes on without music.
    if (MusicPerformance) MusicPerformance->CloseDown();
    release(MusicPerformance);
    release(MusicLoader);
    return false;
  }
  return true;
}

// Also copes with a start that failed, as each interface is checked for null. Sounds and the
// primary buffer go before DirectSound, and the performance is closed down before its release.
void TEngine::ReleaseSound() {
  FreeHolder(KindSound);
  if (DirectSound) {
    if (PrimaryBuffer) PrimaryBuffer->Stop();
    release(PrimaryBuffer);
    release(DirectSound);
  }
  release(MusicSegment);
  if (MusicPerformance) {
    MusicPerformance->CloseDown();
    release(MusicPerformance);
  }
  release(MusicLoader);
}

void TEngine::ReleaseDevice() { release(Device); }

// An engine already attached answers true and ignores APanel, so moving to another panel takes a
// Cleanup first. After a failure Initialized stays 0 and Init can be tried again.
bool TEngine::Init(vcl::TPanel* APanel) {
  if (Initialized) return true;
  DeviceObjectsValid = 1;
  if (APanel) {
    Panel = APanel;
    DeviceWindow = FocusWindow = APanel->Handle();
    Windowed = 1;
    const vcl::TPoint origin = APanel->ClientToScreen(vcl::TPoint(0, 0));
    WindowRect = vcl::Bounds(origin.X, origin.Y, APanel->Width(), APanel->Height());
    ClientRect = APanel->ClientRect();
  } else {
    Panel = nullptr;
    DeviceWindow = FocusWindow = desktopWindow();
    Windowed = 0;
  }

  // A previous attachment's lists are dropped, not freed: their objects went with its device.
  ReleaseDevice();
  Textures.clear();
  CubicEnvs.clear();
  MD2Files.clear();
  LightSources.clear();
  Objects.clear();
  Images.clear();
  MD2Objects.clear();
  Terrains.clear();
  SimpleObjects.clear();
  Texts3D.clear();
  TextureFonts.clear();
  Sprites.clear();
  ParticleSystems.clear();
  ImageArrays.clear();
  Sprite = nullptr;
  Background = nullptr;
  Sky = nullptr;
  Mirror = nullptr;
  ShadowQuad = nullptr;

  Timer(0);
  Timer(1);
  Timer(2);
  FpsStamp = TotalTime = FrameTime = AvgFrameTime = FrameTimeSum = 0;
  FrameTimeSamples = 0;

  D3DReady = 1;
  if (!D3D || CreateDevice() != D3D_OK) return false;
  SetDefaultStates();
  Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BackgroundColor, 1.0f, 0);
  ShadowQuad = new TD3DShadowQuad(*this);
  // Each attachment starts from this pose, replacing the member's initial eye height of 7 and
  // whatever camera an earlier attachment left.
  Eye = D3DXVECTOR3(0, 1, 0);
  Rotation = D3DXVECTOR3(0, 0, 0);
  SetupProjection();
  SetupView();
  CullingOn = 1;
  // Set before OnInit so that the callback finds the engine marked ready; the result reads the
  // flag again because the callback may itself call Cleanup.
  Initialized = 1;
  if (OnInit) OnInit(this);
  return Initialized != 0;
}

// Keeps the Direct3D interface, the sounds and the music, so a later Init can attach again.
// OnCleanup runs first, while the scene lists and the device still exist.
void TEngine::Cleanup() {
  Initialized = 0;
  if (OnCleanup) OnCleanup(this);
  FreeSky();
  FreeMirror();
  FreeBackground();
  FreeHolder(HolderShadowQuad);
  LightSources.clear();
  // Instances go before the shared assets behind them: MD2 objects before MD2 files, .x objects
  // before .x models, images and sprites before textures. The device is released after them all,
  // since their device objects were made from it.
  for (uint8_t holder : {KindObject, KindMD2Object, KindMD2File, KindTerrain, KindSprite, KindImage,
                         KindSimpleObject, KindText3D, KindTextureFont, HolderLights,
                         KindParticleSystem, KindImageArray, KindTexture, HolderCubicEnvs,
                         KindXFile})
    FreeHolder(holder);
  FreeHolder(HolderSprite);
  ClosePhysics();
  ReleaseDevice();
}

// Without a world it does nothing, so Cleanup and the destructor can both call it. The space is
// destroyed before the world, and both pointers are cleared.
bool TEngine::ClosePhysics() {
  if (!ODEWorld) return false;
  if (ODESpace) dSpaceDestroy(ODESpace);
  dWorldDestroy(ODEWorld);
  ODESpace = nullptr;
  ODEWorld = nullptr;
  return true;
}

}  // namespace korvane::d3d8
