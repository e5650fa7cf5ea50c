// The engine's .x models and their instances: LoadXFile finds or loads a shared model,
// CreateObject places an instance of one.
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "scene/xfile.h"
#include "scene/xobject.h"

namespace korvane::engine {

int32_t TEngine::LoadXFile(const std::string& Name, const D3DVECTOR& Scale, uint8_t Mode,
                           uint16_t Options, float Ratio) {
  const int32_t found = FindResource(XFiles, Name);
  if (found >= 0) {
    TXFile* model = XFiles[std::size_t(found)];
    D3DXVECTOR3 load;
    model->GetMeshScale(true, load);
    // A zero load scale cannot be divided by; such a model keeps its scale.
    if (load.x != 0 && load.y != 0 && load.z != 0)
      model->SetMeshScale(D3DVECTOR{Scale.x / load.x, Scale.y / load.y, Scale.z / load.z});
    model->SetShadowDetail(Ratio);
    return found;
  }
  const int32_t slot = TakeSlot(*this, KindXFile, XFiles);
  if (Ratio <= 0) Ratio = 1.0f;
  auto* model = new TXFile(Name, Scale, Mode, Options, Ratio);
  if (model->Loaded) {
    XFiles[std::size_t(slot)] = model;
    return slot;
  }
  ShowMessage("Can not create xFile!");
  delete model;
  GiveBackSlot(XFiles, slot);
  return -1;
}

int32_t TEngine::CreateObject(const std::string& Name, const D3DVECTOR& Position,
                              const D3DVECTOR& Rotation, const D3DVECTOR& Scale, uint8_t Group,
                              uint8_t Mode, uint16_t Options, float Ratio) {
  const int32_t model = LoadXFile(Name, Scale, Mode, Options, Ratio);
  if (model < 0) return -1;
  const int32_t slot = TakeSlot(*this, KindObject, Objects);
  Objects[std::size_t(slot)] = new TD3DObject(model, Position, Rotation, Group, slot);
  LogObject(KindObject, slot);
  return slot;
}

}  // namespace korvane::engine
