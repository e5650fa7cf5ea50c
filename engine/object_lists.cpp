// Deletion by kind and index, counting, and the object log. The kinds table below is the one
// place a kind's deletion and count are written; the class that brings a list adds its row.
#include "engine/object_lists.h"

#include "engine/assets.h"
#include "effects/background.h"
#include "effects/image.h"
#include "effects/particles.h"
#include "effects/sprite.h"
#include "effects/text3d.h"
#include "effects/texture_font.h"
#include "engine/sound.h"
#include "platform/vcl/dialogs.h"
#include "scene/md2_model.h"
#include "scene/md2_object.h"
#include "scene/simple_obj.h"
#include "scene/sky.h"
#include "scene/terrain.h"
#include "scene/xfile.h"
#include "scene/xobject.h"

namespace korvane::engine {

namespace {

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool deleteTexture(TEngine& e, int32_t index) { return e.ReleaseResource(KindTexture, index); }

bool deleteBox(TEngine& e, int32_t index) { return FreeListEntry(e.Boxes, index); }

bool deleteSound(TEngine& e, int32_t index) { return FreeListEntry(e.Sounds, index); }

// An .x object; its model goes with the last instance that counted it.
bool deleteXObject(TEngine& e, int32_t index) {
  if (!IsValidIndex(e.Objects, index)) return false;
  TD3DObject* object = e.Objects[std::size_t(index)];
  const int32_t model = object->GetModel();
  e.Objects[std::size_t(index)] = nullptr;
  delete object;
  if (IsValidIndex(e.XFiles, model) && e.XFiles[std::size_t(model)]->RefCount < 1)
    e.ReleaseResource(KindXFile, model);
  return true;
}

// An MD2 instance; its model goes with the last instance that counted it.
bool deleteMD2Object(TEngine& e, int32_t index) {
  if (!IsValidIndex(e.MD2Objects, index)) return false;
  TD3DMD2* object = e.MD2Objects[std::size_t(index)];
  const int32_t model = object->GetModel();
  e.MD2Objects[std::size_t(index)] = nullptr;
  delete object;
  if (IsValidIndex(e.MD2Models, model) && e.MD2Models[std::size_t(model)]->RefCount < 1)
    e.ReleaseResource(KindMD2Model, model);
  return true;
}

bool deleteSprite(TEngine& e, int32_t index) { return FreeListEntry(e.Sprites, index); }
bool deleteImage(TEngine& e, int32_t index) { return FreeListEntry(e.Images, index); }
bool deleteTerrain(TEngine& e, int32_t index) { return FreeListEntry(e.Terrains, index); }
bool deleteText3D(TEngine& e, int32_t index) { return FreeListEntry(e.Texts3D, index); }
bool deleteTextureFont(TEngine& e, int32_t index) { return FreeListEntry(e.TextureFonts, index); }
bool deleteParticleSystem(TEngine& e, int32_t index) {
  return FreeListEntry(e.ParticleSystems, index);
}

// The one background, whatever the index.
bool deleteBackground(TEngine& e, int32_t) {
  if (!e.Background) return false;
  e.FreeBackground();
  return true;
}

// The sky object, sky box or sky dome, whatever the index.
template <auto Holder>
bool deleteSkyHolder(TEngine& e, int32_t) {
  auto*& sky = e.*Holder;
  if (!sky) return false;
  delete sky;
  sky = nullptr;
  return true;
}

template <auto List>
int32_t countList(const TEngine& e) {
  return CountEntries(e.*List);
}

}  // namespace

bool SameName(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (upperAscii(A[i]) != upperAscii(B[i])) return false;
  return true;
}

// Rows in kind order. Rows to come with their classes: 0 objects (after freeing, the .x model
// is released when its count is below 1), 1 MD2 objects (the same for the MD2 model).
const std::vector<TKindRow>& KindTable() {
  static const std::vector<TKindRow> table = {
      {KindObject, &deleteXObject, &countList<&TEngine::Objects>},
      {KindMD2Object, &deleteMD2Object, &countList<&TEngine::MD2Objects>},
      {KindSprite, &deleteSprite, nullptr},
      {KindImage, &deleteImage, &countList<&TEngine::Images>},
      {KindText3D, &deleteText3D, nullptr},
      {KindTextureFont, &deleteTextureFont, nullptr},
      {KindTerrain, &deleteTerrain, nullptr},
      {KindBox, &deleteBox, &countList<&TEngine::Boxes>},
      {KindParticleSystem, &deleteParticleSystem, &countList<&TEngine::ParticleSystems>},
      // A texture is released, one reference per call; "freed" is the last reference.
      {KindTexture, &deleteTexture, &countList<&TEngine::Textures>},
      {KindXFile, nullptr, &countList<&TEngine::XFiles>},
      {KindMD2Model, nullptr, &countList<&TEngine::MD2Models>},
      {KindCal3DModel, nullptr, &countList<&TEngine::Cal3DModels>},
      {KindBackground, &deleteBackground, nullptr},
      {KindSound, &deleteSound, &countList<&TEngine::Sounds>},
      {KindSky, &deleteSkyHolder<&TEngine::Sky>, nullptr},
      {KindSkyBox, &deleteSkyHolder<&TEngine::SkyBox>, nullptr},
      {KindSkyDome, &deleteSkyHolder<&TEngine::SkyDome>, nullptr},
  };
  return table;
}

namespace {

const TKindRow* findRow(uint8_t kind) {
  for (const TKindRow& row : KindTable())
    if (row.Kind == kind) return &row;
  return nullptr;
}

}  // namespace

bool TEngine::DeleteObject(uint8_t Kind, int32_t Index) {
  const TKindRow* row = findRow(Kind);
  if (!row || !row->Delete || !row->Delete(*this, Index)) return false;
  if (OnDeleteObject) OnDeleteObject(Kind);
  return true;
}

int32_t TEngine::CountObjects(uint8_t Kind) {
  const TKindRow* row = findRow(Kind);
  return row && row->Count ? row->Count(*this) : 0;
}

// ---- Identities

void TEngine::StampSlot(uint8_t Kind, int32_t Index) {
  if (Kind >= KindCount || Index < 0) return;
  std::vector<uint32_t>& stamps = SlotStamps[Kind];
  if (std::size_t(Index) >= stamps.size()) stamps.resize(std::size_t(Index) + 1, 0);
  if (++LastStamp == 0) ++LastStamp;  // 0 stays "never stamped"
  stamps[std::size_t(Index)] = LastStamp;
}

uint32_t TEngine::SlotIdentity(uint8_t Kind, int32_t Index) const {
  if (Kind >= KindCount || Index < 0) return 0;
  const std::vector<uint32_t>& stamps = SlotStamps[Kind];
  return std::size_t(Index) < stamps.size() ? stamps[std::size_t(Index)] : 0;
}

// ---- The object log

void TEngine::LogObject(uint8_t Kind, int32_t Index) {
  if (ObjectLogging) LoggedObjects.push_back({Index, Kind, SlotIdentity(Kind, Index)});
}

void TEngine::BeginObjectLog() {
  LoggedObjects.clear();
  ObjectLogging = true;
}

void TEngine::EndObjectLog() { ObjectLogging = false; }

// Only objects still in their slot are deleted: an entry whose slot was emptied, or since holds
// another object, is passed over, so a later object in a reused slot survives.
void TEngine::DeleteLoggedObjects() {
  const TLoggedObjects logged = std::move(LoggedObjects);
  LoggedObjects.clear();
  ObjectLogging = false;
  for (const TLoggedObject& entry : logged)
    if (SlotIdentity(entry.Kind, entry.Index) == entry.Identity)
      DeleteObject(entry.Kind, entry.Index);
}

void TEngine::ShowMessage(const std::string& Text) { vcl::ShowMessage(Text); }

}  // namespace korvane::engine
