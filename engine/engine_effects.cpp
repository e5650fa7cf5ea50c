// The engine's effect catalogue: finding, compiling and sharing the effect of each kind, and
// uploading an object's effect values through the effect's parameter list.
#include <cstring>
#include <string>

#include "engine/assets.h"
#include "engine/effect_params.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "platform/d3dx9/d3dx9core.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "platform/settings/paths.h"
#include "platform/vcl/dialogs.h"
#include "scene/effect_file.h"

namespace korvane::engine {

// LoadEffect turns a kind into an index in EffectFiles, reusing an effect already loaded and
// otherwise compiling the file that GetEffectFileInfo locates. That index travels in a
// TEffectParams record together with the object's values. SetEffectParams then walks the parameter
// list of the chosen effect file, and each code there selects a value from the record or from
// engine state such as the matrices, the eye, the lights and the texture lists. Kinds that fail to
// compile are remembered in FailedEffectKinds.
TEffectParams EffectParams;

void ClearEffectParams(TEffectParams& Params) {
  // The technique's storage is kept, so that filling the record every frame allocates nothing.
  std::string technique = std::move(Params.Technique);
  // clear() drops the characters but keeps the capacity. The string has to be moved out before the
  // record is overwritten, or its buffer would be lost.
  technique.clear();
  Params = TEffectParams{};
  Params.Technique = std::move(technique);
}

namespace {

using d3dx9::D3DXHANDLE;
using d3dx9::ID3DXEffect;

bool failed(HRESULT hr) { return hr < 0; }

// Unpacks a packed ARGB colour into floats from 0 to 1: 0xFF804020 becomes about r 0.50, g 0.25, b
// 0.13, a 1.
D3DCOLORVALUE colourValue(D3DCOLOR c) {
  return D3DCOLORVALUE{float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                       float(c & 0xFF) / 255.0f, float((c >> 24) & 0xFF) / 255.0f};
}

// Null means there is no text for this code, and LoadEffect then skips its second message box.
const char* compileResultText(HRESULT hr) {
  switch (hr) {
    case E_OUTOFMEMORY: return "CreateEffectFromFile: Out of memory";
    case D3DERR_INVALIDCALL: return "CreateEffectFromFile: The method call is invalid.";
    case d3dx9::D3DXERR_INVALIDDATA: return "CreateEffectFromFile: The data is invalid.";
    default: return nullptr;
  }
}

// The member of the "lights" array's element Index named Member, or null.
D3DXHANDLE lightMember(ID3DXEffect* effect, D3DXHANDLE lights, std::size_t index,
                       const char* member) {
  // A null array handle must not reach GetParameterElement, since a null parent there does not
  // stand for the lights array.
  if (!lights) return nullptr;
  D3DXHANDLE element = effect->GetParameterElement(lights, UINT(index));
  return element ? effect->GetParameterByName(element, member) : nullptr;
}

}  // namespace

// True only when the file was found. Otherwise Path holds the place where it was expected, and for
// a kind outside the catalogue it is empty and both versions are 0.
bool TEngine::GetEffectFileInfo(uint8_t Kind, std::string& Path, float& MinVS, float& MinPS) {
  const TEffectCatalogueEntry* entry = EffectCatalogueEntry(Kind);
  if (!entry) {
    Path.clear();
    MinVS = MinPS = 0;
    return false;
  }
  MinVS = entry->MinVS;
  MinPS = entry->MinPS;
  const std::string relative = std::string("Shader/") + entry->File;
  Path = settings::FindFileNoCase(settings::ProgramDir(), relative);
  if (!Path.empty()) return true;
  Path = settings::ProgramDir() + "/" + relative;
  return false;
}

// Returns the first loaded effect of this kind, passing over null entries, or -1. LoadEffect
// depends on it to keep one shared effect per kind.
int32_t TEngine::FindEffect(uint8_t Kind) {
  for (std::size_t i = 0; i < EffectFiles.size(); ++i)
    if (EffectFiles[i] && EffectFiles[i]->GetKind() == Kind) return int32_t(i);
  return -1;
}

int32_t TEngine::LoadEffect(uint8_t Kind) {
  // When both versions are 0 no effect is loaded at all, not even one already in the list.
  const float vs = GetShaderVersion(false), ps = GetShaderVersion(true);
  if (!Device || (vs == 0 && ps == 0)) return -1;
  const int32_t found = FindEffect(Kind);
  if (found >= 0) return found;
  // A kind whose file did not compile has shown its messages once; every object asks again.
  if (Kind < 32 && (FailedEffectKinds & (uint32_t(1) << Kind))) return -1;

  std::string path;
  float minVS = 0, minPS = 0;
  // A file not found or a shader version too low returns -1 without marking the kind as failed, so
  // a later call checks again.
  if (!GetEffectFileInfo(Kind, path, minVS, minPS)) return -1;
  // Versions are major + minor / 10 in floats: compare with a little slack.
  if (vs + 1e-4f < minVS || ps + 1e-4f < minPS) return -1;

  ID3DXEffect* effect = nullptr;
  d3dx9::ID3DXBuffer* errors = nullptr;
  // The error buffer may be filled even when compilation succeeds, for instance with warnings, so
  // both paths release it.
  const HRESULT hr = d3dx9::D3DXCreateEffectFromFileA(Device, path.c_str(), nullptr, nullptr, 0,
                                                      nullptr, &effect, &errors);
  if (!failed(hr) && effect) {
    // The wrapper must exist before the local reference is released, or the effect could be
    // destroyed at that point. The new entry goes at the end, so earlier indices stay valid.
    EffectFiles.push_back(new TEffectFile(effect, Kind));
    effect->Release();  // the effect file holds its own reference
    if (errors) errors->Release();
    return int32_t(EffectFiles.size() - 1);
  }
  if (effect) effect->Release();

  std::string messages;
  if (errors) {
    const char* text = static_cast<const char*>(errors->GetBufferPointer());
    const DWORD size = errors->GetBufferSize();
    // strnlen stops at the terminator or at the buffer's end, so the text carries no trailing null
    // and does not need one to be present.
    if (text && size) messages.assign(text, strnlen(text, size));
    errors->Release();
  }
  // The mask has one bit for each kind from 0 to 31; kind 5 sets 0x20. Larger kinds have no bit,
  // because shifting a 32-bit value that far is undefined, so they compile and report again on
  // each request.
  if (Kind < 32) FailedEffectKinds |= uint32_t(1) << Kind;
  LogError("Compile error in shader " + path + (messages.empty() ? "" : ": " + messages));
  vcl::MessageBox(nullptr, messages, "Compile error in shader", vcl::MB_ICONWARNING);
  if (const char* text = compileResultText(hr)) vcl::MessageBox(nullptr, text, "", vcl::MB_OK);
  return -1;
}

// Uploads the values that the effect's parameter list asks for. False either means the effect was
// unusable and nothing was set, or that at least one value failed while the others were still
// tried.
bool TEngine::SetEffectParams(const TEffectParams* Params) {
  if (!Params || Params->EffectIndex < 0) return false;
  if (!IsValidIndex(EffectFiles, Params->EffectIndex)) return false;
  TEffectFile* file = EffectFiles[std::size_t(Params->EffectIndex)];
  ID3DXEffect* effect = nullptr;
  // The reference obtained here is given back by the Release at the end, so a new early return
  // after this point must release it too.
  file->GetEffect(effect);
  if (!effect) return false;
  const TEffectParams& p = *Params;

  bool ok = true;
  // Failures are only collected; one bad parameter does not stop the remaining ones from being
  // set.
  auto check = [&ok](HRESULT hr) {
    if (failed(hr)) ok = false;
  };
  auto setMatrix = [&](D3DXHANDLE h, const D3DMATRIX& m) {
    const D3DXMATRIX x(m);
    check(effect->SetMatrix(h, &x));
  };
  auto setBytes = [&](D3DXHANDLE h, const void* data, UINT bytes) {
    check(effect->SetValue(h, data, bytes));
  };
  // Index -1 selects DefaultTexture, while an index outside the list gives null, which setTexture
  // treats as a failure.
  auto textureOf = [&](int32_t index) -> d3d9::IDirect3DBaseTexture9* {
    if (index == -1) return DefaultTexture;
    if (!IsValidIndex(Textures, index)) return nullptr;
    return Textures[std::size_t(index)]->Texture;
  };
  auto setTexture = [&](D3DXHANDLE h, int32_t index) {
    d3d9::IDirect3DBaseTexture9* texture = textureOf(index);
    // An index that names no loaded texture binds nothing and counts as a failed call.
    if (index != -1 && !texture) {
      effect->SetTexture(h, nullptr);
      ok = false;
      return;
    }
    check(effect->SetTexture(h, texture));
  };
  // For textures given as interfaces instead of indices; null falls back to DefaultTexture and is
  // not a failure in itself.
  auto setDirect = [&](D3DXHANDLE h, d3d9::IDirect3DTexture9* texture) {
    check(effect->SetTexture(h, texture ? texture : DefaultTexture));
  };
  // Light values go to the bound handle for light 0 and to member Member of every element of
  // "lights"; a light that is off has black colours and no cone or radius.
  D3DXHANDLE lights = nullptr;
  // A separate flag is needed because null is also a possible lookup result; it limits the lookup
  // to one per call, made only if a light parameter occurs.
  bool lightsLooked = false;
  auto eachLight = [&](D3DXHANDLE h, const char* member, auto valueOf) {
    if (!lightsLooked) {
      lights = effect->GetParameterByName(nullptr, "lights");
      lightsLooked = true;
    }
    for (std::size_t i = 0; i < LightSources.size(); ++i) {
      const TLightSource& light = LightSources[i];
      const auto value = valueOf(light);
      // The first light goes to both places, so an effect with a single plain light parameter
      // receives it as well.
      if (i == 0) setBytes(h, &value, UINT(sizeof(value)));
      setBytes(lightMember(effect, lights, i, member), &value, UINT(sizeof(value)));
    }
  };
  const D3DCOLORVALUE offColour{0, 0, 0, 1};
  auto colourOf = [&](const D3DCOLORVALUE TLightSource::* field) {
    // The lambda captures field and offColour by value, since field is gone once colourOf returns.
    return [field, offColour](const TLightSource& l) { return l.On ? l.*field : offColour; };
  };
  auto floatOf = [](const float TLightSource::* field) {
    return [field](const TLightSource& l) { return l.On ? l.*field : 0.0f; };
  };

  // The effect's own list drives the upload, so record fields it does not mention are never sent.
  for (const TEffectParam& param : file->GetParams()) {
    const D3DXHANDLE h = param.Handle;
    switch (param.Code) {
      case 0: check(effect->SetFloat(h, p.F0)); break;
      case 1: check(effect->SetFloat(h, p.F1)); break;
      case 2: check(effect->SetFloat(h, p.F2)); break;
      case 3: check(effect->SetFloat(h, p.F3)); break;
      case 4: check(effect->SetFloat(h, p.F4)); break;
      // Twelve bytes are three floats of four bytes each.
      case 5: setBytes(h, &p.V0, 12); break;
      case 6: setBytes(h, &p.V1, 12); break;
      case 7: setBytes(h, &p.V2, 12); break;
      case 8: setBytes(h, &p.V3, 12); break;
      case 9: setBytes(h, &p.V4, 12); break;
      case 10: setMatrix(h, p.M0); break;
      case 11: setMatrix(h, p.M1); break;
      case 12: setMatrix(h, p.M2); break;
      case 13: check(effect->SetBool(h, p.B0 ? TRUE : FALSE)); break;
      case 14: {
        D3DXMATRIX wv, wvp;
        const D3DXMATRIX world(p.World), view(View), projection(Projection);
        // D3DX uses row vectors, so the order is world, then view, then projection; swapping the
        // factors would give a different transform.
        D3DXMatrixMultiply(&wv, &world, &view);
        D3DXMatrixMultiply(&wvp, &wv, &projection);
        check(effect->SetMatrix(h, &wvp));
        break;
      }
      case 15: setMatrix(h, p.World); break;
      // The inverse transpose keeps normals perpendicular to surfaces under uneven scaling: a
      // world scale of 2 along x becomes 0.5 here. A world matrix without an inverse, such as one
      // with zero scale, falls back to identity.
      case 16: {
        D3DXMATRIX inverse, result;
        const D3DXMATRIX world(p.World);
        if (!D3DXMatrixInverse(&inverse, nullptr, &world)) D3DXMatrixIdentity(&inverse);
        D3DXMatrixTranspose(&result, &inverse);
        check(effect->SetMatrix(h, &result));
        break;
      }
      case 17: setMatrix(h, View); break;
      // The inverse of the view matrix takes camera space back to world space.
      case 18: {
        D3DXMATRIX inverse;
        const D3DXMATRIX view(View);
        if (!D3DXMatrixInverse(&inverse, nullptr, &view)) D3DXMatrixIdentity(&inverse);
        check(effect->SetMatrix(h, &inverse));
        break;
      }
      case 19: setBytes(h, &Eye, 12); break;
      case 20: {
        // A w of 1 marks the eye as a point, so matrix translation applies to it.
        const float eye4[4] = {Eye.x, Eye.y, Eye.z, 1.0f};
        setBytes(h, eye4, 16);
        break;
      }
      case 21: setMatrix(h, Projection); break;
      case 22: setBytes(h, p.ScaleBias, 8); break;
      case 23: check(effect->SetFloat(h, float(TotalTime))); break;
      case 24: {
        // The ambient colour is read back from the device's render state, not from the record;
        // black is the starting value.
        DWORD ambient = 0;
        Device->GetRenderState(D3DRS_AMBIENT, &ambient);
        const D3DCOLORVALUE c = colourValue(ambient);
        setBytes(h, &c, 16);
        break;
      }
      case 25: setBytes(h, &p.Material.Ambient, 16); break;
      case 26: setBytes(h, &p.Material.Diffuse, 16); break;
      case 27: setBytes(h, &p.Material.Emissive, 16); break;
      case 28: setBytes(h, &p.Material.Specular, 16); break;
      case 29: check(effect->SetFloat(h, p.Material.Power)); break;
      // Direction and position are sent as stored even for a light that is off; its black colours
      // are what remove its contribution.
      case 30: eachLight(h, "dir", [](const TLightSource& l) { return l.Direction; }); break;
      case 31: eachLight(h, "pos", [](const TLightSource& l) { return l.Position; }); break;
      case 32: eachLight(h, "ambient", colourOf(&TLightSource::Ambient)); break;
      case 33: eachLight(h, "diffuse", colourOf(&TLightSource::Diffuse)); break;
      case 34: eachLight(h, "specular", colourOf(&TLightSource::Specular)); break;
      case 35: eachLight(h, "spotInnerCone", floatOf(&TLightSource::InnerCone)); break;
      case 36: eachLight(h, "spotOuterCone", floatOf(&TLightSource::OuterCone)); break;
      case 37: eachLight(h, "radius", floatOf(&TLightSource::Radius)); break;
      case 38: setTexture(h, p.Tex0); break;
      case 39: setTexture(h, p.Tex1); break;
      case 40: setTexture(h, p.Tex2); break;
      // This code is accepted but uploads nothing and leaves the result unchanged.
      case 41: break;
      case 42: setTexture(h, p.Tex4); break;
      case 43: setTexture(h, p.Tex5); break;
      case 44: setTexture(h, p.Tex6); break;
      case 45: setTexture(h, p.Tex7); break;
      case 46: setTexture(h, p.Tex8); break;
      case 47: setTexture(h, p.Tex9); break;
      case 48: {
        d3d9::IDirect3DBaseTexture9* cube = nullptr;
        // Unlike the flat textures, -1 here binds no texture instead of a default one, and that
        // does not count as a failure.
        if (p.CubeTex != -1) {
          if (IsValidIndex(CubicEnvs, p.CubeTex)) cube = CubicEnvs[std::size_t(p.CubeTex)]->CubeTexture;
          if (!cube) ok = false;  // no loaded cube map of that index
        }
        check(effect->SetTexture(h, cube));
        break;
      }
      case 49: setDirect(h, p.TexIntf0); break;
      case 50: setDirect(h, p.TexIntf1); break;
      case 51: setDirect(h, p.TexIntf2); break;
      default: break;  // codes above 51 set nothing
    }
  }
  effect->Release();
  return ok;
}

}  // namespace korvane::engine
