// The older build's engine object: the one object through which that program does 3D. It owns
// the Direct3D 8 interface and device, the window the device draws into, every scene object and
// shared asset in one list per object kind, the camera, the frame timing and the callbacks through
// which it calls the game. Its scene classes have no common base: the engine knows each by a
// holder (a kind's list, or a single object) and reaches it through that holder's row of `Ops`,
// which the class's own file fills when the class exists.
//
// Source files: engine.cpp (construction, initialisation, clean-up, destruction, sound start),
// engine_lists.cpp (deletion, finders, the lost-device walks), engine_device.cpp (device
// creation, default states, reset and resize, view and projection), engine_log.cpp (stop-watch,
// log), startup.cpp (the start-up check).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "d3d8/frame_ops.h"
#include "d3d8/globals.h"
#include "engine/collision.h"
#include "engine/data_pack.h"
#include "engine/frustum.h"
#include "engine/geometry.h"
#include "engine/input_state.h"
#include "engine/slots.h"
#include "engine/stop_watch.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"
#include "platform/vcl/types.h"

struct dxWorld;  // the physics world and space (ODE's own types)
struct dxSpace;

namespace korvane::vcl {
class TPanel;
class TBitmap;
}
namespace korvane::sound {
class IDirectSound;
class IDirectSoundBuffer;
class IDirectMusicPerformance8;
class IDirectMusicLoader8;
class IDirectMusicSegment8;
}  // namespace korvane::sound

namespace korvane::d3d8 {

using d3dx8::D3DXMATRIX;
using d3dx8::D3DXVECTOR3;
using engine::MouseState;
using engine::TArrCollisionInfo;
using engine::TCollisionInfo;
using engine::TLightSourceArray;
using engine::TMouseState;
using engine::TPakIndex;
// The slot rule of the lists: a creator takes the first free slot or appends one
// (TakeFreeSlot); a creation that fails gives its slot back (GiveBackSlot), shortening the list
// only when the slot is its last.
using engine::FindFreeSlot;
using engine::GiveBackSlot;
using engine::IsValidIndex;
using engine::TakeFreeSlot;

// Classes of the lists; each arrives with its own file and then fills its row of the holders.
class TD3DObject;
class TD3DSprite;
class TD3DImage;
class TD2DText;
class TD3DTextureFont;
class TD3DMD2File;
class TMD2File;
class TD3DTerrain;
class TSimpleObj;
class TParticlesystem;
struct TParticleParams;
class TImageArray;
class TTexture;
class TCubicEnv;
class TXFile;
class TD3DBackground;
class TD3DSound;
class TD3DSky;
class TD3DLight;
class TD3DEnvMirror;
class TD3DShadowQuad;
struct TTextInfo;
class TDXSprite;
struct TTextIcon;

class TEngine;

// The holders of scene objects: 0 to 16 are the object kinds (their list, or for 14 and 16 the
// single object), then those without a kind.
constexpr uint8_t HolderCubicEnvs = 17, HolderLights = 18, HolderMirror = 19,
                  HolderShadowQuad = 20, HolderSprite = 21;  // the TDXSprite drawer
constexpr int HolderCount = 22;

// What the engine does to the object in one slot of a holder (index 0 for a single object). A
// null entry does nothing (Name: the entry has no name).
struct THolderOps {
  void (*Free)(TEngine& Engine, int32_t Index) = nullptr;  // frees it; the engine empties the slot
  void (*Invalidate)(TEngine& Engine, int32_t Index) = nullptr;  // lets its device objects go
  HRESULT (*Restore)(TEngine& Engine, int32_t Index) = nullptr;  // makes them again
  std::string (*Name)(const TEngine& Engine, int32_t Index) = nullptr;  // for the finders
};
using THolderTable = std::array<THolderOps, HolderCount>;
// The rows of the classes that exist; the engine copies them at construction.
const THolderTable& DefaultHolderOps();

// One adapter's record: its identifier, the modes of the desktop format and the desktop mode.
struct TAdapterInfo {
  D3DADAPTER_IDENTIFIER8 Identifier{};
  std::vector<D3DDISPLAYMODE> DisplayModes;
  D3DDISPLAYMODE DesktopMode{};
};

// Callbacks: plain procedures, all null after construction.
using TEngineEvent = void (*)(TEngine* Engine);
using TPassEvent = void (*)(uint8_t MirrorPass);  // 1 before or after the mirror pass, else 0
using TCustomRenderEvent = void (*)(IDirect3DDevice8* Device);
using TDeleteObjectEvent = void (*)(uint8_t Kind);
using TPickEvent = void (*)(TCollisionInfo& Hit);
using TPickListEvent = void (*)(TArrCollisionInfo& List);
using TCameraTurnedEvent = void (*)(D3DXVECTOR3& Rotation);
using TProgressEvent = void (*)(const std::string& Text);
using TCameraCommandEvent = bool (*)(uint8_t Command);  // true: handled
using TLowFPSEvent = void (*)(float FPS);
// The parts of a frame, in their order (diagnostics: OnFramePass is called at the end of each
// part the frame had).
enum class TFramePass : uint8_t {
  Mirror, Clear, Opaque, ShadowVolumes, ShadowQuad, Transparent, MirrorQuad, Overlays, Count
};
using TFramePassEvent = void (*)(TFramePass Pass);

// Called first by the main window's create handler: clears KeyStates and MouseState, checks
// the graphics runtime's version (the local machine's value reads as missing: no message), sets
// the program folder without a trailing separator and seeds the random generator. True.
bool CheckStartup();
// The version check on a value read: its number (RuntimeVersionFromString; 0 for an empty value
// or one whose fourth character is no digit), with the message box for 1 to 7.
int CheckRuntimeVersion(const std::string& Value);

class TEngine {
 public:
  TEngine();
  ~TEngine();
  TEngine(const TEngine&) = delete;
  TEngine& operator=(const TEngine&) = delete;

  // ---- Life cycle
  bool Init(vcl::TPanel* APanel);  // null: the desktop window
  void Cleanup();
  HRESULT CreateDevice();
  void SetDefaultStates();
  // Multisample antialiasing on or off; the choice outlasts a device reset. A back buffer
  // without samples draws the same either way.
  void SetMultisampling(bool On);
  HRESULT ResetDevice();
  // With NewParams: its back-buffer size and format, device window and windowed flag are taken.
  HRESULT Resize(const D3DPRESENT_PARAMETERS* NewParams = nullptr);
  HRESULT InvalidateDeviceObjects();  // 0
  HRESULT RestoreDeviceObjects();     // 0, or 1 when an object could not be restored
  bool ClosePhysics();                // false when there was no world

  // ---- View and projection
  void SetupView();
  void SetupProjection();
  // Width and Height only: the panel's size, or the screen's without a panel.
  void GetViewport(D3DVIEWPORT8& Viewport) const;

  // ---- Frame (engine_frame.cpp): draws one frame, presenting the previous one first, and runs
  // the camera step; the result of Present or of the lost-device handling, 0 when not initialised.
  HRESULT Render();
  void RenderScene(uint8_t Pass);  // 0 every list, 1 before the shadows, 2 after them
  bool RenderOverlays();           // texture fonts, then sprites; true
  bool ShadowVolumesToStencil();   // two one-sided stencil passes; true
  void RenderShadowVolumes();
  // The plane the shadow volumes end on this frame (ShadowFloorKnown): just below everything
  // the scene draws with depth before the shadows, with the eye above it. Past it a volume can
  // darken nothing, and the part of it under the table was most of the stencil passes' fill.
  void FindShadowFloor();
  void FramePassDone(TFramePass Pass) {
    if (OnFramePass) OnFramePass(Pass);
  }
  void GetInverseView(D3DMATRIX& M);  // reads the device's view into View; camera to world

  // ---- Camera (engine_camera.cpp)
  void UpdateFrame();  // the camera step at the end of every frame
  void MoveCamera(const D3DXVECTOR3& Direction, uint8_t Check);  // Check has no effect
  void ClampEyeToWorldBounds();
  void SetCameraEye(const D3DXVECTOR3& P);
  void SetCameraRotation(const D3DXVECTOR3& R);
  void SetCameraEyeRotation(const D3DXVECTOR3& P, const D3DXVECTOR3& R);
  void CameraMoveCommand(uint8_t Command, uint8_t Check);  // 1 to 6; others move nowhere
  void CameraRotateCommand(uint8_t Command);               // 0 to 5
  // The game's scroll: Code becomes this frame's starting command, both speeds their maxima.
  void ScrollCamera(uint8_t Code);

  // ---- Ray cast and picking (engine_picking.cpp)
  // Mask: bit 1 << kind. Hits below MaxDist for terrains and objects, at most MaxDist for images
  // and MD2 instances; (ExcludeKind, ExcludeIndex) is skipped, ExcludeKind 18 skips nothing.
  bool RayCast(uint32_t Mask, const D3DXVECTOR3& Start, const D3DXVECTOR3& End,
               TArrCollisionInfo& Hits, D3DXVECTOR3& HitPoint, D3DXVECTOR3& HitData,
               float MaxDist, uint8_t Exact, int16_t ExcludeIndex, uint8_t ExcludeKind);
  // By distance, a new hit after existing ones of equal distance.
  static void InsertCollision(TArrCollisionInfo& Hits, const TCollisionInfo& Hit);
  bool PickAtMouse();  // OnPick with the nearest hit, OnPickList with all; false over nothing
  // The ray under a panel position from the near to the far plane (PickRayMode 0: through the
  // inverse of view and projection; 1: through the inverse view and the projection's entries).
  void MouseToRay(const TMouseState& Mouse, D3DXVECTOR3& NearPoint, D3DXVECTOR3& FarPoint) const;
  void MouseToRayInverse(const TMouseState& Mouse, D3DXVECTOR3& NearPoint,
                         D3DXVECTOR3& FarPoint) const;

  // ---- Stop-watch: 0 initialise, 1 reset, 2 start, 3 stop, 4 advance 0.1 s, 5 absolute time
  // (from the last initialise), 6 application time, 7 elapsed time since the last 7; seconds.
  float Timer(uint8_t Command);

  // ---- Log: "log.log" of this build (LogFileName), emptied by StartLog and written while
  // LogOn. A log that cannot be opened or written loses the line and says so once on standard
  // error; nothing is raised.
  void StartLog();
  void Log(const std::string& Text);
  void StopLog();
  // <user's folder>/d3d8/log.log unless a program chose another file ("" for none: tools).
  static std::string LogFileName();
  static void SetLogFileName(const std::string& Path);
  static void UseDefaultLogFile();  // back to this build's own file after SetLogFileName

  // ---- Objects
  // Frees one object by kind and index (kinds 14 and 16: the background or the sky) and empties
  // its slot; false for a bad index, an empty slot, kind 12 and kinds above 16. OnDeleteObject
  // (Kind) only when something was freed. Lists are never shortened here.
  bool DeleteObject(uint8_t Kind, int32_t Index);
  void FreeSky();
  void FreeBackground();
  void FreeMirror();
  // Finders by name: an index or -1, empty slots skipped.
  int32_t FindTexture(const std::string& Name) const;    // case ignored; first; "" never matches
  int32_t FindMD2File(const std::string& Name) const;    // case ignored; last
  int32_t FindXFile(const std::string& Name) const;      // case ignored; last
  int32_t FindSound(const std::string& Name) const;      // exact; first
  int32_t FindCubicEnv(const std::string& Name) const;   // case ignored; first
  // ---- Textures and cube maps (textures.cpp). Each failure leaves no entry behind and keeps
  // its HRESULT in LastResult.
  // The entry of Name with this alpha flag; with the other flag an entry "*" + Name (found again
  // on later calls). -1 when no source could be loaded.
  int32_t LoadTexture(const std::string& Name, uint8_t AlphaBlend, vcl::TColor ColorKey);
  // Re-create an entry's texture in place (false for an index outside the list, and when the
  // re-creation fails: the entry then has no texture). An empty Name keeps the entry's name.
  bool ReplaceTextureFromBitmap(vcl::TBitmap* Bitmap, const std::string& Name, int16_t Index,
                                uint8_t AlphaBlend, vcl::TColor ColorKey);
  bool ReloadTexture(const std::string& Name, int16_t Index, uint8_t AlphaBlend,
                     vcl::TColor ColorKey);
  // Stage 0; an alpha-flagged entry switches depth buffering off and source-alpha blending on,
  // any other depth buffering on and blending off.
  void SetTexture(int32_t Index);
  // Fills entry Index from "Textures/" + Name, else the data pack, else a resource named like the
  // file without folder and extension; the name itself is never opened as a path.
  HRESULT CreateTextureFromFile(const std::string& Name, uint8_t AlphaBlend, vcl::TColor ColorKey,
                                int32_t Index);
  // The entry found by Name (re-created from Bitmap when Replace is set), else a new one.
  int32_t CreateTextureFromBitmap(vcl::TBitmap*& Bitmap, const std::string& Name,
                                  uint8_t AlphaBlend, vcl::TColor ColorKey, uint8_t Replace,
                                  uint8_t FromFile);
  // Fills entry Index from the bitmap at the bitmap's own size.
  HRESULT CreateTextureFromMemory(vcl::TBitmap* Bitmap, uint8_t AlphaBlend, vcl::TColor ColorKey,
                                  int32_t Index);
  int32_t LoadCubicEnv(const std::string& Name, uint8_t RenderTarget);  // -1 for ""
  // -1 for an index outside the list; a failed load keeps the new name without a texture.
  int32_t ReloadCubicEnv(const std::string& Name, int16_t Index, uint8_t RenderTarget);
  HRESULT LoadCubeTexture(const std::string& Name, IDirect3DCubeTexture8*& CubeTexture);
  HRESULT CreateCubeRenderTarget(IDirect3DCubeTexture8*& CubeTexture);

  // ---- Screen-text pictures (text_bitmap.cpp): the text drawn into the caller's bitmap, widened
  // and heightened to the text where smaller; an exception shows "Exception MakeTxtBmp".
  void MakeTxtBmp(const TTextInfo& Info, vcl::TBitmap& Bitmap);

  // ---- .x models (xfile.cpp): the model found by Name unchanged (whatever LoadScale is asked),
  // else one loaded now from "Data/" or the data pack with the load scale applied to its
  // vertices once; -1 with the message "Can not create xFile!" and no entry when it does not
  // load. Option 1 reads the file as one mesh (the only form this program asks for).
  int32_t LoadXFile(const std::string& Name, const D3DXVECTOR3& LoadScale, uint8_t Option,
                    uint8_t Group);
  // ---- .x objects (xobject.cpp): the model found or loaded as LoadXFile does, then a new
  // object of it placed and turned; -1 when the model does not load.
  int32_t CreateObject(const std::string& Name, const D3DXVECTOR3& Position,
                       const D3DXVECTOR3& Rotation, const D3DXVECTOR3& LoadScale, uint8_t Group,
                       uint8_t Option);
  // ---- Simple objects (simple_obj.cpp): a wireframe cube of one colour.
  int32_t CreateBox(const D3DXVECTOR3& Position, const D3DXVECTOR3& Rotation,
                    const D3DXVECTOR3& Scale, D3DCOLOR Color);
  // ---- Particle effects (particle_catalogue.cpp): effect 0 to 30 at Position, a new system
  // in the first free slot of ParticleSystems with its engine index written; the index, or -1
  // with the message "Partikeleffekt nicht definiert" and the slot left empty for a number
  // without an effect (21, 22, above 30). Params (may be null) is read by the canons (24, 25)
  // and effect 30 only; a picture that does not load gives texture -1, the effect is still made.
  int32_t CreateParticleEffect(const D3DXVECTOR3& Position, uint8_t Effect, uint8_t EmitMode,
                               const TParticleParams* Params);
  // ---- Overlays and the background (sprite.cpp, texture_font.cpp, text3d.cpp, background.cpp)
  // A new screen text on every call (-1 for an empty font name or a size of 0 or less); the
  // first one makes the sprite drawer. Duration in seconds, -1 forever; Flag the anchor code;
  // with AvoidOverlap the text moves down clear of the other screen texts.
  int32_t CreateScreenText(const std::string& FontName, const std::string& Text, int32_t Size,
                           vcl::TColor Color, float X, float Y, uint8_t Shadow, int32_t Duration,
                           uint8_t Flag, int32_t Alpha, int32_t FadeStep, const TTextIcon* Icon,
                           vcl::TColor ShadowColor, uint8_t AvoidOverlap);
  // -1, leaving no entry, when the font's picture or device objects cannot be made.
  int32_t CreateTextureFont(const std::string& FontTexture, const std::string& Text,
                            const D3DXVECTOR3& Position, uint8_t AutoDelete, int32_t Lifetime,
                            uint8_t Centred);
  int32_t CreateText3D(const std::string& Text, const D3DXVECTOR3& Position, float CharWidth,
                       float CharHeight, uint8_t Flat, uint8_t FaceCamera,
                       const std::string& CharList, uint8_t FrustumCull, uint8_t Alignment,
                       int32_t Alpha);
  // Frees the background; then, for a name whose picture loads, a new one (Stars: vertex
  // buffers, SizeMode: texel tiling). A picture that does not load leaves none.
  void CreateBackground(const std::string& TextureName, uint8_t Stars, uint8_t SizeMode,
                        uint8_t ColorKeyed, vcl::TColor ColorKey);
  // The game's background picture: none for "", else the picture (no alpha flag) tiled texel
  // for pixel when Tile is set, stretched otherwise.
  void SetBackgroundPicture(const std::string& Name, uint8_t Tile);
  // ---- Images and image arrays (image.cpp, image_array.cpp). CreateAnimatedImage: a
  // TD3DBillboard when Billboard is set, else a TD3DImage, of half sizes HalfWidth x HalfHeight,
  // tiled TileU x TileV, with one animation per record (its picture through LoadTexture with the
  // record's colour-key flag and key; a picture that does not load leaves an animation that
  // draws nothing); -1 for an empty list. CreateImageArray: a field of Kind (0-5 grass, 6-10
  // trees, any other plain) between the corners, CountX x CountZ points, the kind's item size
  // times Scale; Flags bit 0 takes each point's height from the first terrain.
  int32_t CreateAnimatedImage(const D3DXVECTOR3& Position, const D3DXVECTOR3& Rotation,
                              const engine::TArrAnimInfo& Animations, float HalfWidth,
                              float HalfHeight, uint8_t Flag, uint8_t Billboard, uint8_t Lit,
                              uint8_t Mirror, int16_t TileU, int16_t TileV);
  int32_t CreateImageArray(const D3DXVECTOR3& First, const D3DXVECTOR3& Second, int32_t CountX,
                           int32_t CountZ, uint8_t Kind, float Scale, uint8_t Flags);
  // ---- MD2 models and instances (md2_model.cpp, md2_object.cpp). CreateMD2File: the model
  // found by name (case ignored), else a new slot whose model is loaded (one that does not load
  // stays, empty) with interpolation on. CreateMD2Object: an instance of that model with the skin
  // (LoadTexture, no alpha, no key), placed and turned; -1 when there is no model slot.
  int32_t CreateMD2File(const std::string& Name);
  int32_t CreateMD2Object(const std::string& ModelName, const std::string& SkinName,
                          const D3DXVECTOR3& Position, const D3DXVECTOR3& Rotation, float Scale);

  // ---- Lights (light.cpp): a new light under Name, its list index its device light index.
  int32_t CreateLight(const std::string& Name);

  // ---- Terrain (terrain.cpp): a terrain at Position built from Heightmap, its index in
  // Terrains, or -1 (null Heightmap: at once, nothing freed). Otherwise the heightmap is freed and
  // the caller's variable cleared in every case, and a terrain that fails leaves no entry behind;
  // failing buffers raise std::runtime_error after that clean-up.
  int32_t CreateTerrain(vcl::TBitmap*& Heightmap, const std::string& TextureName,
                        const D3DXVECTOR3& Position, float HeightScale, float ScaleX, float ScaleZ,
                        int32_t StepX, int32_t StepZ, float TexRepeatU, float TexRepeatV);

  // ---- Mirror (env_mirror.cpp): frees the mirror there is and makes a new one through the
  // corners (and the model ModelName, when not empty); true when the engine then has a mirror.
  // A construction that fails (no large enough target, a model that does not load, a device
  // object that cannot be made) leaves no mirror and answers false.
  bool CreateMirror(const D3DXVECTOR3& A, const D3DXVECTOR3& B, const D3DXVECTOR3& C,
                    const D3DXVECTOR3& D, const std::string& ModelName);

  // ---- Sound and music (sound.cpp). CreateSound: only with a sound device and an existing file
  // in "Sound/"; the sound found by its exact name, else a new one; a Volume other than 0 is set.
  int32_t CreateSound(const std::string& Name, int32_t Volume);
  // False without a sound device or when the play is refused; an index outside the list or an
  // empty slot plays nothing (true). Volume 0: the sound's own.
  bool PlaySound(int32_t Index, bool Restart, bool Loop, int32_t Volume);
  void StopSound(int32_t Index);
  // A MIDI file played repeating at Volume; a load that fails names the loader's error in a box.
  bool PlayMusic(const std::string& FileName, int32_t Volume);
  void StopMusic();
  void SetMusicVolume(int32_t Value);  // the master volume, hundredths of a decibel

  // The slots of a holder (1 for a single object) and whether one holds an object.
  int32_t SlotCount(uint8_t Holder) const;
  bool SlotUsed(uint8_t Holder, int32_t Index) const;

  // ---- 1. Platform interfaces
  IDirect3D8* D3D = nullptr;
  sound::IDirectSoundBuffer* PrimaryBuffer = nullptr;
  sound::IDirectMusicPerformance8* MusicPerformance = nullptr;
  sound::IDirectMusicLoader8* MusicLoader = nullptr;
  uint8_t D3DReady = 0;

  // ---- 2. Window
  vcl::TPanel* Panel = nullptr;  // null: the desktop window
  vcl::HWND DeviceWindow = nullptr;
  vcl::HWND FocusWindow = nullptr;
  vcl::HWND ApplicationWindow = nullptr;
  uint8_t Windowed = 0;
  vcl::TRect WindowRect, ClientRect;

  // ---- 3. Presentation and adapters
  D3DPRESENT_PARAMETERS PresentParams{};
  uint8_t AdapterCount = 0;
  std::array<TAdapterInfo, 10> Adapters{};
  D3DDISPLAYMODE DesktopMode{};  // the device settings: adapter 0's desktop mode

  // ---- 4. Stop-watch, device state and frame statistics
  uint8_t UsePerformanceCounter = 0;
  engine::TStopWatch StopWatch;
  uint8_t DeviceObjectsValid = 0;
  uint8_t DeviceLost = 0;
  double FpsStamp = 0;
  int32_t FramesSinceStamp = 0;
  int32_t FrameTimeSamples = 0;
  double FrameTimeSum = 0;
  D3DMATRIX View{}, Projection{};
  engine::TFrustum FrustumPlanes{};
  uint8_t LogOn = 0;
  uint8_t PickRayMode = 0;
  TPakIndex PakIndex;
  std::vector<TD3DSound*> Sounds;  // kind 15
  TD3DShadowQuad* ShadowQuad = nullptr;

  // ---- 5. Callbacks
  TEngineEvent OnInit = nullptr;
  TEngineEvent OnFrame = nullptr;
  TPassEvent BeforeRender = nullptr;
  TPassEvent AfterMirrorPass = nullptr;
  TCustomRenderEvent OnCustomRender = nullptr;
  TDeleteObjectEvent OnDeleteObject = nullptr;
  TPickEvent OnPick = nullptr;
  TPickListEvent OnPickList = nullptr;
  TEngineEvent OnCameraMoved = nullptr;
  TCameraTurnedEvent OnCameraTurned = nullptr;
  TEngineEvent OnCleanup = nullptr;
  TProgressEvent OnProgress = nullptr;
  TCameraCommandEvent OnCameraCommand = nullptr;
  TLowFPSEvent OnLowFPS = nullptr;
  TFramePassEvent OnFramePass = nullptr;  // diagnostics (table-bench --passes)

  // ---- 6. Device
  int32_t AdapterIndex = 0;
  D3DCAPS8 Caps{};
  float FPS = 0;
  sound::IDirectSound* DirectSound = nullptr;
  IDirect3DDevice8* Device = nullptr;
  sound::IDirectMusicSegment8* MusicSegment = nullptr;

  // ---- 7. Lists (index = handle, null = free slot) and single objects
  std::vector<TTexture*> Textures;       // kind 11
  std::vector<TCubicEnv*> CubicEnvs;     // no kind
  std::vector<TXFile*> XFiles;           // kind 13
  std::vector<TMD2File*> MD2Files;       // kind 6
  TLightSourceArray LightSources;        // read by object rendering; filled by nothing here
  TDXSprite* Sprite = nullptr;           // the sprite drawer, made by the first screen text
  std::vector<TD3DLight*> Lights;        // no kind
  std::vector<TD3DObject*> Objects;      // kind 0
  TD3DSky* Sky = nullptr;                // kind 16, never filled in this build
  TD3DEnvMirror* Mirror = nullptr;
  TD3DBackground* Background = nullptr;  // kind 14
  std::vector<TD3DImage*> Images;        // kind 2
  std::vector<TD3DMD2File*> MD2Objects;  // kind 5
  std::vector<TD3DTerrain*> Terrains;    // kind 7
  std::vector<TSimpleObj*> SimpleObjects;       // kind 8
  std::vector<TD2DText*> Texts3D;               // kind 3
  std::vector<TD3DTextureFont*> TextureFonts;   // kind 4
  std::vector<TD3DSprite*> Sprites;             // kind 1
  std::vector<TParticlesystem*> ParticleSystems;  // kind 9
  std::vector<TImageArray*> ImageArrays;        // kind 10

  // ---- 8. Timing, seconds
  double FrameTime = 0, AvgFrameTime = 0, TotalTime = 0;
  double GameTimeStamp = 0;  // the game's own

  // ---- 9. Fog (only the constructor writes it: fog stays off)
  float FogStart = -10.0f, FogEnd = 30.0f;
  D3DCOLOR FogColor = 0;
  uint8_t FogOn = 0;

  // ---- 10. Camera
  D3DXVECTOR3 Eye{0, 7, 0}, PrevEye{0, 0, 0};
  D3DXVECTOR3 Rotation{0, 0, 0};  // pitch, yaw, roll
  uint8_t MoveCommand = 0;
  float MaxMoveSpeed = 5.0f, MoveSpeed = 0, MoveDeceleration = 20.0f;
  float MaxTurnSpeed = 1.0f, TurnSpeed = 0, TurnDeceleration = 10.0f;
  uint8_t AutoCommand = 0;
  uint8_t CameraMode = 0;  // the last code the game's camera callback handled
  uint8_t FollowTerrain = 0;
  float TerrainHeightOffset = 0;
  D3DXVECTOR3 LookAxis{0, 0, 1}, UpAxis{0, 1, 0}, RightAxis{1, 0, 0};

  // ---- 11. Scene switches
  D3DCOLOR BackgroundColor = 0xFF000000;
  uint32_t PickMask = 161;  // kinds 0, 5 and 7
  uint8_t ShadowsOn = 0;
  uint8_t MultisamplingOn = 1;  // SetMultisampling
  // Whether the volumes may end on a shadow floor: only when everything the scene draws with
  // depth is in the engine's lists (a BeforeRender hook that draws would receive shadows the
  // floor knows nothing of). The game's table scene turns it on.
  uint8_t ShadowFloorOn = 0;
  // World height of this frame's shadow floor (FindShadowFloor); ShadowFloorKnown false: the
  // volumes keep their full length.
  float ShadowFloor = 0;
  bool ShadowFloorKnown = false;
  uint8_t CullingOn = 0;
  uint8_t Initialized = 0;

  // ---- 12. Physics
  dxWorld* ODEWorld = nullptr;
  dxSpace* ODESpace = nullptr;

  // ---- What the engine does to each holder's objects (DefaultHolderOps at construction).
  THolderTable Ops;
  // ... and what the frame and the ray cast do to them (DefaultFrameOps at construction).
  TFrameTable FrameOps = DefaultFrameOps();
  uint8_t PassFlags = 0;  // PassRepeat | PassNoFrustum while the mirror pass draws

 private:
  bool InitSound();  // DirectSound with its primary buffer; false leaves the engine silent
  bool InitMusic();  // the music performance and loader; false leaves it without music
  void ReleaseSound();
  void ReleaseDevice();
  // Frees every object of the holder and empties it (a single object: sets it null).
  void FreeHolder(uint8_t Holder);
  bool LogFailureReported = false;
};

extern TEngine* TheEngine;
// Called once per process when the first drawn frame is presented (the start-up benchmark's
// mark); none unless the program sets it.
extern void (*OnFirstFramePresented)();

}  // namespace korvane::d3d8
