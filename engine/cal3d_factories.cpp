// The engine's Cal3D models and their instances: CreateCal3DModel registers a model shared by
// name, LoadCal3DModel reads one from Cal3D's files, CreateCal3DObject places an instance.
#include <cal3d/cal3d.h>

#include "engine/engine.h"
#include "engine/object_lists.h"
#include "scene/cal3d_model.h"

namespace korvane::engine {

int32_t TEngine::CreateCal3DModel(const std::string& Name, CalCoreModel* Core) {
  const int32_t found = FindResource(Cal3DModels, Name);
  if (found >= 0) {
    TCal3DModel::FreeCore(Core);
    return found;
  }
  const int32_t slot = TakeSlot(*this, KindCal3DModel, Cal3DModels);
  if (OnProgress) OnProgress("Create Cal3DModel " + Name);
  Cal3DModels[std::size_t(slot)] = new TCal3DModel(Name, Core);
  if (OnProgress) OnProgress("Ok Cal3DModel " + Name);
  return slot;
}

int32_t TEngine::LoadCal3DModel(const std::string& Name, const std::string& Skeleton,
                                const std::vector<std::string>& Meshes,
                                const std::vector<std::string>& Animations) {
  const int32_t found = FindResource(Cal3DModels, Name);
  if (found >= 0) return found;
  CalCoreModel* core = TCal3DModel::LoadCore(Name, Skeleton, Meshes, Animations);
  if (!core) return -1;
  return CreateCal3DModel(Name, core);
}

int32_t TEngine::CreateCal3DObject(int32_t Model, const D3DVECTOR& Position,
                                   const D3DVECTOR& Rotation, float Scale, uint8_t Group) {
  if (!IsValidIndex(Cal3DModels, Model)) return -1;
  const int32_t slot = TakeSlot(*this, KindCal3DObject, Cal3DObjects);
  auto* object = new TD3DCal3D(Model, Group, slot);
  Cal3DObjects[std::size_t(slot)] = object;
  object->SetPosition(Position);
  object->SetRotation(Rotation);
  object->SetScale(Scale);
  object->UpdateWorldMatrix();
  LogObject(KindCal3DObject, slot);
  return slot;
}

}  // namespace korvane::engine
