/*
 * Ties the parameters of a compiled effect to numeric codes for engine values. The effect kind
 * selects a fixed list of names and codes; construction takes a reference on the effect and looks
 * the names up once, so later users work with handles instead of strings. The catalogue of shader
 * files is indexed by the same kind number, so the two tables must stay in step.
 */
#include "scene/effect_file.h"

#include <initializer_list>
#include <string_view>
#include <utility>

namespace korvane::engine {

namespace {

using Binding = std::pair<const char*, uint8_t>;

// The lighting parameters of the point-lighting effects, in list order.
const Binding kLighting[] = {
    {"worldMatrix", 15},       {"worldViewProjectionMatrix", 14}, {"worldInverseTransposeMatrix", 16},
    {"cameraPos", 19},         {"globalAmbient", 24},             {"material.ambient", 25},
    {"material.diffuse", 26},  {"material.specular", 28},         {"material.emissive", 27},
    {"material.shininess", 29}, {"light.dir", 30},                {"light.pos", 31},
    {"light.ambient", 32},     {"light.diffuse", 33},             {"light.specular", 34},
    {"light.spotInnerCone", 35}, {"light.spotOuterCone", 36},     {"light.radius", 37},
    {"colorMapTexture", 38}};

// The order of the result becomes the order of Params. A kind without a case gives an empty list.
std::vector<Binding> KindList(uint8_t Kind) {
  std::vector<Binding> list;
  auto lighting = [&](bool withScaleBias) {
    for (const Binding& b : kLighting) {
      list.push_back(b);
      // Inserts scaleBias straight after cameraPos, at index 4, moving globalAmbient from 4 to 5.
      // Kind 4 thus has 19 + 1 + 2 = 22 entries, against 20 for kind 3.
      if (withScaleBias && std::string_view(b.first) == "cameraPos") list.push_back({"scaleBias", 22});
    }
  };
  // Names differ between effects while codes are shared: gWVP, wvp and mViewProj all carry 14. A
  // name alone does not settle the code either: view_position is 19 in kind 7 but 20 in kind 8.
  switch (Kind) {
    case 0: list = {{"gWVP", 14}, {"gTime", 23}}; break;
    case 1: list = {{"matWorld", 15}, {"matWorldViewProj", 14}, {"time", 23}, {"Tex0", 38}}; break;
    case 2: lighting(false); break;
    case 3:
      lighting(false);
      list.push_back({"normalMapTexture", 39});
      break;
    case 4:
      lighting(true);
      list.push_back({"normalMapTexture", 39});
      list.push_back({"heightMapTexture", 40});
      break;
    case 5:
      list = {{"worldMatrix", 15}, {"worldViewProjectionMatrix", 14}, {"light.dir", 30}, {"light.pos", 31},
              {"light.ambient", 32}, {"light.diffuse", 33}, {"light.specular", 34}, {"light.spotInnerCone", 35},
              {"light.spotOuterCone", 36}, {"light.radius", 37}, {"time", 23}, {"texture0", 38}, {"texture1", 48},
              {"cameraPos", 19}};
      break;
    case 6:
      list = {{"xWorld", 15}, {"xView", 17}, {"xReflectionView", 10}, {"xProjection", 21}, {"xReflectionMap", 49},
              {"xRefractionMap", 50}, {"xWaterBumpMap", 38}, {"xWaveLength", 0}, {"xWaveHeight", 1}, {"xCamPos", 19},
              {"xTime", 23}, {"xWindForce", 2}, {"xWindDirection", 5}, {"xLightDirection", 6}};
      break;
    case 7: list = {{"view_position", 19}, {"view_proj_matrix", 14}}; break;
    case 8:
      list = {{"view_position", 20}, {"mViewProj", 14}, {"watercolour", 5}, {"LODbias", 0}, {"sun_shininess", 1},
              {"sun_strength", 2}, {"sun_vec", 6}, {"reflrefr_offset", 3}, {"EnvironmentMap", 48}, {"FresnelMap", 42},
              {"Heightmap", 43}, {"Normalmap", 44}, {"Refractionmap", 45}, {"Reflectionmap", 46}, {"noiseXZ", 47},
              {"mView", 17}};
      break;
    case 9: list = {{"world", 15}, {"wvp", 14}, {"worldIT", 16}, {"viewI", 18}, {"cubeMap", 48}}; break;
    default: break;
  }
  return list;
}

}  // namespace

const TEffectCatalogueEntry* EffectCatalogueEntry(uint8_t Kind) {
  // Indexed directly by kind, so the order of entries matters: 9 gives glass.fx, 10 gives null.
  // The table is static, and the returned pointer stays valid after the call.
  static const TEffectCatalogueEntry kCatalogue[10] = {
      {"waves.fx", 2.0f, 2.0f},  {"wave.fx", 1.1f, 0.0f},   {"lights.fx", 2.0f, 2.0f}, {"bmap.fx", 2.0f, 2.0f},
      {"pmap.fx", 2.0f, 2.0f},   {"water.fx", 1.1f, 2.0f},  {"waters.fx", 2.0f, 2.0f}, {"oceanrm.fx", 1.1f, 2.0f},
      {"water1.fx", 2.0f, 2.0f}, {"glass.fx", 2.0f, 2.0f}};
  return Kind < 10 ? &kCatalogue[Kind] : nullptr;
}

// A null effect is accepted: the list keeps its full length, with null handles.
TEffectFile::TEffectFile(ID3DXEffect* AEffect, uint8_t AKind) : Effect(AEffect), Kind(AKind) {
  if (Effect) Effect->AddRef();
  BindParameters();
}

TEffectFile::~TEffectFile() {
  if (Effect) Effect->Release();
  Effect = nullptr;
  Params.clear();
}

// The caller must release what it receives; a null effect is passed on as null.
void TEffectFile::GetEffect(ID3DXEffect*& E) const {
  E = Effect;
  if (E) E->AddRef();
}

void TEffectFile::BindParameters() {
  const std::vector<Binding> list = KindList(Kind);
  Params.assign(list.size(), TEffectParam{});
  for (std::size_t i = 0; i < list.size(); ++i) {
    // A name that is not found keeps its slot with a null handle, so index i still matches entry i
    // of the kind's list.
    Params[i].Handle = Effect ? Effect->GetParameterByName(nullptr, list[i].first) : nullptr;
    Params[i].Code = list[i].second;
  }
}

}  // namespace korvane::engine
