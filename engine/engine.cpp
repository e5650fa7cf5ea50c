// The engine object's construction, device creation, default states, destruction, the engine
// log and the start-up checks.
#include "engine/engine.h"

#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/settings/paths.h"
#include "scene/effect_file.h"
#include "scene/shadow.h"
#include "platform/settings/registry.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

namespace korvane::engine {

// Not set in the shown constructor; the destructor resets it, but only when it still points at the
// engine being destroyed.
TEngine* TheEngine = nullptr;
uint8_t KeyStates[KeyCount] = {};
TBoundingBox WorldBounds;
float PhysicsStepSize = 0.1f;

namespace {

// The one %d takes the version CheckStartup found. Keep exactly one integer placeholder here, and
// keep the text within that function's 512-byte buffer, or snprintf cuts it off.
const char kRuntimeMessage[] =
    "DirectX ist auf Ihrem Rechner nicht oder nur in einer älteren Version (%d) vorhanden. Das "
    "Spiel benötigt DirectX ab Version 9. Die aktuelleste Version erhalten Sie bspw. kostenlos "
    "bei https://www.microsoft.com/download";

// Date and time in the user's locale: short date and long time.
std::string localDateTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[160] = {};
  // A separate locale object takes the user's time format from the environment without touching
  // the process-wide locale, which number formatting elsewhere would otherwise follow. It is null
  // when that locale is not installed; the current program locale then formats the text.
  locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
  if (user) {
    strftime_l(text, sizeof text, "%x %X", &local, user);
    freelocale(user);
  } else {
    std::strftime(text, sizeof text, "%x %X", &local);
  }
  return text;
}

void showMessage(const std::string& text) { vcl::ShowMessage(text); }

}  // namespace

// The handle is made on the first call and kept for the whole run, so Init and CreateDevice get
// the same window.
vcl::HWND FindDesktopWindow() {
  // A hidden window of our own stands for the desktop: it receives nothing the engine needs,
  // but a full-screen device is made with a window, as on the system.
  static const vcl::HWND desktop = vcl::AllocateHWnd([](vcl::TMessage&) {});
  return desktop;
}

bool CheckStartup() {
  int version = 0;
  settings::TRegistry registry;
  registry.SetRootKey(settings::HKEY_LOCAL_MACHINE);
  // The tests short-circuit: a missing key or value leaves version at 0, which the range check
  // below treats as unknown and passes over silently.
  if (registry.OpenKeyReadOnly("\\SOFTWARE\\Microsoft\\DirectX") && registry.ValueExists("Version"))
    version = RuntimeVersionFromString(registry.ReadString("Version"));
  if (version >= 1 && version <= 8) {
    char text[512];
    std::snprintf(text, sizeof text, kRuntimeMessage, version);
    showMessage(text);
  }
  // Stops at one character, so a root folder "/" survives while "/games/x//" becomes "/games/x".
  // The folder is written back only when something was cut.
  std::string dir = settings::ProgramDir();
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  if (dir != settings::ProgramDir()) settings::SetProgramDir(dir);
  // The seed has a resolution of one second: two starts within the same second draw the same rand
  // sequence.
  std::srand(unsigned(std::time(nullptr)));
  return true;
}

// ---- Construction and destruction

TEngine::TEngine() {
  ApplicationWindow = vcl::Application ? vcl::Application->Handle() : nullptr;
  // Position n here feeds entry n of KeyStates, so the order must match the table in the header;
  // 0x41 and 0x59 are the key codes of 'A' and 'Y', and 0 marks an unmapped entry.
  KeyMap = {vcl::VK_UP, vcl::VK_DOWN, vcl::VK_LEFT, vcl::VK_RIGHT, 0x41, 0x59,
            vcl::VK_PRIOR, vcl::VK_NEXT, 0, 0, 0, 0, 0};
  Eye = D3DXVECTOR3(0, 7, 0);
  WorldBounds = MakeBox(-10000, 10000, -100, 10000, -10000, 10000);

  // Without a pack the index stays empty and every lookup in it gives -1.
  const std::string pak = FindPakFile(settings::ProgramDir());
  if (!pak.empty()) ReadPakIndex(pak, PakIndex);

  Direct3D = d3d9::Direct3DCreate9(d3d9::D3D_SDK_VERSION);
  Direct3DAvailable = Direct3D != nullptr;
  // Sound and music are only tried when Direct3D exists. Their results are ignored on purpose of
  // going on: a failure leaves the engine silent but usable.
  if (Direct3DAvailable) {
    InitSound();
    InitMusic();
    MusicSegment = nullptr;
    EffectStateManager = new TEffectStateManager;
  }

  // The hook captures this engine's address, so the destructor has to remove it before the object
  // is gone.
  if (vcl::Application)
    vcl::Application->OnMessage = [this](vcl::TMsg& Msg, bool& Handled) { AppMessage(Msg, Handled); };
  Constructed = true;
}

TEngine::~TEngine() {
  // Teardown runs from dependants to owners: scene, device, message hook, physics and sound, then
  // the Direct3D interface the device came from. Cleanup is skipped when Init never completed.
  if (Initialized) Cleanup();
  ReleaseDevice();  // a device left by a cleanup that never ran
  if (vcl::Application) vcl::Application->OnMessage = nullptr;
  ClosePhysics();
  SoundStream = nullptr;
  ReleaseSound();
  if (Direct3D) Direct3D->Release();
  Direct3D = nullptr;
  PakIndex.clear();
  delete EffectStateManager;
  EffectStateManager = nullptr;
  if (TheEngine == this) TheEngine = nullptr;
}

// The texture goes before the device that made it. Both pointers are nulled, so Init and the
// destructor can call this at any time, also twice or without a device.
void TEngine::ReleaseDevice() {
  if (DefaultTexture) DefaultTexture->Release();
  DefaultTexture = nullptr;
  if (Device) Device->Release();
  Device = nullptr;
}

// ---- Attachment and device

void TEngine::Init(vcl::TPanel* APanel) {
  // A second call on a running engine does nothing. After a failed device creation Initialized is
  // still false, so Init may be tried again.
  if (Initialized) return;
  DeviceObjectsValid = true;
  ObjectLogging = false;

  if (APanel) {
    Panel = APanel;
    PanelWindow = DeviceWindow = APanel->Handle();
    Windowed = true;
    // The panel's client origin is turned into screen coordinates, because DeviceWindowRect is a
    // screen rectangle while the two client rectangles start at 0, 0.
    const vcl::TPoint origin = APanel->ClientToScreen(vcl::TPoint(0, 0));
    DeviceWindowRect = vcl::Bounds(origin.X, origin.Y, APanel->Width(), APanel->Height());
    DeviceClientRect = APanel->ClientRect();
    PanelClientRect = APanel->ClientRect();
  } else {
    Panel = nullptr;
    PanelWindow = nullptr;
    Windowed = false;
    DeviceWindow = FindDesktopWindow();
  }

  // A previous attachment's lists are dropped, not freed: their objects went with its device.
  ReleaseDevice();
  XFiles.clear();  // (the asset-cache lists are emptied here too)
  MD2Models.clear();
  Cal3DModels.clear();
  LightSources.clear();
  Objects.clear();
  Images.clear();
  MD2Objects.clear();
  Cal3DObjects.clear();
  Terrains.clear();
  Boxes.clear();
  Texts3D.clear();
  TextureFonts.clear();
  Sprites.clear();
  ParticleSystems.clear();
  Waters.clear();
  SpriteRenderer = nullptr;
  Background = nullptr;
  Sky = nullptr;
  SkyBox = nullptr;
  SkyDome = nullptr;
  Mirror = nullptr;

  // Initialise, reset and start, in that order, before the statistics below are zeroed.
  Timer(0);
  Timer(1);
  Timer(2);
  FrameTime = AvgFrameTime = TotalTime = 0;
  LastFPSUpdate = 0;
  FrameTimeSum = 0;
  FrameTimeCount = 0;
  FramesSinceFPSUpdate = 0;
  MouseState = TMouseState{};

  // The null test must come first, since CreateDevice uses Direct3D unchecked. Leaving here keeps
  // Initialized false and OnInit uncalled.
  if (!Direct3D || CreateDevice() == E_FAIL) return;

  SetDefaultStates();
  Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BackgroundColor, 1.0f, 0);
  CreateDefaultTexture();
  ShadowQuad = new TD3DShadowQuad;
  Eye = D3DXVECTOR3(0, 1, 0);
  CameraRotation = D3DXVECTOR3(0, 0, 0);
  FieldOfView = 0.2617994f;
  // Perspective depth spends most of its precision close to the near plane. A coarse buffer
  // therefore gets a far-to-near ratio of 100 (100 / 1), a finer one 1500 (150 / 0.1). D15S1 and
  // D16 take the first branch, the 24 and 32 bit formats the second.
  if (DepthBits <= 16) {
    NearPlane = 1.0f;
    FarPlane = 100.0f;
  } else {
    NearPlane = 0.1f;
    FarPlane = 150.0f;
  }
  SetupProjection();
  SetupView();
  CullingOn = true;
  // Set before the callback, so that OnInit sees a finished engine and a nested Init returns at
  // once.
  Initialized = true;
  if (OnInit) OnInit(this);
}

// Makes a 2 x 2 texture with every byte 0xFE, a nearly white one. The managed pool lets it survive
// a device reset without being rebuilt.
void TEngine::CreateDefaultTexture() {
  if (Device->CreateTexture(2, 2, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &DefaultTexture,
                            nullptr) != D3D_OK) {
    DefaultTexture = nullptr;
    return;
  }
  D3DLOCKED_RECT locked{};
  if (DefaultTexture->LockRect(0, &locked, nullptr, 0) != D3D_OK) return;
  auto* bytes = static_cast<uint8_t*>(locked.pBits);
  // Two texels of 4 bytes make a row of 8. With a pitch of 8 the rows adjoin and 16 bytes fill
  // both; with a pitch of, say, 32 the second row starts at byte 32 and the padding between is
  // left alone.
  if (locked.Pitch == 8) {
    std::memset(bytes, 0xFE, 16);
  } else {
    for (int row = 0; row < 2; ++row) std::memset(bytes + row * locked.Pitch, 0xFE, 8);
  }
  DefaultTexture->UnlockRect(0);
}

// Fills PresentParams step by step from what adapter 0 supports, then tries to create the device
// with it. Returns only S_OK or E_FAIL, and each failure has already shown its message.
HRESULT TEngine::CreateDevice() {
  TAdapterInfo& adapter = Adapters[0];
  if (Direct3D->GetAdapterDisplayMode(0, &adapter.DisplayMode) != D3D_OK) {
    showMessage("Not able to detect adapter format.");
    return E_FAIL;
  }
  const D3DFORMAT desktop = adapter.DisplayMode.Format;
  adapter.ModeCount = int32_t(Direct3D->GetAdapterModeCount(0, desktop));
  AdapterIndex = 0;
  PresentParams = D3DPRESENT_PARAMETERS{};

  if (Windowed) {
    PresentParams.Windowed = TRUE;
    PresentParams.BackBufferFormat = desktop;
    // A size of 0 makes Direct3D take the client area of the device window; creation writes the
    // real size back into PresentParams.
    PresentParams.BackBufferWidth = 0;
    PresentParams.BackBufferHeight = 0;
    PresentParams.hDeviceWindow = DeviceWindow;
  } else {
    PresentParams.Windowed = FALSE;
    PresentParams.BackBufferFormat = D3DFMT_X8R8G8B8;
    PresentParams.BackBufferWidth = 800;
    PresentParams.BackBufferHeight = 600;
    PresentParams.hDeviceWindow = FindDesktopWindow();
  }
  // Multisampling, chosen further down, is only allowed with the discard swap effect.
  PresentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
  PresentParams.BackBufferCount = 1;
  PresentParams.EnableAutoDepthStencil = TRUE;
  PresentParams.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;

  // The best depth format that goes with the back buffer, else D16.
  PresentParams.AutoDepthStencilFormat = D3DFMT_D16;
  // These values describe D16 and stand when no candidate below passes; format, StencilBits and
  // DepthBits must change together.
  DepthBits = 16;
  StencilBits = 0;
  struct DepthChoice {
    D3DFORMAT format;
    uint8_t stencil, depth;
  };
  // The first match wins, and formats with stencil bits come before D32. A card offering only
  // D15S1 and D32 gets 1 stencil and 15 depth bits, and with them Init's closer far plane.
  static constexpr DepthChoice kDepthOrder[] = {
      {D3DFMT_D24S8, 8, 24}, {D3DFMT_D24X4S4, 4, 24}, {D3DFMT_D15S1, 1, 15}, {D3DFMT_D32, 0, 32}};
  for (const DepthChoice& choice : kDepthOrder) {
    // Two separate questions: whether the format exists as a depth buffer in this display mode,
    // and whether it can be paired with the chosen back buffer.
    if (Direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, desktop, D3DUSAGE_DEPTHSTENCIL,
                                    D3DRTYPE_SURFACE, choice.format) == D3D_OK &&
        Direct3D->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, desktop,
                                         PresentParams.BackBufferFormat, choice.format) == D3D_OK) {
      PresentParams.AutoDepthStencilFormat = choice.format;
      StencilBits = choice.stencil;
      DepthBits = choice.depth;
      break;
    }
  }

  PresentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
  if (Direct3D->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, desktop, TRUE,
                                           D3DMULTISAMPLE_2_SAMPLES, nullptr) == D3D_OK)
    PresentParams.MultiSampleType = D3DMULTISAMPLE_2_SAMPLES;
  // Tested after two samples and overwriting it, so three win where both are supported; with
  // neither, multisampling stays off.
  if (Direct3D->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, desktop, TRUE,
                                           D3DMULTISAMPLE_3_SAMPLES, nullptr) == D3D_OK)
    PresentParams.MultiSampleType = D3DMULTISAMPLE_3_SAMPLES;

  struct Processing {
    DWORD flag;
    const char* description;
  };
  // Tried in this order, so hardware vertex processing is reached only when the software kind
  // fails.
  static constexpr Processing kProcessingOrder[] = {
      {D3DCREATE_SOFTWARE_VERTEXPROCESSING, "HAL&Software Rasterizer"},
      {D3DCREATE_HARDWARE_VERTEXPROCESSING, "HAL&Hardware Rasterizer"},
      {D3DCREATE_MIXED_VERTEXPROCESSING, "HAL&Mixed Rasterizer"}};
  // CreateDevice may alter the parameters it is given, so each attempt starts from this untouched
  // copy. After a success PresentParams keeps the values the device really uses.
  const D3DPRESENT_PARAMETERS requested = PresentParams;
  for (const Processing& kind : kProcessingOrder) {
    PresentParams = requested;
    LastResult = Direct3D->CreateDevice(0, D3DDEVTYPE_HAL, DeviceWindow, kind.flag, &PresentParams,
                                        &Device);
    if (LastResult == D3D_OK) {
      DeviceDescription = kind.description;
      break;
    }
    Device = nullptr;
  }
  if (!Device) {
    PresentParams = requested;
    showMessage("Can not create device, graphics card is not supported");
    Direct3DAvailable = false;
    return E_FAIL;
  }
  // GetShaderVersion reads these; before the first device they are zero and it reports 0.
  Device->GetDeviceCaps(&DeviceCaps);
  return S_OK;
}

void TEngine::SetDefaultStates() {
  Device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  Device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  Device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  Device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);

  Device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  Device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
  Device->SetRenderState(D3DRS_ZENABLE, TRUE);
  Device->SetRenderState(D3DRS_CLIPPING, TRUE);
  Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  Device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  Device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  // With the alpha test switched on, which is not done here, a pixel of alpha 8 is kept and one of
  // alpha 7 dropped.
  Device->SetRenderState(D3DRS_ALPHAREF, 8);
  Device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  Device->SetRenderState(D3DRS_AMBIENT, 0xFF505050);
  Device->SetRenderState(D3DRS_LIGHTING, TRUE);
  // The pieces' size lies in their world matrices, which scale the normals with it: normalised,
  // a piece is lit alike at every size.
  Device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
  if (PresentParams.MultiSampleType != D3DMULTISAMPLE_NONE)
    Device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);

  // The test is off, so the settings below only lie ready. Once it is enabled with them, every
  // pixel passes and, if it also passes the depth test, lowers its stencil value by one; this
  // operation wraps, so 0 becomes 255 in 8 bits.
  Device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  Device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  Device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  Device->SetRenderState(D3DRS_STENCILREF, 1);
  Device->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF);
  Device->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
  Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
}

void TEngine::SetMultisampling(bool On) {
  if (Device) Device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, On ? TRUE : FALSE);
}

// The major number is in the second byte and the minor in the lowest: 0xFFFF0104 gives 1 + 4 / 10
// = 1.4.
float TEngine::GetShaderVersion(bool Pixel) const {
  const DWORD version = Pixel ? DeviceCaps.PixelShaderVersion : DeviceCaps.VertexShaderVersion;
  return float(D3DSHADER_VERSION_MAJOR(version)) + float(D3DSHADER_VERSION_MINOR(version)) / 10.0f;
}

// ---- Engine log and data pack

namespace {

// The engine log's file when a program chose its own; gLogFileChosen false: the game's.
std::string gLogFile;
// A separate flag is needed because an empty gLogFile is a valid choice, meaning no log at all.
bool gLogFileChosen = false;

}  // namespace

std::string TEngine::LogFileName() {
  return gLogFileChosen ? gLogFile : settings::UserDataDir() + "/log.log";
}

void TEngine::SetLogFileName(const std::string& Path) {
  gLogFile = Path;
  gLogFileChosen = true;
}

void TEngine::UseGameLog() {
  gLogFile.clear();
  gLogFileChosen = false;
}

void TEngine::Log(const std::string& Text) {
  const std::string file = LogFileName();
  if (file.empty()) return;  // a program that keeps no engine log
  // Opened and closed for each line, so earlier lines are already handed to the system if the
  // program dies later. Append mode creates a missing file, and binary mode keeps the line end a
  // single byte.
  std::FILE* f = std::fopen(file.c_str(), "ab");
  if (!f) return;  // the line is lost; the caller goes on
  std::fwrite(Text.data(), 1, Text.size(), f);
  std::fputc('\n', f);
  std::fclose(f);
}

void TEngine::LogError(const std::string& Text) { Log(localDateTime() + ": " + Text); }

int32_t TEngine::FindPakEntry(const std::string& Name, int32_t* Offset, int32_t* Size) const {
  // The qualifier is required: a plain FindPakEntry would find this member function, which hides
  // the free one. Offset and Size stay untouched when nothing is found.
  const int32_t i = engine::FindPakEntry(PakIndex, Name);
  if (i >= 0) {
    if (Offset) *Offset = PakIndex[std::size_t(i)].Offset;
    if (Size) *Size = PakIndex[std::size_t(i)].Size;
  }
  return i;
}

}  // namespace korvane::engine
