// The engine object: the one object through which the program does 3D. It owns the Direct3D
// interface and device, the window the device draws into, every scene object and shared asset in
// typed lists, the camera, the frame timing, the input state and the callbacks through which it
// calls the game. The shell creates one at 3D start-up and keeps it in `TheEngine`.
//
// Source files: engine.cpp (construction, device, default states, log, start-up checks),
// engine_frame.cpp (frame loop, timing, input), engine_camera.cpp (view, projection, camera),
// engine_device.cpp (reset and resize), engine_walks.cpp (every walk over the object lists;
// see README.md for the rule).
#pragma once

#include "engine/current_build.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/collision.h"
#include "engine/data_pack.h"
#include "engine/frustum.h"
#include "engine/geometry.h"
#include "engine/globals.h"
#include "engine/input_state.h"
#include "engine/runtime_version.h"
#include "engine/stop_watch.h"
#include "platform/d3d9/d3d9.h"
#include "platform/vcl/types.h"

struct dxWorld;  // the physics world and space (ODE's own types)
struct dxSpace;

class CalCoreModel;  // Cal3D runtime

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

namespace korvane::engine {

// Classes of the lists; each arrives with its own file and then joins the walks.
class TXFile;
class TQuakeModel;
class TCal3DModel;
class TD3DObject;
class TD3DMD2;
class TD3DCal3D;
class TD3DImage;
class TD3DTerrain;
class TD3DWater;
class TSObjCube;
class TD2DText;
class TD3DTextureFont;
class TD3DSprite;
class TParticlesystem;
class TEffectFile;
class TD3DLight;
class TD3DSound;
class TD3DSoundStream;
class TD3DSky;
class TD3DSkyBoxGeneric;
class TD3DSkyDome;
class TD3DEnvMirror;
class TD3DBackground;
class TDXSprite;
class TD3DShadowQuad;
class TEffectStateManager;
struct TEffectParams;
struct TParticleParams;
struct TTextPicture;
class TTexture;
class TMaterial;
class TCubicEnv;

class TEngine;

// ---- Input state shared with the shell's own handlers (the mouse: input_state.h)

// Entries: 0 Up, 1 Down, 2 Left, 3 Right, 4 'A', 5 'Y', 6 Page Up, 7 Page Down, 8..11 not
// mapped, 12 mouse look. 1 while the key is down.
constexpr int KeyCount = 13;
extern uint8_t KeyStates[KeyCount];

// The region the camera may move in (replaced by the scene builder per environment).
extern TBoundingBox WorldBounds;
// The physics step, written every frame while a physics world exists.
extern float PhysicsStepSize;

// One adapter's record; only adapter 0's display mode and mode count are filled.
struct TAdapterInfo {
  D3DADAPTER_IDENTIFIER9 Identifier{};
  D3DDISPLAYMODE DisplayMode{};
  int32_t ModeCount = 0;
};

// Object kinds (the list a kind number names).
constexpr uint8_t KindObject = 0, KindMD2Object = 1, KindCal3DObject = 2, KindSprite = 3,
                  KindImage = 4, KindText3D = 5, KindTextureFont = 6, KindTerrain = 7,
                  KindWater = 8, KindBox = 9, KindParticleSystem = 10, KindTexture = 11,
                  KindXFile = 13, KindMD2Model = 14, KindCal3DModel = 15, KindBackground = 16,
                  KindSound = 17, KindSky = 18, KindSkyBox = 19, KindSkyDome = 20, KindNone = 22;
constexpr int KindCount = 23;

// One entry of the object log: the object's kind, slot and identity (StampSlot).
struct TLoggedObject {
  int32_t Index = 0;
  uint8_t Kind = 0;
  uint32_t Identity = 0;
};
using TLoggedObjects = std::vector<TLoggedObject>;
// Kinds as a set (RenderScene's Skip): bit n for kind n.
using TKindSet = uint32_t;
constexpr TKindSet KindBit(uint8_t kind) { return TKindSet(1) << kind; }

// Callbacks: plain procedures, all null after construction.
using TEngineEvent = void (*)(TEngine* Engine);
using TPassEvent = void (*)(bool MirrorPass);
using TCustomRenderEvent = void (*)(d3d9::IDirect3DDevice9* Device);
// The parts of a frame in their order, for timing them one by one (frame-bench's diagnostic
// run); OnFramePass is called at the end of each part the frame had.
enum class TFramePass : uint8_t {
  Mirror,         // the reflected scene into the mirror's target
  Clear,          // the frame's own target cleared
  Sky,            // sky, sky box, dome and background
  Opaque,         // the scene (its opaque part when shadows are on)
  ShadowVolumes,  // the shadow volumes into the stencil buffer
  ShadowQuad,     // the stencilled pixels darkened
  Transparent,    // the transparent part of the scene, with shadows on
  MirrorQuad,     // the mirror's quad with its reflection
  Overlays,       // texture fonts and sprites
  Present,
  Count
};
using TFramePassEvent = void (*)(TFramePass Pass);
using TDeleteObjectEvent = void (*)(uint8_t Kind);
using TPickEvent = void (*)(TCollisionInfo& Hit);
using TPickListEvent = void (*)(TArrCollisionInfo& List);
using TEngineMessageEvent = void (*)(vcl::TMsg& Msg, bool& Handled);
using TMouse3DMoveEvent = void (*)(const D3DXVECTOR3& NearPoint, const D3DXVECTOR3& FarPoint);
using TCameraTurnedEvent = void (*)(const D3DXVECTOR3& Rotation);
using TProgressEvent = void (*)(const std::string& Text);
using TLowFrameRateEvent = void (*)(float FPS);

// The desktop's window, the device window in full screen: a hidden window of the program's own,
// made on first use (the device then covers the screen).
vcl::HWND FindDesktopWindow();

// Start-up checks run first by the main window: the graphics runtime version (a message for
// versions 1 to 8; a missing value is 0 and says nothing), the program folder without a
// trailing separator, and the random seed. Returns true.
bool CheckStartup();

class TEngine {
 public:
  TEngine();
  ~TEngine();
  TEngine(const TEngine&) = delete;
  TEngine& operator=(const TEngine&) = delete;

  // ---- Device and life cycle
  void Init(vcl::TPanel* APanel);  // null: full screen
  HRESULT CreateDevice();
  void SetDefaultStates();
  void SetMultisampling(bool On);
  float GetShaderVersion(bool Pixel) const;
  void Cleanup();
  // DirectSound with its primary buffer; E_FAIL leaves the engine without sound.
  HRESULT InitSound();
  // The music performance and loader; E_FAIL (no device, no soundfont) leaves it without music.
  HRESULT InitMusic();

  // ---- Sound effects and music (sound.h, sound.cpp). Volumes in hundredths of a decibel,
  // -10000..0; a Volume of 0 keeps the stored one.
  // The index of the sound of <ProgramDir>/Sound/<Name> (loaded once, kind 17, logged), or -1
  // without sound or file. A file that cannot be loaded gives an entry that plays nothing.
  int32_t CreateSound(const std::string& Name, int32_t Volume);
  // False only without sound; an index without a sound plays nothing.
  bool PlaySound(int32_t Index, bool Restart, bool Loop, int32_t Volume);
  bool StopSound(int32_t Index);  // true when a playing sound was stopped
  void SetSoundVolume(int32_t Volume, int32_t Index);  // an index without a sound: every sound
  // Plays the MIDI file repeating forever, the piece playing before stopped first. A file that
  // cannot be loaded shows the loader's error name and gives false.
  bool PlayMusic(const std::string& FileName, int32_t Volume);
  bool StopMusic();
  bool IsMusicPlaying();
  bool SetMusicVolume(int32_t Volume);

  // ---- Frame loop, timing and input
  HRESULT Render();
  void RenderScene(uint8_t Mode, TKindSet Skip);
  void RenderShadowed(TKindSet Skip);
  // Sets ShadowFloor a little below the lowest box of the objects, figures, boxes, terrains and
  // 3D texts, when they are all that writes depth before the shadows are laid (particle systems
  // and blended images may be there too) and the eye is above it.
  void FindShadowFloor();
  // Tells OnFramePass that a part of the frame is done.
  void FramePassDone(TFramePass Pass) {
    if (OnFramePass) OnFramePass(Pass);
  }
  bool ShadowVolumesToStencil();
  void RenderShadowVolumes();
  bool RenderSky();
  // True when the sky may be drawn after the opaque scene: everything drawn before it writes
  // depth (no waters, images, 3D texts, particles, background, transparent objects).
  bool SkyBehindScene() const;
  // The sky at the far plane, depth-tested, fog as the scene's; then the sky's part is done.
  void RenderSkyBehindScene();
  bool RenderOverlays();
  void UpdateTiming();
  void UpdateFrame();
  // The stop-watch: 0 initialise, 1 reset, 2 start, 3 stop, 4 advance 0.1 s, 5 absolute time,
  // 6 application time, 7 elapsed time since the last 7; seconds. Others give 0.
  double Timer(uint8_t Command);
  double GetTime() { return Timer(5); }
  float GetTimeSingle() { return float(Timer(5)); }
  void AppMessage(vcl::TMsg& Msg, bool& Handled);

  // ---- Camera and view
  void SetupView();
  void SetViewMatrix(const D3DMATRIX& M);
  void SetupProjection();
  void SetProjection(float Near, float Far, float FovY);
  void SetFieldOfView(float FovY);
  D3DMATRIX GetViewMatrix() const { return View; }
  D3DMATRIX GetProjectionMatrix() const { return Projection; }
  // Width and Height only: the panel's size, or the screen's without a panel.
  void GetViewport(D3DVIEWPORT9& Viewport) const;
  bool BoxVisible(const TBoundingBox& Box) const;
  bool PointVisible(const D3DVECTOR& P) const;
  void SetCameraEye(const D3DVECTOR& P);
  void SetCameraRotation(const D3DVECTOR& R);
  void SetCameraEyeRotation(const D3DVECTOR& P, const D3DVECTOR& R);
  void SetCameraMode(uint8_t Mode, const D3DVECTOR* Target, int32_t Index, uint8_t Kind);
  void UpdateCameraTarget();
  void CameraMoveCommand(uint8_t Command);
  void MoveCamera(const D3DVECTOR& Direction);
  void CameraRotateCommand(uint8_t Command);
  bool CameraOrbitCommand(uint8_t Command);
  bool InWorldBounds(const D3DVECTOR& P) const;
  bool ConstrainEye(D3DVECTOR& P);
  int32_t FindTerrainAt(float X, float Z);
  // Group sets: bit n for group n (0..7); empty sets filter nothing.
  float GetGroundHeight(uint32_t Mask, uint8_t IncludeGroups, float X, float Z,
                        uint8_t ExcludeGroups);
  void MouseToRay(const TMouseState& Mouse, D3DXVECTOR3& NearPoint, D3DXVECTOR3& FarPoint);

  // ---- Picking (engine/picking.cpp)
  // Casts Start..End against terrains (Mask 0x80), .x objects (0x01), images (0x10) and MD2
  // instances (0x02), in that order, skipping (ExcludeKind, ExcludeIndex) (kind 22 skips
  // nothing); PickList is refilled nearest first. Terrain and object hits count below MaxDist,
  // image and MD2 hits up to it. HitPoint and HitData: the last test that hit.
  bool RayCast(uint8_t Mask, const D3DVECTOR& Start, const D3DVECTOR& End, D3DXVECTOR3& HitPoint,
               D3DXVECTOR3& HitData, float MaxDist, bool Exact, int16_t ExcludeIndex,
               uint8_t ExcludeKind);
  // Inserts Hit after every entry of equal or smaller distance; its position.
  int32_t InsertCollision(TArrCollisionInfo& List, const TCollisionInfo& Hit);
  // Casts the ray of a click at Mouse's point with PickMask, exactly, into PickList.
  bool CastPickRay(const TMouseState& Mouse);
  // Casts the mouse ray (CastPickRay) and hands the hits to OnPick and OnPickList; not
  // re-entered from those callbacks (PickingBusy).
  bool PickAtMouse();

  // ---- Lost device and resize
  HRESULT ResetDevice();
  // With NewParams: its back-buffer size and format, device window and windowed flag are taken.
  HRESULT Resize(const D3DPRESENT_PARAMETERS* NewParams = nullptr);
  HRESULT InvalidateDeviceObjects();
  HRESULT RestoreDeviceObjects();

  // ---- Engine log: "log.log" in the user's data folder, one line per call, appended. A line
  // that cannot be written is lost; nothing is raised.
  void Log(const std::string& Text);
  // The local date and time, ": ", then Text.
  void LogError(const std::string& Text);
  static std::string LogFileName();
  // Another file for the engine log, or "" for none: the tools that use the engine keep out of
  // the game's log (and its folder). UseGameLog goes back to the game's.
  static void SetLogFileName(const std::string& Path);
  static void UseGameLog();

  // ---- Data pack
  // Index of the last pack entry named Name (case ignored), or -1; Offset and Size when given.
  int32_t FindPakEntry(const std::string& Name, int32_t* Offset = nullptr,
                       int32_t* Size = nullptr) const;

  // ---- Asset caches (assets.h, assets.cpp). Indices are list slots, -1 none; colour keys are
  // Windows colours (0x00BBGGRR).
  int32_t LoadTexture(const std::string& Name, bool ColorKeyed, vcl::TColor ColorKey);
  HRESULT CreateTextureFromFile(const std::string& Name, bool ColorKeyed, vcl::TColor ColorKey,
                                int32_t Index);
  int32_t CreateTextureFromBitmap(vcl::TBitmap* Bitmap, const std::string& Name, bool ColorKeyed,
                                  vcl::TColor ColorKey, bool Replace, uint8_t Placement);
  HRESULT CreateTextureFromMemory(vcl::TBitmap* Bitmap, bool ColorKeyed, vcl::TColor ColorKey,
                                  int32_t Index);
  bool ReplaceTextureFromBitmap(vcl::TBitmap* Bitmap, const std::string& Name, int16_t Index,
                                bool ColorKeyed, vcl::TColor ColorKey);
  int32_t CreateMaterial(const std::string& Name, const D3DMATERIAL9& Material);
  int32_t LoadCubicEnv(const std::string& Name, bool RenderTarget);
  int32_t ReloadCubicEnv(const std::string& Name, int16_t Index, bool RenderTarget);
  HRESULT LoadCubeTexture(const std::string& Name, d3d9::IDirect3DCubeTexture9*& CubeTexture);
  HRESULT CreateCubeRenderTarget(d3d9::IDirect3DCubeTexture9*& CubeTexture);
  bool ReleaseResource(uint8_t Kind, int32_t Index);
  bool SetMaterial(int32_t Index);
  void SetTexture(uint32_t Stage, int32_t Index);

  // ---- Object lists, deletion and the object log (object_lists.h, object_lists.cpp)
  bool DeleteObject(uint8_t Kind, int32_t Index);
  int32_t CountObjects(uint8_t Kind);
  void LogObject(uint8_t Kind, int32_t Index);
  void BeginObjectLog();
  void EndObjectLog();
  void DeleteLoggedObjects();
  void ShowMessage(const std::string& Text);
  // A new identity for the object now in slot Index of Kind's list (or single holder, index
  // 0). The slot helper stamps every slot it hands out; the object log compares identities.
  void StampSlot(uint8_t Kind, int32_t Index);
  uint32_t SlotIdentity(uint8_t Kind, int32_t Index) const;

  // ---- Scene factories (scene/factories.cpp)
  // A box of Size at Position (kind 9, logged); not Solid draws it as a wire frame.
  int32_t CreateBox(const D3DVECTOR& Position, const D3DVECTOR& Rotation, const D3DVECTOR& Size,
                    int32_t Colour, bool Solid);
  // A light named Name; its slot is its Direct3D light index. Not logged.
  int32_t CreateLight(const std::string& Name);
  // A terrain from the heightmap picture HeightmapName (its file name from Textures/ or the
  // pack), tiled with TextureName when given (kind 7, logged). GridX, GridZ: cell counts with
  // GridIsCount, else pixels per cell; Centre makes Origin the terrain's centre in x and z.
  // -1 when the picture cannot be read or is too small for the grid (engine/terrain_factory.cpp).
  int32_t CreateTerrain(const std::string& HeightmapName, const std::string& TextureName,
                        const D3DVECTOR& Origin, float HeightScale, float ScaleX, float ScaleZ,
                        int32_t GridX, int32_t GridZ, float TexRepeatU, float TexRepeatV,
                        bool GridIsCount, bool Centre, uint8_t Group);

  // ---- Effects of the catalogue (engine_effects.cpp; kinds 0-9, scene/effect_file.h)
  // Path := <ProgramDir>/Shader/<file of Kind> (found without regard to case); true when that
  // file exists. An unknown kind gives "", 0, 0 and false.
  bool GetEffectFileInfo(uint8_t Kind, std::string& Path, float& MinVS, float& MinPS);
  int32_t FindEffect(uint8_t Kind);  // index in EffectFiles of the entry of Kind, or -1
  // The effect of Kind, compiled once and shared: its index in EffectFiles, or -1 (no shaders,
  // no file, shader versions too low, a compile error). A kind that failed to compile shows
  // its messages once and is not compiled again in this run.
  int32_t LoadEffect(uint8_t Kind);
  // Uploads Params through the parameter list of effect Params->EffectIndex: true when every
  // value was set; false for null, -1 or an index that is not a loaded effect.
  bool SetEffectParams(const TEffectParams* Params);

  // ---- Factories of images, texts, screen sprites, texture fonts, the background and particle
  // effects (factories_effects.cpp, particle_catalogue.cpp, text_picture.cpp). Each returns
  // the new entry's index, or -1, and logs its kind. Colours are handed on unchanged.
  // An image of Width x Height with the animation of AnimInfo (kind 4). A texture that cannot
  // be loaded is logged ("Texture <name> not found") and its animation left out.
  int32_t CreateImage(const D3DVECTOR& Position, const D3DVECTOR& Rotation,
                      const TAnimInfo& AnimInfo, float Width, float Height, uint8_t FlagA,
                      uint8_t Billboard, uint8_t Lighting, uint8_t FlagC, bool Pickable,
                      float Transparency, uint8_t BlendMode, int16_t TileU, int16_t TileV,
                      int32_t Colour);
  // The same with one animation per record; an empty list gives -1.
  int32_t CreateAnimatedImage(const D3DVECTOR& Position, const D3DVECTOR& Rotation,
                              const TArrAnimInfo& Animations, float Width, float Height,
                              uint8_t FlagA, uint8_t Billboard, uint8_t Lighting, uint8_t FlagC,
                              bool Pickable, float Transparency, uint8_t BlendMode, int16_t TileU,
                              int16_t TileV, int32_t Colour);
  // A field of billboards over V1..V2 swaying with V3: Kind 1-6 grass, 7-11 trees, else
  // TextureName. A texture that cannot be loaded gives -1.
  int32_t CreateImageArray(const D3DVECTOR& V1, const D3DVECTOR& V2, const D3DVECTOR& V3,
                           int32_t N1, int32_t N2, uint8_t Kind, float Size, uint8_t Flags,
                           const std::string& TextureName, float Transparency, int32_t Colour);
  // A text of one picture per character (kind 5); Lists: characters and image names, each
  // comma-separated, joined by "|" (a list without "|": -1, logged). V1, V2: half size of a
  // character; V3 flat, V4 facing the camera, V5 alignment, V6 alpha.
  int32_t CreateText3D(const std::string& Text, const D3DVECTOR& Position, float V1,
                       float V2, uint8_t V3, uint8_t V4, bool Lit, const std::string& Lists,
                       bool FrustumCulled, uint8_t V5, int32_t V6);
  // A screen text at (X, Y) (kind 3); a screen text already standing exactly there only takes
  // the new text and its index is returned. Duration in seconds, -1 forever. With
  // AvoidOverlap the text moves down past other visible texts while there is room.
  int32_t CreateScreenText(const std::string& FontName, const std::string& Text, int32_t Size,
                           int32_t FontColour, float X, float Y, int32_t ShadowOffset,
                           int32_t Duration, uint8_t Flag, int32_t Alpha, int32_t FadeStep,
                           const TTextPicture* Picture, int32_t ShadowColour, bool AvoidOverlap);
  // Text from a font texture (kind 6): C lets it finish by itself after Colour seconds (0: no
  // limit) or once above the screen; Flags centres its lines. -1 when the font texture
  // cannot be loaded (logged).
  int32_t CreateTextureFont(const std::string& FontTextureName, const std::string& Text,
                            const D3DVECTOR& Position, uint8_t C, int32_t Colour, uint8_t Flags);
  // Replaces the background (kind 16, logged even without a texture name): TileTexels shows the
  // picture texel for pixel, UseBuffers draws from vertex buffers.
  void CreateBackground(const std::string& TextureName, uint8_t TileTexels, uint8_t UseBuffers,
                        bool ColorKeyed, vcl::TColor ColorKey);
  void FreeBackground();
  // ---- Sky and mirror (scene/sky.h, scene/env_mirror.h; engine/sky_mirror_factories.cpp)
  // Replaces the sky box (kind 19, logged): the names go to faces 0, 1, 3, 2, 4, 5; a name that
  // does not load leaves its face undrawn.
  bool CreateSkyBox(const std::string& Name0, const std::string& Name1, const std::string& Name2,
                    const std::string& Name3, const std::string& Name4, const std::string& Name5);
  // Replaces the sky dome (kind 20, logged): the shared "dome.x" with TextureName.
  bool CreateSkyDome(const std::string& TextureName);
  void FreeSky();  // the sky object, sky box and sky dome
  // Replaces the mirror; true when a usable mirror exists afterwards. Throws when its target or
  // buffers cannot be made (no mirror then).
  bool CreateMirror(const D3DVECTOR& A, const D3DVECTOR& B, const D3DVECTOR& C,
                    const D3DVECTOR& D, const std::string& ObjectName);
  void FreeMirror();
  // Renders TextInfo into Bitmap (grown to powers of two, never shrunk): bold letters without
  // smoothed edges on black, black transparent. False after showing "Exception MakeTxtBmp".
  bool MakeTxtBmp(const TTextInfo& TextInfo, vcl::TBitmap& Bitmap);
  // The particle effect Kind at Position (kind 10), adjusted by Params when given; MaxAge
  // where the kind has no own maximum age. An undefined kind shows a message and gives -1.
  int32_t CreateParticleEffect(const D3DVECTOR& Position, uint8_t Kind, uint8_t EmitMode,
                               const TParticleParams* Params, float MaxAge);

  // ---- .x models and their instances (scene/xfile.h, scene/xobject.h; engine/models.cpp)
  // The model Name from Data/ or the pack, shared by name: a model already loaded takes the
  // new scale and shadow ratio (every instance sees them) and keeps its index. A model that
  // does not load shows "Can not create xFile!" and gives -1. Mode 0 one mesh, 1 hierarchy.
  int32_t LoadXFile(const std::string& Name, const D3DVECTOR& Scale, uint8_t Mode,
                    uint16_t Options, float Ratio);
  // An instance of the model Name (kind 0, logged); -1, with no slot taken, when the model
  // does not load.
  int32_t CreateObject(const std::string& Name, const D3DVECTOR& Position,
                       const D3DVECTOR& Rotation, const D3DVECTOR& Scale, uint8_t Group,
                       uint8_t Mode, uint16_t Options, float Ratio);

  // ---- MD2 models and their instances (scene/md2_model.h, scene/md2_object.h;
  // engine/md2_factories.cpp)
  // The model Name from Data/ or the pack, shared by name. A model whose file is missing or
  // broken stays in the list, empty (its instances draw nothing).
  int32_t CreateMD2File(const std::string& Name);
  // An animated instance of ModelName with the skin SkinName (kind 1, logged).
  int32_t CreateMD2Object(const std::string& ModelName, const std::string& SkinName,
                          const D3DVECTOR& Position, const D3DVECTOR& Rotation, float Scale,
                          uint8_t Group);

  // ---- Cal3D models and their instances (scene/cal3d_model.h; engine/cal3d_factories.cpp)
  // Registers a model over the core model Core (taken over; null gives an empty model), shared
  // by Name: an existing model of that name is returned and Core freed.
  int32_t CreateCal3DModel(const std::string& Name, CalCoreModel* Core);
  // A model from Cal3D's own files; -1, with no slot taken, when a file does not load.
  int32_t LoadCal3DModel(const std::string& Name, const std::string& Skeleton,
                         const std::vector<std::string>& Meshes,
                         const std::vector<std::string>& Animations);
  // An instance of the model at Model (kind 2, logged); -1 when Model is not a loaded entry.
  int32_t CreateCal3DObject(int32_t Model, const D3DVECTOR& Position, const D3DVECTOR& Rotation,
                            float Scale, uint8_t Group);

  // ---- Waters (scene/water.h; engine/water_factory.cpp)
  // A water plane at Height with a surface box of Size (top face on the plane), drawn with the
  // "waters.fx" effect when the device has shaders, else plainly; not logged. -1, with no slot
  // taken, when its render targets or depth surface cannot be made.
  int32_t CreateWater(float Height, const D3DVECTOR& Size);

  // ---- Physics world (engine/physics.h). InitPhysics replaces any world; ClosePhysics is
  // false when there was none.
  bool InitPhysics();
  bool ClosePhysics();

  // ---- 1. Platform interfaces
  d3d9::IDirect3D9* Direct3D = nullptr;
  sound::IDirectSoundBuffer* PrimaryBuffer = nullptr;
  sound::IDirectMusicPerformance8* Performance = nullptr;
  sound::IDirectMusicLoader8* MusicLoader = nullptr;
  bool Direct3DAvailable = false;

  // ---- 2. Window
  vcl::TPanel* Panel = nullptr;  // null: full screen
  vcl::HWND DeviceWindow = nullptr;
  vcl::HWND ApplicationWindow = nullptr;
  vcl::HWND PanelWindow = nullptr;
  bool Windowed = false;
  vcl::TRect DeviceWindowRect, DeviceClientRect, PanelClientRect;

  // ---- 3. Presentation
  D3DPRESENT_PARAMETERS PresentParams{};

  // ---- 4. Adapters
  uint8_t AdapterCount = 0;
  std::array<TAdapterInfo, 10> Adapters{};

  // ---- 5. Keys watched by the message hook (KeyStates has one entry each)
  std::array<uint16_t, KeyCount> KeyMap{};

  // ---- 6. Stop-watch
  bool UsingPerformanceCounter = false;
  bool DeviceObjectsValid = false;
  TStopWatch StopWatch;

  // ---- 7. Frame statistics
  double LastFPSUpdate = 0;
  int32_t FramesSinceFPSUpdate = 0;
  int32_t LowFrameRateCount = 0;
  TEffectStateManager* EffectStateManager = nullptr;
  bool Paused = false;
  double FrameTimeSum = 0;
  int32_t FrameTimeCount = 0;

  // ---- 8. Projection
  float FarPlane = 0, NearPlane = 0, FieldOfView = 0;
  D3DMATRIX View{}, Projection{};

  // ---- 9. Picking, data pack, shadow quad, object log
  uint8_t PickRayMode = 0;
  TPakIndex PakIndex;
  TD3DShadowQuad* ShadowQuad = nullptr;
  bool PickingBusy = false;
  bool ObjectLogging = false;
  TLoggedObjects LoggedObjects;
  std::array<std::vector<uint32_t>, KindCount> SlotStamps;  // identity per kind and slot
  uint32_t LastStamp = 0;

  // ---- 10. Callbacks
  TEngineEvent OnInit = nullptr;
  TEngineEvent OnFrame = nullptr;
  TPassEvent OnBeforeRender = nullptr;
  TPassEvent OnAfterMirrorPass = nullptr;
  TCustomRenderEvent OnCustomRender = nullptr;
  TFramePassEvent OnFramePass = nullptr;
  TDeleteObjectEvent OnDeleteObject = nullptr;
  TPickEvent OnPick = nullptr;
  TPickListEvent OnPickList = nullptr;
  TEngineMessageEvent OnMessage = nullptr;
  TEngineEvent OnMouseDown = nullptr;
  TEngineEvent OnMouseUp = nullptr;
  TMouse3DMoveEvent OnMouse3DMove = nullptr;
  TEngineEvent OnCameraMoved = nullptr;
  TCameraTurnedEvent OnCameraTurned = nullptr;
  TEngineEvent OnDeviceReset = nullptr;
  TEngineEvent OnCleanup = nullptr;
  TProgressEvent OnProgress = nullptr;
  TLowFrameRateEvent OnLowFrameRate = nullptr;

  // ---- 11. Device description
  int32_t AdapterIndex = 0;
  D3DCAPS9 DeviceCaps{};
  uint8_t PassFlags = 0;  // 32 | 1 during the mirror pass (1: no per-frame update)
  float FPS = 0;

  // ---- 12. Devices and holders
  sound::IDirectSound* DirectSound = nullptr;
  d3d9::IDirect3DDevice9* Device = nullptr;
  TD3DSoundStream* SoundStream = nullptr;
  sound::IDirectMusicSegment8* MusicSegment = nullptr;
  d3d9::IDirect3DTexture9* DefaultTexture = nullptr;

  // ---- 13. Lists (index = handle, null = free slot) and single holders
  std::vector<TMaterial*> Materials;
  std::vector<TTexture*> Textures;
  std::vector<TCubicEnv*> CubicEnvs;
  std::vector<TXFile*> XFiles;
  std::vector<TQuakeModel*> MD2Models;
  std::vector<TCal3DModel*> Cal3DModels;
  TArrCollisionInfo PickList;  // the hits of the last RayCast
  TLightSourceArray LightSources;
  TDXSprite* SpriteRenderer = nullptr;
  std::vector<TD3DSound*> Sounds;
  std::vector<TD3DLight*> Lights;
  std::vector<TD3DObject*> Objects;
  TD3DSky* Sky = nullptr;
  TD3DSkyBoxGeneric* SkyBox = nullptr;
  TD3DSkyDome* SkyDome = nullptr;
  TD3DEnvMirror* Mirror = nullptr;
  TD3DBackground* Background = nullptr;
  std::vector<TD3DImage*> Images;
  std::vector<TD3DMD2*> MD2Objects;
  std::vector<TD3DCal3D*> Cal3DObjects;
  std::vector<TD3DTerrain*> Terrains;
  std::vector<TSObjCube*> Boxes;
  std::vector<TD2DText*> Texts3D;
  std::vector<TD3DTextureFont*> TextureFonts;
  std::vector<TD3DSprite*> Sprites;
  std::vector<TParticlesystem*> ParticleSystems;
  std::vector<TD3DWater*> Waters;
  std::vector<TEffectFile*> EffectFiles;
  uint32_t FailedEffectKinds = 0;  // bit n: kind n failed to compile in this run

  // ---- 14. Device outcome
  std::string DeviceDescription;  // the vertex processing that succeeded
  uint8_t StencilBits = 0;
  uint8_t DepthBits = 0;

  // ---- 15. Timing, seconds
  double FrameTime = 0, AvgFrameTime = 0, TotalTime = 0;
  double GameTimeStamp1 = 0, GameTimeStamp2 = 0;  // the game's copies of TotalTime

  // ---- 16. View frustum, rebuilt with every view or projection change
  TFrustum FrustumPlanes{};

  // ---- 17. Fog (only the constructor writes it: fog stays off)
  float FogStart = -10.0f, FogEnd = 30.0f;
  D3DCOLOR FogColor = 0;
  bool FogOn = false;

  // ---- 18. Camera
  D3DXVECTOR3 Eye, PrevEye;
  D3DXVECTOR3 CameraRotation;  // pitch, yaw, roll
  uint8_t MoveCommand = 0;
  float CameraSpeed = 10.0f, CurrentSpeed = 0, Deceleration = 15.0f;
  uint8_t TurnCommand = 0;
  uint8_t LastOrbitCommand = 0;
  D3DXVECTOR3 RightAxis, UpAxis, LookAxis;
  float MinEyeHeight = 1.0f;
  uint8_t CameraMode = 0;  // 0 free, 1 orbit
  D3DXVECTOR3 CameraTarget;
  uint8_t FollowKind = 0;
  int32_t FollowIndex = 0;
  float WalkingHeight = 0;

  // ---- 19. Scene switches
  D3DCOLOR BackgroundColor = 0xFF000000;
  uint8_t ShadowMethod = 0;
  int32_t PickMask = 0x83;
  bool ShadowsOn = false;
  // A height under everything the frame draws that shadows can fall on, when one is known
  // (FindShadowFloor): the shadow volumes end there instead of far away.
  bool ShadowFloorKnown = false;
  float ShadowFloor = 0;
  // This frame's sky is drawn after the opaque scene (SkyBehindScene).
  bool SkyAfterOpaque = false;
  bool CullingOn = false;
  bool Constructed = false;
  bool Initialized = false;

  // ---- 20. Physics
  dxWorld* PhysicsWorld = nullptr;
  dxSpace* PhysicsSpace = nullptr;

  // ---- 21. Last frame's counters
  int32_t DrawnCount = 0;
  double RenderDuration = 0, UpdateDuration = 0, TimingDuration = 0;

 private:
  void ReleaseDevice();
  void CreateDefaultTexture();
  // The device window's client size (the screen's without a window).
  void DeviceClientSize(int& Width, int& Height) const;
  bool OrbitAngles(const D3DXVECTOR3& E, float& Pitch, float& Yaw, float& R) const;
  void ReleaseSound();  // the sounds, DirectSound and the music objects (sound.cpp)
};

extern TEngine* TheEngine;

}  // namespace korvane::engine
