// Skeletal models of the Cal3D runtime: TCal3DModel is a shared model (kind 15, the engine's
// Cal3DModels) holding the runtime's core model and one instance of it; TD3DCal3D (kind 2) is a
// scene object that plays such a model. Every draw advances the animation and rebuilds one mesh
// per submesh from the runtime's skinned output; nothing is kept between frames.
#pragma once

#include "engine/current_build.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/resources.h"
#include "scene/render_object.h"

class CalCoreModel;
class CalModel;

namespace korvane::engine {

class TCal3DModel : public TRefObject {
 public:
  // Takes the core model (null gives an empty model that draws nothing); the instance gets
  // every core mesh attached and the first animation, if any, as its cycle.
  TCal3DModel(const std::string& Name, CalCoreModel* Core);
  ~TCal3DModel();
  TCal3DModel(const TCal3DModel&) = delete;
  TCal3DModel& operator=(const TCal3DModel&) = delete;

  // A core model from Cal3D's own files (a skeleton, meshes and animations); null when any file
  // fails to load.
  static CalCoreModel* LoadCore(const std::string& Name, const std::string& Skeleton,
                                const std::vector<std::string>& Meshes,
                                const std::vector<std::string>& Animations);
  // Frees a core model with the animation tracks the Cal3D library leaves behind when it frees
  // an animation (they and their keyframes belong to whoever made the animation).
  static void FreeCore(CalCoreModel* Core);

  // Draws every submesh of the instance through a fresh managed mesh; the count of submeshes
  // drawn.
  int32_t Render();
  // The meshes are rebuilt on every draw: nothing to release or restore.
  HRESULT InvalidateDeviceObjects() { return 0; }
  HRESULT RestoreDeviceObjects() { return 0; }
  // Advances the instance's animation by Seconds.
  void Update(float Seconds);

  CalCoreModel* CoreModel = nullptr;
  CalModel* Model = nullptr;
};

class TD3DCal3D : public TRenderobject {
 public:
  // Takes a reference on the model at AModelIndex when that is a loaded entry.
  TD3DCal3D(int32_t AModelIndex, uint8_t AGroup, int32_t ATag);
  ~TD3DCal3D() override;

  bool UpdateShadowVolumes() override { return false; }
  // Nothing unless ModelIndex names a model; then advances the animation, sets the world and
  // draws the model. Always 0.
  int32_t Render() override;
  // The model's update by the engine's frame time (seconds).
  void UpdateAnimation();
  TCal3DModel* ModelObject() const;

  int32_t ModelIndex = -1;
};

}  // namespace korvane::engine
