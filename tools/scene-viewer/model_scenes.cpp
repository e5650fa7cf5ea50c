// The scene-viewer's scenes of the skeletal models and the water, each made in code: a skinned
// .x tube that bends (written into a temporary folder while it loads), a Cal3D model of two
// bones that waves, and a water with boxes above and below it.
#include "tools/scene-viewer/model_scenes.h"

#include <cal3d/cal3d.h>
#include <cal3d/corekeyframe.h>
#include <cal3d/coretrack.h>

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/engine.h"
#include "platform/settings/paths.h"
#include "scene/light.h"
#include "scene/simple_obj.h"
#include "scene/water.h"

namespace korvane::viewer {

using namespace korvane::engine;

namespace {

constexpr float kPi = 3.14159265f;

void LookAt(TEngine& engine, const D3DXVECTOR3& centre, const D3DXVECTOR3& eye) {
  engine.BackgroundColor = 0xFF203048;
  engine.SetCameraMode(1, &centre, -1, KindNone);
  engine.SetCameraEye(eye);
  engine.CameraOrbitCommand(0);
}

void AddLamp(TEngine& engine, const D3DXVECTOR3& at) {
  TD3DLight& lamp = *engine.Lights[std::size_t(engine.CreateLight("lamp"))];
  lamp.Light.Attenuation0 = 1;
  lamp.Light.Range = 60;
  lamp.SetPosition(at);
  lamp.Apply();
  engine.Device->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
}

// ---- Skinned tube

constexpr int kSides = 10, kRings = 9;  // rings every 0.25 from y 0 to 2

// A tube of radius 0.3 and height 2 on two bones: Bone0 holds its lower half, Bone1 (a unit
// up) its upper half, the rings between y 0.5 and 1.5 blend from one to the other. Animation
// set 1 bends Bone1 by 90 degrees about z and back, over two seconds.
std::string SkinnedTubeText() {
  std::ostringstream x;
  x << "xof 0303txt 0032\n"
       "AnimTicksPerSecond { 100; }\n"
       "Frame Bone0 {\n"
       " FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
       " Frame Bone1 { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,1,0,1;; } }\n"
       " Mesh tube {\n  "
    << kSides * kRings << ";\n";
  for (int r = 0; r < kRings; ++r)
    for (int k = 0; k < kSides; ++k) {
      const float a = 2 * kPi * float(k) / kSides;
      x << "  " << 0.3f * std::cos(a) << ";" << 0.25f * float(r) << ";" << 0.3f * std::sin(a)
        << ";" << (r + 1 == kRings && k + 1 == kSides ? ";\n" : ",\n");
    }
  const int faces = 2 * kSides * (kRings - 1);
  x << "  " << faces << ";\n";
  for (int r = 0; r + 1 < kRings; ++r)
    for (int k = 0; k < kSides; ++k) {
      // Seen from outside: a bottom left, b bottom right, c top left, d top right (clockwise).
      const int a = r * kSides + k, b = r * kSides + (k + 1) % kSides;
      const int c = a + kSides, d = b + kSides;
      const bool last = r + 2 == kRings && k + 1 == kSides;
      x << "  3;" << a << "," << c << "," << d << ";,\n  3;" << a << "," << d << "," << b << ";"
        << (last ? ";\n" : ",\n");
    }
  x << "  MeshMaterialList { 1; 1; 0;; Material { 0.9;0.55;0.2;1.0;; 20.0; 0.3;0.3;0.3;; "
       "0.0;0.0;0.0;; } }\n"
       "  XSkinMeshHeader { 2; 2; 2; }\n";
  // Weights per ring: Bone0 falls from 1 at y 0.5 to 0 at y 1.5.
  for (int bone = 0; bone < 2; ++bone) {
    std::ostringstream indices, weights;
    int count = 0;
    for (int r = 0; r < kRings; ++r) {
      const float y = 0.25f * float(r);
      const float w0 = std::fmin(1.0f, std::fmax(0.0f, 1.5f - y));
      const float w = bone == 0 ? w0 : 1 - w0;
      if (w <= 0) continue;
      for (int k = 0; k < kSides; ++k) {
        indices << (count ? "," : "") << r * kSides + k;
        weights << (count ? "," : "") << w;
        ++count;
      }
    }
    x << "  SkinWeights { \"Bone" << bone << "\"; " << count << "; " << indices.str() << "; "
      << weights.str() << "; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0," << (bone == 0 ? 0 : -1)
      << ",0,1;; }\n";
  }
  x << " }\n"
       "}\n"
       "AnimationSet Rest { Animation { { Bone1 } AnimationKey { 2; 1; 0;3;0,1,0;;; } } }\n"
       "AnimationSet Bend { Animation { { Bone1 }\n"
       " AnimationKey { 0; 3; 0;4;1,0,0,0;;, 100;4;0.70710678,0,0,0.70710678;;, "
       "200;4;1,0,0,0;;; }\n"
       " AnimationKey { 2; 2; 0;3;0,1,0;;, 200;3;0,1,0;;; } } }\n";
  return x.str();
}

// Skinned models load by name from the program's Data folder. The tube is written into a
// temporary folder's Data/ instead, which stands in for the program's folder while `load` runs
// and is removed right after: the viewer writes nothing beside the program. False when the
// temporary folder could not be written.
template <typename Load>
bool WithSkinnedTube(const std::string& name, Load load) {
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) return false;
  std::string folder = (temp / "scene-viewer-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return false;
  bool written = false;
  {
    std::filesystem::create_directory(folder + "/Data", error);
    std::ofstream out(folder + "/Data/" + name, std::ios::binary);
    out << SkinnedTubeText();
    out.close();
    written = !error && bool(out);
  }
  if (written) {
    const std::string program = settings::ProgramDir();
    settings::SetProgramDir(folder);
    load();
    settings::SetProgramDir(program);
  }
  std::filesystem::remove_all(folder, error);
  return written;
}

// ---- Cal3D model

CalCoreBone* AddBone(CalCoreSkeleton* skeleton, const char* name, int parent, float y) {
  auto* bone = new CalCoreBone(name);
  bone->setCoreSkeleton(skeleton);
  bone->setParentId(parent);
  bone->setTranslation(CalVector(0, y, 0));
  bone->setRotation(CalQuaternion());
  // Bone space: the inverse of the bone's place at rest (its parent is the root at 0).
  bone->setTranslationBoneSpace(CalVector(0, -y, 0));
  bone->setRotationBoneSpace(CalQuaternion());
  const int id = skeleton->addCoreBone(bone);
  if (parent >= 0) skeleton->getCoreBone(parent)->addChildId(id);
  return bone;
}

// A square post of height 2 on two bones; its one animation swings the upper bone by up to 60
// degrees about z and back over two seconds.
CalCoreModel* BuildPostCore() {
  auto* core = new CalCoreModel("post");
  auto* skeleton = new CalCoreSkeleton;
  AddBone(skeleton, "lower", -1, 0);
  AddBone(skeleton, "upper", 0, 1);
  skeleton->calculateState();
  core->setCoreSkeleton(skeleton);

  auto* material = new CalCoreMaterial;
  material->setAmbientColor(CalCoreMaterial::Color{40, 90, 40, 255});
  material->setDiffuseColor(CalCoreMaterial::Color{80, 200, 90, 255});
  material->setSpecularColor(CalCoreMaterial::Color{120, 120, 120, 255});
  material->setShininess(20.0f);
  const int materialId = core->addCoreMaterial(material);
  core->createCoreMaterialThread(0);
  core->setCoreMaterialId(0, 0, materialId);

  auto* animation = new CalCoreAnimation;
  animation->setDuration(2.0f);
  auto* track = new CalCoreTrack;
  track->create();
  track->setCoreBoneId(1);
  for (float t : {0.0f, 0.5f, 1.0f, 1.5f, 2.0f}) {
    auto* key = new CalCoreKeyframe;
    key->create();
    key->setTime(t);
    key->setTranslation(CalVector(0, 1, 0));
    const float angle = (kPi / 3) * std::sin(t * kPi);
    key->setRotation(CalQuaternion(0, 0, std::sin(angle / 2), std::cos(angle / 2)));
    track->addCoreKeyframe(key);
  }
  animation->addCoreTrack(track);
  core->addCoreAnimation(animation);

  // Four sides of 0.4 x 2, each a strip of rings at y 0, 0.5 .. 2 (weights as the tube's).
  auto* sub = new CalCoreSubmesh;
  constexpr int rings = 5;
  const float corners[5][2] = {{-0.2f, -0.2f}, {0.2f, -0.2f}, {0.2f, 0.2f}, {-0.2f, 0.2f}, {-0.2f, -0.2f}};
  sub->reserve(4 * 2 * rings, 1, 4 * 2 * (rings - 1), 0);
  int v = 0, f = 0;
  for (int side = 0; side < 4; ++side) {
    const float* p = corners[side];
    const float* q = corners[side + 1];
    const CalVector normal(q[1] - p[1], 0, -(q[0] - p[0]));
    for (int r = 0; r < rings; ++r) {
      const float y = 0.5f * float(r);
      const float w0 = std::fmin(1.0f, std::fmax(0.0f, 1.5f - y));
      for (const float* c : {p, q}) {
        CalCoreSubmesh::Vertex vertex;
        vertex.position = CalVector(c[0], y, c[1]);
        vertex.normal = normal;
        if (w0 > 0) vertex.vectorInfluence.push_back({0, w0});
        if (w0 < 1) vertex.vectorInfluence.push_back({1, 1 - w0});
        vertex.collapseId = -1;
        vertex.faceCollapseCount = 0;
        sub->setVertex(v, vertex);
        sub->setTextureCoordinate(v, 0, {c == p ? 0.0f : 1.0f, y / 2});
        ++v;
      }
      if (r > 0) {
        const int a = v - 4, b = v - 3, c = v - 2, d = v - 1;  // bottom p, q; top p, q
        sub->setFace(f++, {{a, c, d}});
        sub->setFace(f++, {{a, d, b}});
      }
    }
  }
  sub->setCoreMaterialThreadId(0);
  auto* mesh = new CalCoreMesh;
  mesh->addCoreSubmesh(sub);
  core->addCoreMesh(mesh);
  return core;
}

int32_t AddFloor(TEngine& engine, float y, float size, int32_t colour) {
  const int32_t i = engine.CreateBox(D3DXVECTOR3(0, y - 0.1f, 0), D3DXVECTOR3(0, 0, 0),
                                     D3DXVECTOR3(size, 0.2f, size), colour, true);
  if (i >= 0) engine.Boxes[std::size_t(i)]->CastShadow = false;
  return i;
}

}  // namespace

void BuildSkinned(TEngine& engine) {
  LookAt(engine, D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 5, -14));
  AddFloor(engine, 0, 6, int32_t(0xFFB0B0A0));
  AddLamp(engine, D3DXVECTOR3(-2, 4, -3));
  const bool written = WithSkinnedTube("viewer_tube.x", [&] {
    for (float x : {-1.0f, 1.0f})
      if (engine.CreateObject("viewer_tube.x", D3DXVECTOR3(x, 0, 0), D3DXVECTOR3(0, 0, 0),
                              D3DXVECTOR3(1, 1, 1), 0, 2, 0, 1.0f) < 0)
        std::fprintf(stderr, "scene-viewer: the skinned tube did not load\n");
  });
  if (!written) std::fprintf(stderr, "scene-viewer: no temporary folder for the skinned tube\n");
}

void BuildCal3D(TEngine& engine) {
  LookAt(engine, D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 5, -14));
  AddFloor(engine, 0, 6, int32_t(0xFFB0B0A0));
  AddLamp(engine, D3DXVECTOR3(-2, 4, -3));
  const int32_t model = engine.CreateCal3DModel("post", BuildPostCore());
  for (float x : {-1.2f, 0.0f, 1.2f})
    if (engine.CreateCal3DObject(model, D3DXVECTOR3(x, 0, 0), D3DXVECTOR3(0, 0, 0), 1, 0) < 0)
      std::fprintf(stderr, "scene-viewer: no Cal3D model\n");
}

void BuildWater(TEngine& engine) {
  LookAt(engine, D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 6, -16));
  AddLamp(engine, D3DXVECTOR3(-3, 6, -4));
  AddFloor(engine, -1.5f, 10, int32_t(0xFFC8B070));  // the sand below the water
  // Posts standing out of the water, one cube floating above it, one lying below it.
  engine.CreateBox(D3DXVECTOR3(-2, 0, 1.5f), D3DXVECTOR3(0, 0.3f, 0), D3DXVECTOR3(0.6f, 3, 0.6f),
                   int32_t(0xFFD03030), true);
  engine.CreateBox(D3DXVECTOR3(1.5f, 0.25f, 2.5f), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0.8f, 3.5f, 0.8f),
                   int32_t(0xFF30C040), true);
  engine.CreateBox(D3DXVECTOR3(0, 1.2f, 0.5f), D3DXVECTOR3(0.4f, 0.6f, 0), D3DXVECTOR3(0.7f, 0.7f, 0.7f),
                   int32_t(0xFFE0E040), true);
  engine.CreateBox(D3DXVECTOR3(0.5f, -1.0f, -0.5f), D3DXVECTOR3(0, 0.5f, 0), D3DXVECTOR3(0.8f, 0.5f, 0.8f),
                   int32_t(0xFF3050E0), true);
  if (engine.CreateWater(0, D3DXVECTOR3(10, 0.1f, 10)) < 0)
    std::fprintf(stderr, "scene-viewer: the water's render targets could not be made\n");
}

}  // namespace korvane::viewer
