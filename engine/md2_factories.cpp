// The engine's MD2 models and their animated instances: CreateMD2File finds or loads a shared
// model, CreateMD2Object places an instance of one.
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "scene/md2_model.h"
#include "scene/md2_object.h"

namespace korvane::engine {

int32_t TEngine::CreateMD2File(const std::string& Name) {
  const int32_t found = FindResource(MD2Models, Name);
  if (found >= 0) return found;
  const int32_t slot = TakeSlot(*this, KindMD2Model, MD2Models);
  auto* model = new TQuakeModel;
  MD2Models[std::size_t(slot)] = model;
  if (OnProgress) OnProgress("Create MD2File " + Name);
  // A missing or broken file keeps its (empty) entry: its instances then draw nothing.
  model->LoadFromFile(Name);
  model->Interpolate = true;
  if (OnProgress) OnProgress("Ok MD2File " + Name);
  return slot;
}

int32_t TEngine::CreateMD2Object(const std::string& ModelName, const std::string& SkinName,
                                 const D3DVECTOR& Position, const D3DVECTOR& Rotation,
                                 float Scale, uint8_t Group) {
  const int32_t model = CreateMD2File(ModelName);
  if (model < 0) return -1;
  const int32_t slot = TakeSlot(*this, KindMD2Object, MD2Objects);
  const int32_t skin = LoadTexture(SkinName, false, 0);
  if (OnProgress) OnProgress("Create MD2Object " + ModelName);
  auto* object = new TD3DMD2(skin, model, Scale, Group, slot);
  MD2Objects[std::size_t(slot)] = object;
  object->SetPosition(Position);
  object->SetRotation(Rotation);
  object->UpdateWorldMatrix();
  if (OnProgress) OnProgress("Ok MD2Object " + ModelName);
  LogObject(KindMD2Object, slot);
  return slot;
}

}  // namespace korvane::engine
