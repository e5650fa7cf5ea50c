// Every walk of the engine over its object lists, in one place. Each walk names all its lists
// in their order; a list's class adds its lines at its place when it arrives (README.md).
// Lists are walked by index with null entries skipped; nothing here allocates.
#include <algorithm>
#include <exception>

#include "engine/engine.h"
#include "engine/assets.h"
#include "engine/object_lists.h"
#include "effects/background.h"
#include "effects/image.h"
#include "effects/particles.h"
#include "effects/sprite.h"
#include "effects/text3d.h"
#include "effects/texture_font.h"
#include "scene/effect_file.h"
#include "scene/env_mirror.h"
#include "scene/cal3d_model.h"
#include "scene/light.h"
#include "scene/md2_model.h"
#include "scene/md2_object.h"
#include "scene/shadow.h"
#include "scene/simple_obj.h"
#include "scene/sky.h"
#include "scene/terrain.h"
#include "scene/water.h"
#include "scene/xfile.h"
#include "scene/xobject.h"

namespace korvane::engine {

namespace {

void setIdentityWorld(d3d9::IDirect3DDevice9* device) {
  D3DXMATRIX world;
  D3DXMatrixIdentity(&world);
  device->SetTransform(D3DTS_WORLD, &world);
}

bool failed(HRESULT hr) { return hr < 0; }

// A font whose texture is gone raises; the restore then stops like for any other failure.
HRESULT restoreFont(TD3DTextureFont& font) {
  try {
    return font.RestoreDeviceObjects();
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

// A mirror whose buffers cannot be made again raises; it is left without device objects and
// reflects nothing until it is made anew (the result is ignored like the mirror's own).
void restoreMirror(TD3DEnvMirror& mirror) {
  try {
    mirror.RestoreDeviceObjects();
  } catch (const std::exception&) {
    mirror.InvalidateDeviceObjects();
  }
}

// Mode 0 draws everything, 1 only what is not transparent, 2 only what is.
bool inPass(uint8_t mode, bool transparent) {
  return mode == 0 || (mode == 1 && !transparent) || (mode == 2 && transparent);
}

// What blends and writes no depth belongs after the shadow quad: drawn before it, the quad
// would darken it wherever the surface behind lies in shadow.
bool drawnAfterShadows(const TD3DImage& image) { return image.IsTransparent() || image.BlendMode != 0; }

// Frees every entry of a list whose class is complete here, then empties the list.
template <class T>
void freeAll(std::vector<T*>& list) {
  for (T*& p : list) delete p;
  list.clear();
}

}  // namespace

// Mode 0 everything, 1 only what is not transparent, 2 only what is; Skip leaves kinds out.
void TEngine::RenderScene(uint8_t Mode, TKindSet Skip) {
  (void)Mode;
  (void)Skip;
  if (FogOn) Device->SetRenderState(D3DRS_FOGENABLE, TRUE);
  Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  // 1. Waters (kind 8), then terrains (kind 7), Modes 0 and 1; each draw's count to DrawnCount.
  if (Mode != 2 && !(Skip & KindBit(KindWater))) {
    bool drawn = false;
    for (TD3DWater* water : Waters)
      if (water) {
        DrawnCount += water->Render();
        drawn = true;
      }
    // A water's own scene passes end with fog off and may leave blending on.
    if (drawn) {
      if (FogOn) Device->SetRenderState(D3DRS_FOGENABLE, TRUE);
      Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
  }
  if (Mode != 2 && !(Skip & KindBit(KindTerrain)))
    for (TD3DTerrain* terrain : Terrains)
      if (terrain) DrawnCount += terrain->Draw();
  // 2. Each later list starts with an identity world. Objects (0), MD2 objects (1), Cal3D
  //    objects (2): drawn in Mode 0, in Mode 1 when not transparent, in Mode 2 when transparent.
  if (!(Skip & KindBit(KindObject))) {
    setIdentityWorld(Device);
    for (TD3DObject* object : Objects)
      if (object && (Mode == 0 || (Mode == 1) != object->IsTransparent()))
        DrawnCount += object->Draw();
  }
  if (!(Skip & KindBit(KindMD2Object))) {
    setIdentityWorld(Device);
    for (TD3DMD2* object : MD2Objects)
      if (object && (Mode == 0 || (Mode == 1) != object->IsTransparent()))
        DrawnCount += object->Draw();
  }
  if (!(Skip & KindBit(KindCal3DObject))) {
    setIdentityWorld(Device);
    for (TD3DCal3D* object : Cal3DObjects)
      if (object && (Mode == 0 || (Mode == 1) != object->IsTransparent()))
        DrawnCount += object->Draw();
  }
  // 3. Images (4): the same test, blended images counting as transparent (they write no
  //    depth); a finished image is deleted.
  if (!(Skip & KindBit(KindImage))) {
    setIdentityWorld(Device);
    for (std::size_t i = 0; i < Images.size(); ++i) {
      TD3DImage* image = Images[i];
      if (!image || !inPass(Mode, drawnAfterShadows(*image))) continue;
      DrawnCount += image->Render();
      if (image->Finished) DeleteObject(KindImage, int32_t(i));
    }
  }
  // 4. 3D texts (5), Modes 0 and 1; a text draws only while visible.
  if (Mode != 2 && !(Skip & KindBit(KindText3D))) {
    setIdentityWorld(Device);
    for (TD2DText* text : Texts3D)
      if (text) DrawnCount += text->Render();
  }
  // 5. Boxes (9), Modes 0 and 1; a box marked for deletion is deleted.
  if (Mode != 2 && !(Skip & KindBit(KindBox))) {
    setIdentityWorld(Device);
    for (std::size_t i = 0; i < Boxes.size(); ++i) {
      TSObjCube* box = Boxes[i];
      if (!box) continue;
      box->Draw();
      if (box->DeleteFlag) DeleteObject(KindBox, int32_t(i));
    }
  }
  // 6. Particle systems (10), Modes 0 and 2: they blend and write no depth, so in a shadowed
  //    frame they come after the shadow quad; count to DrawnCount; a finished one is deleted.
  if (Mode != 1 && !(Skip & KindBit(KindParticleSystem))) {
    setIdentityWorld(Device);
    for (std::size_t i = 0; i < ParticleSystems.size(); ++i) {
      TParticlesystem* system = ParticleSystems[i];
      if (!system) continue;
      DrawnCount += system->Render();
      if (system->Done) DeleteObject(KindParticleSystem, int32_t(i));
    }
  }
  Device->SetRenderState(D3DRS_FOGENABLE, FALSE);
}

void TEngine::RenderShadowVolumes() {
  // Terrains, objects, MD2 objects, Cal3D objects, boxes: each list after an identity world,
  // every entry's shadow volumes.
  setIdentityWorld(Device);
  for (TD3DTerrain* terrain : Terrains)
    if (terrain) terrain->RenderShadowVolumes();
  setIdentityWorld(Device);
  for (TD3DObject* object : Objects)
    if (object) object->RenderShadowVolumes();
  setIdentityWorld(Device);
  for (TD3DMD2* object : MD2Objects)
    if (object) object->RenderShadowVolumes();
  setIdentityWorld(Device);
  for (TD3DCal3D* object : Cal3DObjects)
    if (object) object->RenderShadowVolumes();
  setIdentityWorld(Device);
  for (TSObjCube* box : Boxes)
    if (box) box->RenderShadowVolumes();
}

void TEngine::FindShadowFloor() {
  ShadowFloorKnown = false;
  if (!ShadowsOn || StencilBits == 0 || OnBeforeRender) return;
  // The stencil counts that the shadow quad reads lie at the depth the scene left, so only what
  // writes depth can receive a shadow. Waters (their own passes) and flat texts may lie anywhere:
  // no floor with them. Blended images and particle systems write no depth and never move the
  // floor; 3D texts and images drawn without blending widen it (a moving image takes it away:
  // its box is last frame's).
  for (const TD3DWater* water : Waters)
    if (water) return;
  for (const TD3DImage* image : Images)
    if (image && image->BlendMode == 0 && (image->Flying || image->Move.Moving)) return;
  for (const TD2DText* text : Texts3D)
    if (text && text->Flat) return;
  float lowest = 0, highest = 0;
  bool found = false;
  const auto widenY = [&](float low, float high) {
    lowest = found ? std::min(lowest, low) : low;
    highest = found ? std::max(highest, high) : high;
    found = true;
  };
  const auto widen = [&](const TRenderobject* object) {
    if (object) widenY(object->WorldBox.MinY, object->WorldBox.MaxY);
  };
  for (const TD3DImage* image : Images)
    if (image && image->BlendMode == 0) widen(image);
  for (TD2DText* text : Texts3D) {
    if (!text) continue;
    text->UpdateOrientation();  // its bounds as this frame draws it
    widenY(text->BoundsMin.y, text->BoundsMax.y);
  }
  // Terrains, objects, MD2 objects, Cal3D objects, boxes: what RenderScene draws here.
  for (const TD3DTerrain* terrain : Terrains) widen(terrain);
  for (const TD3DObject* object : Objects) widen(object);
  for (const TD3DMD2* object : MD2Objects) widen(object);
  for (const TD3DCal3D* object : Cal3DObjects) widen(object);
  for (const TSObjCube* box : Boxes) widen(box);
  if (!found) return;
  ShadowFloor = lowest - 0.01f * std::max(1.0f, highest - lowest);
  ShadowFloorKnown = Eye.y > ShadowFloor;
}

bool TEngine::RenderSky() {
  // The sky object, the sky box and the sky dome that exist.
  if (Sky) Sky->Render();
  if (SkyBox) SkyBox->Render();
  if (SkyDome) SkyDome->Render();
  return false;
}

bool TEngine::SkyBehindScene() const {
  if (!Sky && !SkyBox && !SkyDome) return false;
  if (Background || OnBeforeRender) return false;
  const auto any = [](const auto& list) {
    for (const auto* entry : list)
      if (entry) return true;
    return false;
  };
  if (any(Waters) || any(Images) || any(Texts3D) || any(ParticleSystems)) return false;
  const auto anyTransparent = [](const auto& list) {
    for (const auto* entry : list)
      if (entry && entry->IsTransparent()) return true;
    return false;
  };
  return !anyTransparent(Objects) && !anyTransparent(MD2Objects) && !anyTransparent(Cal3DObjects);
}

bool TEngine::RenderOverlays() {
  setIdentityWorld(Device);
  // Texture fonts (DrawnCount += 6 each; a finished one is deleted, kind 6).
  for (std::size_t i = 0; i < TextureFonts.size(); ++i) {
    TD3DTextureFont* font = TextureFonts[i];
    if (!font) continue;
    font->Render();
    DrawnCount += 6;
    if (font->Finished) DeleteObject(KindTextureFont, int32_t(i));
  }
  setIdentityWorld(Device);
  // Screen sprites through the sprite renderer (DrawnCount += 4 each; a dead one is deleted,
  // kind 3).
  for (std::size_t i = 0; i < Sprites.size(); ++i) {
    TD3DSprite* sprite = Sprites[i];
    if (!sprite) continue;
    sprite->Render();
    DrawnCount += 4;
    if (sprite->Dead) DeleteObject(KindSprite, int32_t(i));
  }
  return true;
}

void TEngine::Cleanup() {
  Initialized = false;
  if (OnCleanup) OnCleanup(this);
  // Sky, sky box, sky dome, mirror, background, then the shadow quad.
  FreeSky();
  FreeMirror();
  FreeBackground();
  delete ShadowQuad;
  ShadowQuad = nullptr;
  LightSources.clear();
  LoggedObjects.clear();
  // Each list's entries are freed, then the list emptied, in this order: Objects, MD2Objects,
  // MD2Models, Cal3DObjects, Cal3DModels, Terrains, Waters, Sprites, Images, Boxes, Texts3D,
  // TextureFonts, Lights, ParticleSystems, Materials, Textures (then the default texture),
  // CubicEnvs, XFiles, EffectFiles.
  // An object may delete boxes through DeleteObject: entries are emptied before freeing.
  for (TD3DObject*& slot : Objects) {
    TD3DObject* object = slot;
    slot = nullptr;
    delete object;
  }
  Objects.clear();
  for (TD3DMD2*& slot : MD2Objects) {
    TD3DMD2* object = slot;
    slot = nullptr;
    delete object;
  }
  MD2Objects.clear();
  freeAll(MD2Models);
  freeAll(Cal3DObjects);
  freeAll(Cal3DModels);
  freeAll(Terrains);
  freeAll(Waters);
  freeAll(Sprites);
  freeAll(Images);
  // A box may delete another (a bounds display) through DeleteObject: entries are emptied
  // before their object is freed.
  for (TSObjCube*& slot : Boxes) {
    TSObjCube* box = slot;
    slot = nullptr;
    delete box;
  }
  Boxes.clear();
  freeAll(Texts3D);
  freeAll(TextureFonts);
  for (TD3DLight*& light : Lights) {
    delete light;
    light = nullptr;
  }
  Lights.clear();
  freeAll(ParticleSystems);
  freeAll(Materials);
  freeAll(Textures);
  if (DefaultTexture) DefaultTexture->Release();
  DefaultTexture = nullptr;
  freeAll(CubicEnvs);
  freeAll(XFiles);
  freeAll(EffectFiles);
  FailedEffectKinds = 0;
  // The sprite renderer, the physics world, then the device.
  delete SpriteRenderer;
  SpriteRenderer = nullptr;
  ClosePhysics();
  if (Device) Device->Release();
  Device = nullptr;
}

HRESULT TEngine::InvalidateDeviceObjects() {
  // 1. Mirror (and the waters), background, shadow quad, sprite renderer.
  // 2. .x models, MD2 models, Cal3D models.
  // 3. Terrains, objects, MD2 objects, images.
  // 4. 3D texts, texture fonts.  5. Particle systems.  6. Boxes.  7. Screen sprites.
  // 8. Lights.  9. Effect files (lost device).
  // Results are ignored.
  if (Mirror) Mirror->InvalidateDeviceObjects();
  // Waters hold render targets of the default pool, which a reset needs released like the
  // mirror's; they go and come back with it.
  for (TD3DWater* water : Waters)
    if (water) water->InvalidateDeviceObjects();
  if (Background) Background->InvalidateDeviceObjects();
  if (ShadowQuad) ShadowQuad->InvalidateDeviceObjects();
  if (SpriteRenderer) SpriteRenderer->InvalidateDeviceObjects();
  for (TXFile* model : XFiles)
    if (model) model->InvalidateDeviceObjects();
  for (TQuakeModel* model : MD2Models)
    if (model) model->InvalidateDeviceObjects();
  for (TCal3DModel* model : Cal3DModels)
    if (model) model->InvalidateDeviceObjects();
  for (TD3DTerrain* terrain : Terrains)
    if (terrain) terrain->InvalidateDeviceObjects();
  for (TD3DObject* object : Objects)
    if (object) object->InvalidateDeviceObjects();
  for (TD3DMD2* object : MD2Objects)
    if (object) object->InvalidateDeviceObjects();
  for (TD3DImage* image : Images)
    if (image) image->InvalidateDeviceObjects();
  for (TD2DText* text : Texts3D)
    if (text) text->InvalidateDeviceObjects();
  for (TD3DTextureFont* font : TextureFonts)
    if (font) font->InvalidateDeviceObjects();
  for (TParticlesystem* system : ParticleSystems)
    if (system) system->InvalidateDeviceObjects();
  for (TSObjCube* box : Boxes)
    if (box) box->InvalidateBoxObjects();
  for (TD3DSprite* sprite : Sprites)
    if (sprite) sprite->InvalidateDeviceObjects();
  for (TD3DLight* light : Lights)
    if (light) light->InvalidateDeviceObjects();
  for (TEffectFile* effect : EffectFiles)
    if (effect) effect->OnLostDevice();
  return D3D_OK;
}

HRESULT TEngine::RestoreDeviceObjects() {
  // 1. .x models, MD2 models, Cal3D models (results ignored).
  // From here the first failure ends the walk and is returned:
  // 2. Terrains, objects, MD2 objects, images.  3. 3D texts, texture fonts.
  // 4. Particle systems.  5. Boxes.  6. Screen sprites, lights, effect files (reset device).
  // 7. Mirror (and the waters), background, shadow quad, sprite renderer (results ignored).
  HRESULT hr = D3D_OK;
  for (TXFile* model : XFiles)
    if (model) model->RestoreDeviceObjects();
  for (TQuakeModel* model : MD2Models)
    if (model) model->RestoreDeviceObjects();
  for (TCal3DModel* model : Cal3DModels)
    if (model) model->RestoreDeviceObjects();
  for (TD3DTerrain* terrain : Terrains)
    if (terrain && failed(hr = terrain->RestoreDeviceObjects())) return hr;
  for (TD3DObject* object : Objects)
    if (object && failed(hr = object->RestoreDeviceObjects())) return hr;
  for (TD3DMD2* object : MD2Objects)
    if (object && failed(hr = object->RestoreDeviceObjects())) return hr;
  for (TD3DImage* image : Images)
    if (image && failed(hr = image->RestoreDeviceObjects())) return hr;
  for (TD2DText* text : Texts3D)
    if (text && failed(hr = text->RestoreDeviceObjects())) return hr;
  for (TD3DTextureFont* font : TextureFonts)
    if (font && failed(hr = restoreFont(*font))) return hr;
  for (TParticlesystem* system : ParticleSystems)
    if (system && failed(hr = system->RestoreDeviceObjects())) return hr;
  for (TSObjCube* box : Boxes)
    if (box && failed(hr = box->RestoreBoxObjects())) return hr;
  for (TD3DSprite* sprite : Sprites)
    if (sprite && failed(hr = sprite->RestoreDeviceObjects())) return hr;
  for (TD3DLight* light : Lights)
    if (light && failed(hr = light->RestoreDeviceObjects())) return hr;
  for (TEffectFile* effect : EffectFiles)
    if (effect && failed(hr = effect->OnResetDevice())) return hr;
  if (Mirror) restoreMirror(*Mirror);
  for (TD3DWater* water : Waters)
    if (water) water->RestoreDeviceObjects();
  if (Background) Background->RestoreDeviceObjects();
  if (ShadowQuad) ShadowQuad->RestoreDeviceObjects();
  if (SpriteRenderer) SpriteRenderer->RestoreDeviceObjects();
  return D3D_OK;
}

int32_t TEngine::FindTerrainAt(float X, float Z) {
  // The first terrain, in list order, whose x/z extent holds the point.
  for (std::size_t i = 0; i < Terrains.size(); ++i)
    if (Terrains[i] && Terrains[i]->IsInside(X, Z)) return int32_t(i);
  return -1;
}

float TEngine::GetGroundHeight(uint32_t Mask, uint8_t IncludeGroups, float X, float Z,
                               uint8_t ExcludeGroups) {
  float h = 0.0f;
  bool hit = false;
  auto skipped = [&](uint8_t group) {
    const uint32_t bit = group < 8 ? (1u << group) : 0u;
    return (IncludeGroups != 0 && !(IncludeGroups & bit)) || (ExcludeGroups & bit) != 0;
  };
  // 1. Terrains (Mask 0x80 or 0x200000): a height replaces h when higher, or from the first
  //    terrain of the list.
  // 2. Objects (0x01 or 0x200000) and 3. MD2 objects (0x02 or 0x200000): their ray tests along
  //    (X, 1000, Z)..(X, -1000, Z); a hit replaces h when higher or when it is the first.
  // Groups: an object outside a non-empty IncludeGroups, or inside ExcludeGroups, is skipped.
  if (Mask & (0x80 | 0x200000)) {
    for (TD3DTerrain* terrain : Terrains) {
      float height = 0;
      if (!terrain || skipped(terrain->Group) || !terrain->GetHeight(X, Z, height)) continue;
      if (!hit || height > h) h = height;
      hit = true;
    }
  }
  if (Mask & (0x01 | 0x200000)) {
    const D3DXVECTOR3 top(X, 1000, Z), bottom(X, -1000, Z);
    for (TD3DObject* object : Objects) {
      if (!object || skipped(object->Group)) continue;
      float u = 0, v = 0, distance = 0;
      D3DXVECTOR3 point;
      if (!object->Intersect(top, bottom, u, v, distance, point, false, false)) continue;
      if (!hit || point.y > h) h = point.y;
      hit = true;
    }
  }
  if (Mask & (0x02 | 0x200000)) {
    const D3DXVECTOR3 top(X, 1000, Z), bottom(X, -1000, Z);
    for (TD3DMD2* object : MD2Objects) {
      if (!object || skipped(object->Group)) continue;
      float u = 0, v = 0, distance = 0;
      D3DXVECTOR3 point;
      if (!object->Intersect(top, bottom, true, point, distance, u, v)) continue;
      if (!hit || point.y > h) h = point.y;
      hit = true;
    }
  }
  return h;
}

void TEngine::UpdateCameraTarget() {
  // The followed object: FollowIndex in Objects (kind 0), MD2Objects (1) or Terrains (7); its
  // centre is its position plus half its world box's extent. A move of more than 0.1 sets
  // CameraTarget and re-aims (CameraOrbitCommand(0)). Other kinds, bad indices and empty
  // slots leave the target alone.
  D3DXVECTOR3 centre;
  if (FollowKind == KindObject && IsValidIndex(Objects, FollowIndex)) {
    TD3DObject* object = Objects[std::size_t(FollowIndex)];
    object->GetPosition(centre);
    const TBoundingBox& b = object->WorldBox;
    centre = VecAdd(centre, D3DXVECTOR3((b.MaxX - b.MinX) / 2, (b.MaxY - b.MinY) / 2,
                                        (b.MaxZ - b.MinZ) / 2));
  } else if (FollowKind == KindMD2Object && IsValidIndex(MD2Objects, FollowIndex)) {
    TD3DMD2* object = MD2Objects[std::size_t(FollowIndex)];
    object->GetPosition(centre);
    const TBoundingBox& b = object->WorldBox;
    centre = VecAdd(centre, D3DXVECTOR3((b.MaxX - b.MinX) / 2, (b.MaxY - b.MinY) / 2,
                                        (b.MaxZ - b.MinZ) / 2));
  } else if (FollowKind == KindTerrain && IsValidIndex(Terrains, FollowIndex)) {
    TD3DTerrain* terrain = Terrains[std::size_t(FollowIndex)];
    terrain->GetPosition(centre);
    const TBoundingBox& b = terrain->WorldBox;
    centre = VecAdd(centre, D3DXVECTOR3((b.MaxX - b.MinX) / 2, (b.MaxY - b.MinY) / 2,
                                        (b.MaxZ - b.MinZ) / 2));
  } else {
    return;
  }
  if (VecLength(VecSub(centre, CameraTarget)) > 0.1f) {
    CameraTarget = centre;
    CameraOrbitCommand(0);
  }
}

}  // namespace korvane::engine
