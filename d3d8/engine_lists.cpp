// The engine's holders: deletion by kind and index, the finders by name, clean-up of a whole
// holder, and the two walks of the lost-device protocol.
#include <cctype>

#include "d3d8/background.h"
#include "d3d8/engine.h"
#include "d3d8/env_mirror.h"
#include "d3d8/light.h"
#include "d3d8/md2_model.h"
#include "d3d8/md2_object.h"
#include "d3d8/shadow.h"
#include "d3d8/simple_obj.h"
#include "d3d8/sound.h"
#include "d3d8/sprite.h"
#include "d3d8/text3d.h"
#include "d3d8/texture_font.h"
#include "d3d8/terrain.h"
#include "d3d8/textures.h"
#include "d3d8/xfile.h"
#include "d3d8/image.h"
#include "d3d8/image_array.h"
#include "d3d8/xobject.h"
#include "d3d8/particles.h"

namespace korvane::d3d8 {

namespace {

// Calls f with the list (a std::vector of pointers) or the single object (a pointer) of Holder.
template <class Engine, class F>
void VisitHolder(Engine& e, uint8_t Holder, F&& f) {
  // F has to accept both a vector and a plain pointer, so the callers pass generic lambdas that
  // hand the holder to the overloaded helpers below. Engine is deduced, so a const engine yields
  // const holders and the same switch serves reading and changing. For a number without a case f
  // is not called, and the caller's starting value stands.
  switch (Holder) {
    case KindObject: f(e.Objects); break;
    case KindSprite: f(e.Sprites); break;
    case KindImage: f(e.Images); break;
    case KindText3D: f(e.Texts3D); break;
    case KindTextureFont: f(e.TextureFonts); break;
    case KindMD2Object: f(e.MD2Objects); break;
    case KindMD2File: f(e.MD2Files); break;
    case KindTerrain: f(e.Terrains); break;
    case KindSimpleObject: f(e.SimpleObjects); break;
    case KindParticleSystem: f(e.ParticleSystems); break;
    case KindImageArray: f(e.ImageArrays); break;
    case KindTexture: f(e.Textures); break;
    case KindXFile: f(e.XFiles); break;
    case KindBackground: f(e.Background); break;
    case KindSound: f(e.Sounds); break;
    case KindSky: f(e.Sky); break;
    case HolderCubicEnvs: f(e.CubicEnvs); break;
    case HolderLights: f(e.Lights); break;
    case HolderMirror: f(e.Mirror); break;
    case HolderShadowQuad: f(e.ShadowQuad); break;
    case HolderSprite: f(e.Sprite); break;
    default: break;  // kind 12 and unknown numbers hold nothing
  }
}

template <class T>
int32_t slotCount(const std::vector<T*>& list) { return int32_t(list.size()); }
// A single object counts as one slot even while it is null, so a loop over the count must still
// ask slotUsed.
template <class T>
int32_t slotCount(T* const&) { return 1; }
template <class T>
bool slotUsed(const std::vector<T*>& list, int32_t index) { return IsValidIndex(list, index); }
template <class T>
bool slotUsed(T* const& object, int32_t index) { return index == 0 && object != nullptr; }
// The entry is nulled, not erased, so the indices of the other objects stay valid. The index is
// not checked here; callers test SlotUsed first.
template <class T>
void clearSlot(std::vector<T*>& list, int32_t index) { list[std::size_t(index)] = nullptr; }
template <class T>
void clearSlot(T*& object, int32_t) { object = nullptr; }
// Only the pointers are dropped. Whatever they own has to be freed before this.
template <class T>
void emptyHolder(std::vector<T*>& list) { list.clear(); }
template <class T>
void emptyHolder(T*& object) { object = nullptr; }

// The comparison goes byte by byte. The cast to unsigned char is needed because toupper is
// undefined for negative values other than EOF, which a signed char above 127 would produce.
bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The first or last used slot of Holder whose name matches.
int32_t findByName(const TEngine& e, uint8_t holder, const std::string& name, bool ignoreCase,
                   bool last, bool skipEmpty) {
  // A holder whose row has no Name function cannot be searched and gives -1, the same answer as no
  // match.
  const auto nameOf = e.Ops[holder].Name;
  if (!nameOf) return -1;
  int32_t found = -1;
  for (int32_t i = 0; i < e.SlotCount(holder); ++i) {
    if (!e.SlotUsed(holder, i)) continue;
    const std::string entry = nameOf(e, i);
    // Without this test, a search for an empty name would match the first unnamed entry.
    if (skipEmpty && entry.empty()) continue;
    if (ignoreCase ? sameNameIgnoringCase(entry, name) : entry == name) {
      found = i;
      // With `last` the scan runs on and later matches overwrite found: for "a", "b", "A" without
      // regard to case, a search for "a" gives 2 instead of 0.
      if (!last) break;
    }
  }
  return found;
}

}  // namespace

// The table is built once, on the first call, and later calls return the same object.
const THolderTable& DefaultHolderOps() {
  // Each class of this build fills its rows here when it arrives.
  static const THolderTable table = [] {
    // Value-initialised, so a function that no Fill call sets stays empty; the walks below test
    // for that before calling.
    THolderTable t{};
    FillTextureOps(t[KindTexture], t[HolderCubicEnvs]);
    FillLightOps(t[HolderLights]);
    FillSoundOps(t[KindSound]);
    FillXFileOps(t[KindXFile]);
    FillSpriteOps(t[KindSprite], t[HolderSprite]);
    FillTextureFontOps(t[KindTextureFont]);
    FillText3DOps(t[KindText3D]);
    FillBackgroundOps(t[KindBackground]);
    FillMD2FileOps(t[KindMD2File]);
    FillMD2ObjectOps(t[KindMD2Object]);
    FillTerrainOps(t[KindTerrain]);
    FillMirrorOps(t[HolderMirror]);
    FillImageOps(t[KindImage]);
    FillImageArrayOps(t[KindImageArray]);
    FillSimpleObjectOps(t[KindSimpleObject]);
    FillShadowQuadOps(t[HolderShadowQuad]);
    FillObjectOps(t[KindObject]);
    FillParticleOps(t[KindParticleSystem]);
    return t;
  }();
  return table;
}

// An unknown holder has 0 slots, so loops over it do nothing.
int32_t TEngine::SlotCount(uint8_t Holder) const {
  int32_t n = 0;
  VisitHolder(*this, Holder, [&](const auto& h) { n = slotCount(h); });
  return n;
}

bool TEngine::SlotUsed(uint8_t Holder, int32_t Index) const {
  bool used = false;
  VisitHolder(*this, Holder, [&](const auto& h) { used = slotUsed(h, Index); });
  return used;
}

void TEngine::FreeHolder(uint8_t Holder) {
  for (int32_t i = 0; i < SlotCount(Holder); ++i) {
    if (!SlotUsed(Holder, i)) continue;
    // Free runs while the slot still holds its pointer, because it finds the object through the
    // engine: the mirror's Free deletes e.Mirror. Clearing the slot first would leave it nothing
    // to delete.
    if (Ops[Holder].Free) Ops[Holder].Free(*this, i);
    VisitHolder(*this, Holder, [&](auto& h) { clearSlot(h, i); });
  }
  // A list shrinks to length 0 here, whereas DeleteObject leaves a null gap and keeps the length.
  VisitHolder(*this, Holder, [](auto& h) { emptyHolder(h); });
}

bool TEngine::DeleteObject(uint8_t Kind, int32_t Index) {
  if (Kind == KindNoList || Kind >= KindCount) return false;
  if (Kind == KindBackground || Kind == KindSky) {
    // The single objects: the index plays no part.
    if (Kind == KindBackground) {
      // With nothing to delete the result is false and OnDeleteObject is not called.
      if (!Background) return false;
      FreeBackground();
    } else {
      if (!Sky) return false;
      FreeSky();
    }
  } else {
    if (!SlotUsed(Kind, Index)) return false;
    if (Ops[Kind].Free) Ops[Kind].Free(*this, Index);
    VisitHolder(*this, Kind, [&](auto& h) { clearSlot(h, Index); });
  }
  // The callback runs after the slot is cleared and learns only the kind, not the index.
  // FreeHolder does not call it itself.
  if (OnDeleteObject) OnDeleteObject(Kind);
  return true;
}

// These do nothing when the object is absent, so CreateMirror can call FreeMirror without asking
// first.
void TEngine::FreeSky() { FreeHolder(KindSky); }
void TEngine::FreeBackground() { FreeHolder(KindBackground); }
void TEngine::FreeMirror() { FreeHolder(HolderMirror); }

// The three flags are ignoreCase, last and skipEmpty: here the first match in any case, passing
// over unnamed textures.
int32_t TEngine::FindTexture(const std::string& Name) const {
  return findByName(*this, KindTexture, Name, true, false, true);
}
int32_t TEngine::FindMD2File(const std::string& Name) const {
  return findByName(*this, KindMD2File, Name, true, true, false);
}
int32_t TEngine::FindXFile(const std::string& Name) const {
  return findByName(*this, KindXFile, Name, true, true, false);
}
// Unlike the other finders, this one respects case.
int32_t TEngine::FindSound(const std::string& Name) const {
  return findByName(*this, KindSound, Name, false, false, false);
}
int32_t TEngine::FindCubicEnv(const std::string& Name) const {
  return findByName(*this, HolderCubicEnvs, Name, true, false, false);
}

// ---- Lost device

namespace {

// The mirror goes before KindObject and returns after it in kRestoreOrder, since a mirror with a
// model takes its buffers from that object's mesh. Both orders name the same holders; one missing
// from them is skipped by the walks even if its row has the functions.
constexpr uint8_t kInvalidateOrder[] = {
    HolderMirror, KindBackground, HolderShadowQuad, HolderSprite, KindXFile, KindMD2File,
    KindObject, KindMD2Object, KindImage, KindText3D, KindTextureFont, KindParticleSystem,
    KindImageArray, KindSimpleObject, KindSprite, HolderLights, HolderCubicEnvs};

// Steps 3 to 12 (those whose objects report a result) lie between the first two and the last
// four.
constexpr uint8_t kRestoreOrder[] = {
    KindXFile, KindMD2File, KindObject, KindMD2Object, KindImage, KindText3D, KindTextureFont,
    KindParticleSystem, KindImageArray, KindSimpleObject, KindSprite, HolderLights,
    HolderMirror, KindBackground, HolderShadowQuad, HolderSprite, HolderCubicEnvs};
// Zero-based and inclusive: step 2 is KindObject and step 11 is HolderLights. The mirror, at step
// 12, falls outside, so its failure does not stop the walk.
constexpr std::size_t kFirstReportingStep = 2, kLastReportingStep = 11;

}  // namespace

HRESULT TEngine::InvalidateDeviceObjects() {
  for (uint8_t holder : kInvalidateOrder) {
    const auto invalidate = Ops[holder].Invalidate;
    if (!invalidate) continue;
    for (int32_t i = 0; i < SlotCount(holder); ++i)
      if (SlotUsed(holder, i)) invalidate(*this, i);
  }
  // Results of the single calls are not looked at; the walk visits every used slot and reports
  // success.
  return 0;
}

HRESULT TEngine::RestoreDeviceObjects() {
  for (std::size_t step = 0; step < std::size(kRestoreOrder); ++step) {
    const uint8_t holder = kRestoreOrder[step];
    const auto restore = Ops[holder].Restore;
    if (!restore) continue;
    const bool reports = step >= kFirstReportingStep && step <= kLastReportingStep;
    for (int32_t i = 0; i < SlotCount(holder); ++i) {
      if (!SlotUsed(holder, i)) continue;
      const HRESULT hr = restore(*this, i);
      // Only negative codes count as failure. The first one ends the walk with 1, leaving the
      // remaining slots and later holders unrestored; failures in other steps are passed over.
      if (reports && hr < 0) return 1;
    }
  }
  return 0;
}

}  // namespace korvane::d3d8
