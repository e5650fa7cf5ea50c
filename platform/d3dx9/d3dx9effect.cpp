/*
 * Loads shader effects from a small text format and runs them on the Direct3D 9 device. Load reads
 * the text in file order and builds a tree of Param nodes from the shared uniforms, plus the
 * techniques with their passes. It then flattens the tree into a uniform table that points at the
 * Params' own storage, and compiles the shaders. At run time the setters write into the Params,
 * Begin records device state, a pass sends states, textures and the program with the table, and
 * End puts the recorded state back.
 */
#include "platform/d3dx9/d3dx9effect.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/d3d9/device.h"

namespace korvane::d3dx9 {

using namespace d3d9;

namespace {

constexpr int kMaxSamplers = 4;     // texture units the device gives programs
constexpr int kMaxArray = 64;       // elements of one array parameter
// The limit counts tree nodes, not declared names. A uniform array of 64 structures that each hold
// a 64-element float array needs 1 + 64 * (1 + 1 + 64) = 4225 nodes and is refused, though neither
// array breaks kMaxArray.
constexpr int kMaxParameters = 4096;  // parameters, members and elements of one file

// ---- Parameters

struct Param {
  // Float and Matrix values live in floats, Int (GLSL bool too) in ints, and samplers use unit and
  // texture. A Struct or Array has no value itself, only children.
  enum Kind : BYTE { Float, Int, Matrix, Sampler2D, SamplerCube, Struct, Array };
  Kind kind = Float;
  int components = 1;
  std::string name;      // own name
  std::string glslName;  // full GLSL name ("lights[1].diffuse")
  // Held by pointer so that a node's address stays fixed while siblings are added: handles,
  // samplers_ and the uniform table all point at nodes.
  std::vector<std::unique_ptr<Param>> children;  // members or elements
  float floats[16] = {};
  int ints[4] = {};
  // Also the value of the sampler's GLSL uniform, which AddLeaves exposes by address.
  int unit = 0;  // samplers
  IDirect3DBaseTexture9* texture = nullptr;
  std::vector<std::pair<DWORD, DWORD>> samplerStates;
  // The upper limit for SetValue and GetValue: 12 for a vec3, 64 for a mat4. Samplers, structures
  // and arrays give 0, which makes both methods refuse them.
  UINT Bytes() const {
    return kind == Matrix ? 64 : (kind == Float || kind == Int) ? UINT(components) * 4 : 0;
  }
};

// A GLSL type the format knows, or a structure declared before.
struct TypeInfo {
  Param::Kind kind;
  int components;
};
const std::map<std::string, TypeInfo> kTypes = {
    {"float", {Param::Float, 1}},       {"vec2", {Param::Float, 2}},  {"vec3", {Param::Float, 3}},
    {"vec4", {Param::Float, 4}},        {"mat4", {Param::Matrix, 16}}, {"bool", {Param::Int, 1}},
    {"int", {Param::Int, 1}},           {"sampler2D", {Param::Sampler2D, 1}},
    {"samplerCube", {Param::SamplerCube, 1}}};

struct StructMember {
  std::string type, name;
  int count = 0;  // 0: not an array
};

// ---- The file's text

struct ParseError {
  int line;
  std::string text;
};

// Splits text into tokens and keeps the line count that error messages and #line directives rely
// on. It holds only a reference to the text, so the string must outlive it.
class Reader {
 public:
  explicit Reader(const std::string& text) : s_(text) {}
  bool AtEnd() {
    SkipSpace();
    return pos_ >= s_.size();
  }
  int Line() const { return line_; }
  [[noreturn]] void Fail(const std::string& text) const { throw ParseError{line_, text}; }
  void SkipSpace() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
      } else if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/') {
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
      } else if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '*') {
        std::size_t end = s_.find("*/", pos_ + 2);
        if (end == std::string::npos) Fail("unterminated comment");
        // Newlines inside the comment are counted here, as the jump past it would lose them.
        for (std::size_t i = pos_; i < end; ++i) line_ += s_[i] == '\n';
        pos_ = end + 2;
      } else {
        break;
      }
    }
  }
  // A name, a number or one punctuation character; empty at the end.
  std::string Token() {
    SkipSpace();
    if (pos_ >= s_.size()) return {};
    std::size_t start = pos_;
    // The dot belongs to words so that 0.5 is one token. A minus can only start one, so a-1 gives
    // a and then -1.
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; };
    if (word(s_[pos_]) || s_[pos_] == '-') {
      ++pos_;
      while (pos_ < s_.size() && word(s_[pos_])) ++pos_;
    } else {
      ++pos_;
    }
    return s_.substr(start, pos_ - start);
  }
  void Expect(const char* token) {
    std::string t = Token();
    if (t != token) Fail(std::string("'") + token + "' expected" + (t.empty() ? " at the end of the file" : " before '" + t + "'"));
  }
  // Refuses names with a dot although Token lets them through; GetParameterByName splits paths at
  // dots and could not find them.
  std::string Name(const char* what) {
    std::string t = Token();
    if (t.empty() || !(std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_') || t.find('.') != std::string::npos)
      Fail(std::string(what) + " expected" + (t.empty() ? " at the end of the file" : " before '" + t + "'"));
    return t;
  }
  // The GLSL text of a braced block (after its '{'), braces balanced; its first line.
  std::string Block(int& firstLine) {
    Expect("{");
    firstLine = line_;
    std::size_t start = pos_;
    int depth = 1;
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == '/' && pos_ + 1 < s_.size() && (s_[pos_ + 1] == '/' || s_[pos_ + 1] == '*')) {
        // Braces inside comments must not count. The comment is stepped over but stays in the
        // returned text, so the GLSL keeps the file's line structure.
        SkipSpace();
        continue;
      }
      if (c == '\n') ++line_;
      if (c == '{') ++depth;
      if (c == '}' && --depth == 0) {
        std::string text = s_.substr(start, pos_ - start);
        ++pos_;
        return text;
      }
      ++pos_;
    }
    Fail("unterminated block");
  }

 private:
  const std::string& s_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

struct Shader {
  std::string text;
  int line = 1;
};

struct PassInfo {
  std::string name, vertex, fragment;
  std::vector<std::pair<DWORD, DWORD>> renderStates;
  BackendProgram* program = nullptr;
};

struct Technique {
  std::string name;
  std::vector<PassInfo> passes;
};

// ---- State names

DWORD BoolValue(Reader& r, const std::string& v) {
  if (v == "true" || v == "TRUE" || v == "1") return 1;
  if (v == "false" || v == "FALSE" || v == "0") return 0;
  r.Fail("true or false expected, not '" + v + "'");
}

DWORD Named(Reader& r, const std::string& v, std::initializer_list<std::pair<const char*, DWORD>> names) {
  for (const auto& [name, value] : names)
    if (v == name) return value;
  r.Fail("unknown value '" + v + "'");
}

DWORD Number(Reader& r, const std::string& v) {
  // At most nine digits, so the largest value, 999999999, fits a DWORD and also the int that array
  // sizes are cast to. A minus sign or decimal point fails the digit test.
  if (v.empty() || v.size() > 9 || !std::all_of(v.begin(), v.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    r.Fail("number expected, not '" + v + "'");
  return DWORD(std::stoul(v));
}

const std::initializer_list<std::pair<const char*, DWORD>> kBlends = {
    {"Zero", D3DBLEND_ZERO},         {"One", D3DBLEND_ONE},
    {"SrcColor", D3DBLEND_SRCCOLOR}, {"InvSrcColor", D3DBLEND_INVSRCCOLOR},
    {"SrcAlpha", D3DBLEND_SRCALPHA}, {"InvSrcAlpha", D3DBLEND_INVSRCALPHA},
    {"DestAlpha", D3DBLEND_DESTALPHA}, {"InvDestAlpha", D3DBLEND_INVDESTALPHA},
    {"DestColor", D3DBLEND_DESTCOLOR}, {"InvDestColor", D3DBLEND_INVDESTCOLOR}};
const std::initializer_list<std::pair<const char*, DWORD>> kCompares = {
    {"Never", D3DCMP_NEVER},     {"Less", D3DCMP_LESS},       {"Equal", D3DCMP_EQUAL},
    {"LessEqual", D3DCMP_LESSEQUAL}, {"Greater", D3DCMP_GREATER}, {"NotEqual", D3DCMP_NOTEQUAL},
    {"GreaterEqual", D3DCMP_GREATEREQUAL}, {"Always", D3DCMP_ALWAYS}};

// One "State = value" of a pass.
std::pair<DWORD, DWORD> RenderState(Reader& r, const std::string& state, const std::string& v) {
  if (state == "AlphaBlendEnable") return {D3DRS_ALPHABLENDENABLE, BoolValue(r, v)};
  if (state == "SrcBlend") return {D3DRS_SRCBLEND, Named(r, v, kBlends)};
  if (state == "DestBlend") return {D3DRS_DESTBLEND, Named(r, v, kBlends)};
  if (state == "ZEnable") return {D3DRS_ZENABLE, BoolValue(r, v)};
  if (state == "ZWriteEnable") return {D3DRS_ZWRITEENABLE, BoolValue(r, v)};
  if (state == "CullMode") return {D3DRS_CULLMODE, Named(r, v, {{"None", D3DCULL_NONE}, {"CW", D3DCULL_CW}, {"CCW", D3DCULL_CCW}})};
  if (state == "AlphaTestEnable") return {D3DRS_ALPHATESTENABLE, BoolValue(r, v)};
  // Only the low byte is kept: AlphaRef = 300 becomes 44.
  if (state == "AlphaRef") return {D3DRS_ALPHAREF, Number(r, v) & 0xFF};
  if (state == "AlphaFunc") return {D3DRS_ALPHAFUNC, Named(r, v, kCompares)};
  r.Fail("unknown render state '" + state + "'");
}

std::pair<DWORD, DWORD> SamplerState(Reader& r, const std::string& state, const std::string& v) {
  const std::initializer_list<std::pair<const char*, DWORD>> filters = {
      {"None", D3DTEXF_NONE}, {"Point", D3DTEXF_POINT}, {"Linear", D3DTEXF_LINEAR}, {"Anisotropic", D3DTEXF_ANISOTROPIC}};
  const std::initializer_list<std::pair<const char*, DWORD>> addresses = {
      {"Wrap", D3DTADDRESS_WRAP}, {"Mirror", D3DTADDRESS_MIRROR}, {"Clamp", D3DTADDRESS_CLAMP}, {"Border", D3DTADDRESS_BORDER}};
  if (state == "MinFilter") return {D3DSAMP_MINFILTER, Named(r, v, filters)};
  if (state == "MagFilter") return {D3DSAMP_MAGFILTER, Named(r, v, filters)};
  if (state == "MipFilter") return {D3DSAMP_MIPFILTER, Named(r, v, filters)};
  if (state == "AddressU") return {D3DSAMP_ADDRESSU, Named(r, v, addresses)};
  if (state == "AddressV") return {D3DSAMP_ADDRESSV, Named(r, v, addresses)};
  if (state == "AddressW") return {D3DSAMP_ADDRESSW, Named(r, v, addresses)};
  r.Fail("unknown sampler state '" + state + "'");
}

// ---- The effect

class Effect final : public ID3DXEffect {
 public:
  Effect(Device* device, std::string name) : device_(device), name_(std::move(name)) { device_->AddRef(); }

  // Parses and compiles; false with the messages.
  bool Load(const std::string& text, std::string& messages);

  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetDevice(IDirect3DDevice9** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
  }

  // Resolves a dotted path one name at a time, from the top level or from the members of a
  // structure given as parent. For light.diffuse it finds light in top_, goes into its children
  // and finds diffuse there. Parts are compared whole, so brackets do not work; array elements
  // come from GetParameterElement, and a structure element can then serve as parent.
  D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) override {
    if (!name) return nullptr;
    const std::vector<std::unique_ptr<Param>>* list = &top_;
    if (parent) {
      Param* p = Find(parent);
      if (!p || p->kind != Param::Struct) return nullptr;
      list = &p->children;
    }
    std::string path = name;
    Param* found = nullptr;
    std::size_t at = 0;
    while (true) {
      std::size_t dot = path.find('.', at);
      std::string part = path.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
      found = nullptr;
      for (const auto& c : *list)
        if (c->name == part) found = c.get();
      if (!found || dot == std::string::npos) break;
      if (found->kind != Param::Struct) return nullptr;
      list = &found->children;
      at = dot + 1;
    }
    return Handle(found);
  }
  // The index is checked against the declared size: a four-element array answers 0 to 3 and gives
  // null for 4.
  D3DXHANDLE GetParameterElement(D3DXHANDLE parameter, UINT index) override {
    Param* p = Find(parameter);
    if (!p || p->kind != Param::Array || index >= p->children.size()) return nullptr;
    return Handle(p->children[index].get());
  }
  // Copies raw bytes without conversion, so an int or bool parameter needs ints and a float one
  // floats. Fewer bytes than the parameter holds change only its front: 8 bytes into a vec3 leave
  // z as it was.
  HRESULT SetValue(D3DXHANDLE parameter, const void* data, UINT bytes) override {
    Param* p = Find(parameter);
    if (!p || !data || bytes == 0 || bytes > p->Bytes()) return D3DERR_INVALIDCALL;
    std::memcpy(p->kind == Param::Int ? static_cast<void*>(p->ints) : static_cast<void*>(p->floats), data, bytes);
    return D3D_OK;
  }
  HRESULT GetValue(D3DXHANDLE parameter, void* data, UINT bytes) override {
    Param* p = Find(parameter);
    if (!p || !data || bytes == 0 || bytes > p->Bytes()) return D3DERR_INVALIDCALL;
    std::memcpy(data, p->kind == Param::Int ? static_cast<const void*>(p->ints) : static_cast<const void*>(p->floats), bytes);
    return D3D_OK;
  }
  // Sets only the first component of a vector. For an int or bool parameter the fraction is cut
  // off, so 2.7 is stored as 2.
  HRESULT SetFloat(D3DXHANDLE parameter, float value) override {
    Param* p = Find(parameter);
    if (!p || (p->kind != Param::Float && p->kind != Param::Int)) return D3DERR_INVALIDCALL;
    if (p->kind == Param::Int) p->ints[0] = int(value);
    else p->floats[0] = value;
    return D3D_OK;
  }
  HRESULT GetFloat(D3DXHANDLE parameter, float* value) override {
    Param* p = Find(parameter);
    if (!p || !value || (p->kind != Param::Float && p->kind != Param::Int)) return D3DERR_INVALIDCALL;
    *value = p->kind == Param::Int ? float(p->ints[0]) : p->floats[0];
    return D3D_OK;
  }
  HRESULT SetInt(D3DXHANDLE parameter, int value) override {
    Param* p = Find(parameter);
    if (!p || (p->kind != Param::Float && p->kind != Param::Int)) return D3DERR_INVALIDCALL;
    if (p->kind == Param::Int) p->ints[0] = value;
    else p->floats[0] = float(value);
    return D3D_OK;
  }
  HRESULT SetBool(D3DXHANDLE parameter, BOOL value) override { return SetInt(parameter, value ? 1 : 0); }
  HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) override {
    Param* p = Find(parameter);
    if (!p || !vector || p->kind != Param::Float) return D3DERR_INVALIDCALL;
    // Copies only the declared components: a vec3 takes x, y and z, 12 of the 16 bytes.
    std::memcpy(p->floats, vector, std::size_t(p->components) * 4);
    return D3D_OK;
  }
  HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) override {
    Param* p = Find(parameter);
    if (!p || !matrix || p->kind != Param::Matrix) return D3DERR_INVALIDCALL;
    std::memcpy(p->floats, matrix, 64);
    return D3D_OK;
  }
  HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) override {
    Param* p = Find(parameter);
    if (!p || (p->kind != Param::Sampler2D && p->kind != Param::SamplerCube)) return D3DERR_INVALIDCALL;
    // The new texture is referenced before the old one is released, so setting the same texture
    // again cannot free it in between.
    if (texture) texture->AddRef();
    if (p->texture) p->texture->Release();
    p->texture = texture;
    // Inside a pass ApplyPass has already filled the units, so the change must be sent now;
    // outside one it waits for the next pass.
    if (inPass_) SendTexture(*p);
    return D3D_OK;
  }
  HRESULT GetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9** texture) override {
    Param* p = Find(parameter);
    if (!p || !texture || (p->kind != Param::Sampler2D && p->kind != Param::SamplerCube)) return D3DERR_INVALIDCALL;
    // The caller gets its own reference to release. A sampler without a texture gives D3D_OK and
    // null.
    if (p->texture) p->texture->AddRef();
    *texture = p->texture;
    return D3D_OK;
  }

  D3DXHANDLE GetTechniqueByName(const char* name) override {
    if (!name) return nullptr;
    for (Technique& t : techniques_)
      if (t.name == name) return reinterpret_cast<D3DXHANDLE>(&t);
    return nullptr;
  }
  D3DXHANDLE GetTechnique(UINT index) override {
    return index < techniques_.size() ? reinterpret_cast<D3DXHANDLE>(&techniques_[index]) : nullptr;
  }
  HRESULT SetTechnique(D3DXHANDLE technique) override {
    Technique* t = FindTechnique(technique);
    // Refused between Begin and End, because SaveStates recorded only the render states that the
    // technique current at Begin sets.
    if (!t || begun_) return D3DERR_INVALIDCALL;
    current_ = t;
    return D3D_OK;
  }
  D3DXHANDLE GetCurrentTechnique() override { return reinterpret_cast<D3DXHANDLE>(current_); }
  // Load fails unless the shaders of each pass compile, so recognising the handle is enough here.
  HRESULT ValidateTechnique(D3DXHANDLE technique) override { return FindTechnique(technique) ? D3D_OK : D3DERR_INVALIDCALL; }

  // A second Begin before End fails, so the recorded state cannot be overwritten. With
  // D3DXFX_DONOTSAVESTATE nothing is recorded, and End leaves the render states and textures of
  // the last pass in place.
  HRESULT Begin(UINT* passes, DWORD flags) override {
    if (!current_ || begun_) return D3DERR_INVALIDCALL;
    begun_ = true;
    saved_ = !(flags & D3DXFX_DONOTSAVESTATE);
    if (saved_) SaveStates();
    if (passes) *passes = UINT(current_->passes.size());
    return D3D_OK;
  }
  // Unlike BeginPass, this may follow another pass directly with no EndPass between; the pass
  // counts as open afterwards either way.
  HRESULT Pass(UINT pass) override {
    if (!begun_ || pass >= current_->passes.size()) return D3DERR_INVALIDCALL;
    ApplyPass(current_->passes[pass]);
    return D3D_OK;
  }
  HRESULT BeginPass(UINT pass) override {
    if (!begun_ || inPass_ || pass >= current_->passes.size()) return D3DERR_INVALIDCALL;
    ApplyPass(current_->passes[pass]);
    return D3D_OK;
  }
  // Sends nothing: the program was set with pointers into the parameters, and SetTexture sends at
  // once during a pass. The call only checks that a pass is open.
  HRESULT CommitChanges() override { return begun_ && inPass_ ? D3D_OK : D3DERR_INVALIDCALL; }
  HRESULT EndPass() override {
    if (!inPass_) return D3DERR_INVALIDCALL;
    inPass_ = false;
    return D3D_OK;
  }
  HRESULT End() override {
    if (!begun_) return D3DERR_INVALIDCALL;
    // Replaces the binding ApplyPass made with an empty one, so the device is not left with its
    // pointers into this effect.
    device_->SetProgram({});
    if (saved_) RestoreStates();
    begun_ = inPass_ = false;
    return D3D_OK;
  }

  // Programs live with the device's context and its resets; nothing to drop or remake.
  HRESULT OnLostDevice() override { return D3D_OK; }
  HRESULT OnResetDevice() override { return D3D_OK; }
  HRESULT SetStateManager(ID3DXEffectStateManager* manager) override {
    if (manager) manager->AddRef();
    if (manager_) manager_->Release();
    manager_ = manager;
    return D3D_OK;
  }
  HRESULT GetStateManager(ID3DXEffectStateManager** manager) override {
    if (!manager) return D3DERR_INVALIDCALL;
    if (manager_) manager_->AddRef();
    *manager = manager_;
    return D3D_OK;
  }

 private:
  ~Effect() override {
    if (begun_) device_->SetProgram({});
    for (Param* p : samplers_)
      if (p->texture) p->texture->Release();
    // Holds entries only when the effect goes away after a Begin that saved state and had no End.
    for (auto& [key, texture] : savedTextures_)
      if (texture) texture->Release();
    if (manager_) manager_->Release();
    device_->Release();
  }

  D3DXHANDLE Handle(Param* p) const { return reinterpret_cast<D3DXHANDLE>(p); }
  // The pointer is looked up in all_ and not read through before it is found there. A parameter's
  // name passed in place of a handle is just another address and gives null.
  Param* Find(D3DXHANDLE h) const {
    auto* p = reinterpret_cast<Param*>(const_cast<char*>(h));
    return h && all_.count(p) ? p : nullptr;
  }
  Technique* FindTechnique(D3DXHANDLE h) {
    for (Technique& t : techniques_)
      if (reinterpret_cast<D3DXHANDLE>(&t) == h) return &t;
    return nullptr;
  }

  // With a state manager installed, states go to it instead of the device, when they are restored
  // as well as in a pass.
  HRESULT SendRenderState(DWORD state, DWORD value) {
    if (manager_) return manager_->SetRenderState(D3DRENDERSTATETYPE(state), value);
    return device_->SetRenderState(D3DRENDERSTATETYPE(state), value);
  }
  void SendTexture(const Param& p) {
    if (manager_) manager_->SetTexture(DWORD(p.unit), p.texture);
    else device_->SetTexture(DWORD(p.unit), p.texture);
  }
  // Sends the pass's render states, then the texture and states of every sampler, whether or not
  // this pass's shaders use it, and the program last. The uniform table goes by pointer, so
  // uniforms_ must not be resized while a program is set.
  void ApplyPass(const PassInfo& pass) {
    inPass_ = true;
    for (const auto& [state, value] : pass.renderStates) SendRenderState(state, value);
    for (Param* p : samplers_) {
      SendTexture(*p);
      for (const auto& [type, value] : p->samplerStates) {
        if (manager_) manager_->SetSamplerState(DWORD(p->unit), D3DSAMPLERSTATETYPE(type), value);
        else device_->SetSamplerState(DWORD(p->unit), D3DSAMPLERSTATETYPE(type), value);
      }
    }
    device_->SetProgram({pass.program, uniforms_.data(), UINT(uniforms_.size())});
  }
  template <class List, class Key>
  static bool Saved(const List& list, const Key& key) {
    for (const auto& entry : list)
      if (entry.first == key) return true;
    return false;
  }
  // Covers the render states of all passes, since the caller may run them in any selection between
  // Begin and End. Values are read from the device even when a state manager is installed. The
  // sampler and texture lists start out empty because RestoreStates clears them.
  void SaveStates() {
    savedStates_.clear();
    for (const PassInfo& pass : current_->passes)
      for (const auto& [state, value] : pass.renderStates) {
        DWORD now = 0;
        device_->GetRenderState(D3DRENDERSTATETYPE(state), &now);
        // A state set by several passes is kept once. No pass has run yet, so repeated readings
        // would agree.
        if (!Saved(savedStates_, state)) savedStates_.emplace_back(state, now);
      }
    for (Param* p : samplers_) {
      for (const auto& [type, value] : p->samplerStates) {
        DWORD now = 0;
        device_->GetSamplerState(DWORD(p->unit), D3DSAMPLERSTATETYPE(type), &now);
        if (!Saved(savedSamplers_, std::pair<DWORD, DWORD>(DWORD(p->unit), type)))
          savedSamplers_.emplace_back(std::pair<DWORD, DWORD>(DWORD(p->unit), type), now);
      }
      if (!Saved(savedTextures_, DWORD(p->unit))) {
        IDirect3DBaseTexture9* texture = nullptr;
        device_->GetTexture(DWORD(p->unit), &texture);
        // GetTexture adds a reference, which the list holds until RestoreStates or the destructor
        // drops it. Null is recorded too, so that End empties the unit again.
        savedTextures_.emplace_back(DWORD(p->unit), texture);
      }
    }
  }
  void RestoreStates() {
    for (const auto& [state, value] : savedStates_) SendRenderState(state, value);
    for (const auto& [key, value] : savedSamplers_) {
      if (manager_) manager_->SetSamplerState(key.first, D3DSAMPLERSTATETYPE(key.second), value);
      else device_->SetSamplerState(key.first, D3DSAMPLERSTATETYPE(key.second), value);
    }
    for (auto& [unit, texture] : savedTextures_) {
      if (manager_) manager_->SetTexture(unit, texture);
      else device_->SetTexture(unit, texture);
      if (texture) texture->Release();
    }
    savedStates_.clear();
    savedSamplers_.clear();
    // Emptied so that the destructor does not release these textures a second time.
    savedTextures_.clear();
  }

  // Parsing.
  void ParseShared(const std::string& text, int line);
  std::unique_ptr<Param> MakeParam(Reader& r, const std::string& type, const std::string& name,
                                   const std::string& glslName, int count, int depth);
  void AddLeaves(Param& p);

  ULONG refs_ = 1;
  Device* device_;
  std::string name_;
  std::vector<std::unique_ptr<Param>> top_;
  // Each node of the tree, structures and arrays included: the set of valid parameter handles.
  std::unordered_set<const Param*> all_;
  // In declaration order, so an entry's index equals its texture unit.
  std::vector<Param*> samplers_;
  std::vector<ProgramUniform> uniforms_;
  std::map<std::string, std::vector<StructMember>> structs_;
  std::vector<Technique> techniques_;
  std::vector<std::unique_ptr<BackendProgram>> programs_;
  Technique* current_ = nullptr;
  bool begun_ = false, inPass_ = false, saved_ = false;
  // What Begin found, put back by End: short lists whose storage is kept from one Begin to the
  // next, so that drawing with an effect allocates nothing once warm.
  std::vector<std::pair<DWORD, DWORD>> savedStates_;
  std::vector<std::pair<std::pair<DWORD, DWORD>, DWORD>> savedSamplers_;
  std::vector<std::pair<DWORD, IDirect3DBaseTexture9*>> savedTextures_;
  ID3DXEffectStateManager* manager_ = nullptr;
  int nodes_ = 0;
};

// Builds the node for one declaration and, by recursion, all below it. A uniform Light lights[2]
// gives an Array node with children named 0 and 1; the first is a Struct with the GLSL name
// lights[0], and its member diffuse becomes lights[0].diffuse. A count of 0 means no array;
// elements are made with 0, so the recursion then turns to the type itself.
std::unique_ptr<Param> Effect::MakeParam(Reader& r, const std::string& type, const std::string& name,
                                         const std::string& glslName, int count, int depth) {
  // An array and its elements each take a level, so a structure array nested in another adds two
  // levels, not one.
  if (depth > 8) r.Fail("structures nest too deep");
  // Every node counts, so that nested arrays cannot make a small file take much memory.
  if (++nodes_ > kMaxParameters) r.Fail("too many parameters");
  auto p = std::make_unique<Param>();
  p->name = name;
  p->glslName = glslName;
  if (count > 0) {
    p->kind = Param::Array;
    for (int i = 0; i < count; ++i)
      p->children.push_back(MakeParam(r, type, std::to_string(i), glslName + "[" + std::to_string(i) + "]", 0, depth + 1));
  } else if (auto t = kTypes.find(type); t != kTypes.end()) {
    p->kind = t->second.kind;
    p->components = t->second.components;
  } else if (auto s = structs_.find(type); s != structs_.end()) {
    p->kind = Param::Struct;
    for (const StructMember& m : s->second)
      p->children.push_back(MakeParam(r, m.type, m.name, glslName + "." + m.name, m.count, depth + 1));
  } else {
    r.Fail("unknown type '" + type + "'");
  }
  // Depth 0 is the uniform itself, so this refuses samplers in arrays and structures; ParseShared
  // gives units only to top-level nodes.
  if ((p->kind == Param::Sampler2D || p->kind == Param::SamplerCube) && depth > 0)
    r.Fail("samplers must be plain uniforms");
  return p;
}

// Registers each node as a handle but puts only plain values into the uniform table: an array of
// two structures with two float members adds four entries. Runs after parsing, as the entries keep
// pointers into the finished tree.
void Effect::AddLeaves(Param& p) {
  all_.insert(&p);
  for (auto& c : p.children) AddLeaves(*c);
  ProgramUniform u;
  u.name = p.glslName.c_str();
  switch (p.kind) {
    case Param::Float: u.type = ProgramUniform::Float; u.components = BYTE(p.components); u.floats = p.floats; break;
    case Param::Matrix: u.type = ProgramUniform::Matrix; u.floats = p.floats; break;
    case Param::Int: u.type = ProgramUniform::Int; u.components = BYTE(p.components); u.ints = p.ints; break;
    case Param::Sampler2D:
    // GLSL samplers are set to a texture unit number, not a texture.
    case Param::SamplerCube: u.type = ProgramUniform::Int; u.ints = &p.unit; break;
    default: return;
  }
  uniforms_.push_back(u);
}

// The uniforms and structures of the shared declarations (functions and the rest are left to
// the compiler).
void Effect::ParseShared(const std::string& text, int line) {
  Reader r(text);
  // Declarations count only at depth 0. Function bodies raise it, so the words struct and uniform
  // are passed over inside them.
  int depth = 0;
  try {
    while (!r.AtEnd()) {
      std::string t = r.Token();
      if (t == "{") ++depth;
      else if (t == "}") --depth;
      else if (t == "#") {
        // Preprocessor lines are the compiler's.
      } else if (depth == 0 && t == "struct") {
        std::string name = r.Name("structure name");
        if (kTypes.count(name) || structs_.count(name)) r.Fail("'" + name + "' declared twice");
        r.Expect("{");
        std::vector<StructMember> members;
        while (true) {
          std::string type = r.Token();
          if (type == "}") break;
          if (type.empty()) r.Fail("unterminated structure");
          // Member types must be declared earlier. A structure enters structs_ only after its
          // closing brace, so one that contains itself fails here as unknown.
          if (!kTypes.count(type) && !structs_.count(type)) r.Fail("unknown type '" + type + "'");
          while (true) {
            StructMember m{type, r.Name("member name"), 0};
            std::string next = r.Token();
            if (next == "[") {
              m.count = int(Number(r, r.Token()));
              // Zero must be refused, because a count of 0 stands for a plain member.
              if (m.count < 1 || m.count > kMaxArray) r.Fail("array size out of range");
              r.Expect("]");
              next = r.Token();
            }
            members.push_back(m);
            if (next == ";") break;
            if (next != ",") r.Fail("';' expected after member '" + m.name + "'");
          }
        }
        r.Expect(";");
        if (members.empty()) r.Fail("structure '" + name + "' has no members");
        structs_[name] = std::move(members);
      } else if (depth == 0 && t == "uniform") {
        std::string type = r.Name("type");
        while (true) {
          std::string name = r.Name("uniform name");
          for (const auto& p : top_)
            if (p->name == name) r.Fail("'" + name + "' declared twice");
          int count = 0;
          std::string next = r.Token();
          if (next == "[") {
            count = int(Number(r, r.Token()));
            if (count < 1 || count > kMaxArray) r.Fail("array size out of range");
            r.Expect("]");
            next = r.Token();
          }
          auto p = MakeParam(r, type, name, name, count, 0);
          if (p->kind == Param::Sampler2D || p->kind == Param::SamplerCube) {
            if (int(samplers_.size()) == kMaxSamplers) r.Fail("more than 4 samplers");
            p->unit = int(samplers_.size());
            // The raw pointer stays valid after the move into top_, since only the unique_ptr
            // moves.
            samplers_.push_back(p.get());
          }
          top_.push_back(std::move(p));
          if (next == ";") break;
          // Initial values end up here too: after uniform float x, an equals sign is neither
          // separator.
          if (next != ",") r.Fail("';' expected after uniform '" + name + "'");
        }
      } else if (depth == 0 && t == "attribute") {
        r.Fail("vertex inputs are the device's own (inPosition, inNormal, ...)");
      }
    }
  } catch (ParseError& e) {
    e.line += line - 1;
    throw;
  }
}

// Parses first, turning a ParseError into one message with name and line, then builds the uniform
// table and programs. Order in the text matters: a sampler block must follow the shared block, and
// a technique the shaders it names. After false the effect is incomplete and fit only to be
// released, as Create does.
bool Effect::Load(const std::string& text, std::string& messages) {
  Reader r(text);
  std::map<std::string, Shader> vertex, fragment;
  Shader shared;
  bool haveShared = false;
  try {
    while (!r.AtEnd()) {
      std::string word = r.Token();
      if (word == "shared") {
        if (haveShared) r.Fail("a second 'shared' block");
        haveShared = true;
        shared.text = r.Block(shared.line);
        ParseShared(shared.text, shared.line);
      } else if (word == "vertex" || word == "fragment") {
        auto& list = word == "vertex" ? vertex : fragment;
        std::string name = r.Name("shader name");
        if (list.count(name)) r.Fail(word + " shader '" + name + "' declared twice");
        Shader& s = list[name];
        s.text = r.Block(s.line);
      } else if (word == "sampler") {
        std::string name = r.Name("sampler name");
        Param* target = nullptr;
        for (Param* p : samplers_)
          if (p->name == name) target = p;
        if (!target) r.Fail("'" + name + "' is not a sampler uniform of the shared block");
        r.Expect("{");
        while (true) {
          std::string state = r.Token();
          if (state == "}") break;
          if (state.empty()) r.Fail("unterminated sampler");
          r.Expect("=");
          std::string value = r.Token();
          r.Expect(";");
          // Several blocks for one sampler add up. States are sent in this order, so a repeated
          // one ends with its last value.
          target->samplerStates.push_back(SamplerState(r, state, value));
        }
      } else if (word == "technique") {
        Technique t;
        t.name = r.Name("technique name");
        for (const Technique& other : techniques_)
          if (other.name == t.name) r.Fail("technique '" + t.name + "' declared twice");
        r.Expect("{");
        while (true) {
          std::string next = r.Token();
          if (next == "}") break;
          if (next != "pass") r.Fail(next.empty() ? "unterminated technique '" + t.name + "'" : "'pass' expected before '" + next + "'");
          PassInfo pass;
          next = r.Token();
          // The pass name is optional: pass { and pass P0 { both work.
          if (next != "{") {
            pass.name = next;
            r.Expect("{");
          }
          // Kept so that a missing shader is reported at the pass's opening brace, not its end.
          int passLine = r.Line();
          while (true) {
            std::string state = r.Token();
            if (state == "}") break;
            if (state.empty()) r.Fail("unterminated pass");
            r.Expect("=");
            std::string value = r.Token();
            r.Expect(";");
            if (state == "VertexShader") {
              if (!vertex.count(value)) r.Fail("no vertex shader '" + value + "'");
              pass.vertex = value;
            } else if (state == "FragmentShader") {
              if (!fragment.count(value)) r.Fail("no fragment shader '" + value + "'");
              pass.fragment = value;
            } else {
              pass.renderStates.push_back(RenderState(r, state, value));
            }
          }
          if (pass.vertex.empty() || pass.fragment.empty()) throw ParseError{passLine, "a pass needs a VertexShader and a FragmentShader"};
          t.passes.push_back(std::move(pass));
        }
        if (t.passes.empty()) r.Fail("technique '" + t.name + "' has no pass");
        techniques_.push_back(std::move(t));
      } else {
        r.Fail("'shared', 'vertex', 'fragment', 'sampler' or 'technique' expected, not '" + word + "'");
      }
    }
    if (techniques_.empty()) r.Fail("no technique");
  } catch (const ParseError& e) {
    messages = name_ + "(" + std::to_string(e.line) + "): " + e.text;
    return false;
  }
  // The tree is complete from here on, so pointers to its names and values can be handed out.
  for (auto& p : top_) AddLeaves(*p);
  // One program per pair of shaders, the shared declarations before each.
  std::map<std::pair<std::string, std::string>, BackendProgram*> made;
  auto source = [&](const Shader& s) {
    // "#line n" numbers the next line n + 1 in the GLSL version the device compiles.
    return "#line " + std::to_string(shared.line - 1) + "\n" + shared.text + "\n#line " + std::to_string(s.line - 1) +
           "\n" + s.text;
  };
  for (Technique& t : techniques_)
    for (PassInfo& pass : t.passes) {
      // Passes naming the same two shaders get the same program; a pair that differs in either one
      // is compiled anew.
      auto key = std::make_pair(pass.vertex, pass.fragment);
      if (auto it = made.find(key); it != made.end()) {
        pass.program = it->second;
        continue;
      }
      std::unique_ptr<BackendProgram> program;
      std::string log;
      HRESULT hr = device_->CreateProgram(source(vertex[pass.vertex]), source(fragment[pass.fragment]), program, log);
      if (FAILED(hr) || !program) {
        messages = name_ + ": shaders '" + pass.vertex + "' and '" + pass.fragment + "' do not compile:\n" + log;
        return false;
      }
      pass.program = made[key] = program.get();
      programs_.push_back(std::move(program));
    }
  // Taken only now that techniques_ has stopped growing, since growth could move its elements. The
  // first technique is the default.
  current_ = &techniques_.front();
  return true;
}

// The path itself, else a file of the same name in any case in the same folder.
std::filesystem::path FindFile(const std::filesystem::path& path) {
  // Collects failures instead of throwing when the folder cannot be opened. The loop then has no
  // entries and the path comes back unchanged, leaving the caller's open to fail.
  std::error_code error;
  if (std::filesystem::exists(path, error)) return path;
  std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  std::string want = path.filename().string();
  auto lower = [](std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  want = lower(want);
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (lower(entry.path().filename().string()) == want) return entry.path();
  return path;
}

void SetErrors(ID3DXBuffer** errors, const std::string& text) {
  if (!errors) return;
  *errors = nullptr;
  // One byte more than the text, for the closing zero. If the buffer cannot be made, *errors stays
  // null.
  if (SUCCEEDED(D3DXCreateBuffer(DWORD(text.size() + 1), errors)))
    std::memcpy((*errors)->GetBufferPointer(), text.c_str(), text.size() + 1);
}

HRESULT Create(IDirect3DDevice9* device, const std::string& text, const std::string& name, const D3DXMACRO* defines,
               ID3DXInclude* include, ID3DXEffectPool* pool, ID3DXEffect** effect, ID3DXBuffer** errors) {
  auto* ours = dynamic_cast<Device*>(device);
  // Macros, includes and pools are not supported; passing one fails the call instead of being
  // ignored.
  if (!ours || defines || include || pool) return D3DERR_INVALIDCALL;
  auto* made = new Effect(ours, name);
  std::string messages;
  if (!made->Load(text, messages)) {
    // Drops the only reference, which deletes the effect along with whatever Load had built.
    made->Release();
    SetErrors(errors, messages);
    return D3DXERR_INVALIDDATA;
  }
  *effect = made;
  return D3D_OK;
}

}  // namespace

HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, const char* file, const D3DXMACRO* defines,
                                  ID3DXInclude* include, DWORD flags, ID3DXEffectPool* pool, ID3DXEffect** effect,
                                  ID3DXBuffer** errors) {
  (void)flags;
  if (errors) *errors = nullptr;
  if (!effect || !file || !device) return D3DERR_INVALIDCALL;
  *effect = nullptr;
  std::filesystem::path path = FindFile(file);
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // Streaming an empty file inserts no characters and sets failbit, so it is reported as
  // unreadable as well.
  if (!in || !(text << in.rdbuf())) {
    SetErrors(errors, std::string(file) + ": cannot be read");
    return E_FAIL;
  }
  // Messages from here on carry the name of the file found, which may differ in case from the one
  // asked for.
  return Create(device, text.str(), path.filename().string(), defines, include, pool, effect, errors);
}

HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, UINT length, const D3DXMACRO* defines,
                         ID3DXInclude* include, DWORD flags, ID3DXEffectPool* pool, ID3DXEffect** effect,
                         ID3DXBuffer** errors) {
  (void)flags;
  if (errors) *errors = nullptr;
  // A length of 0 can pass this check; Load then fails because the text has no technique.
  if (!effect || !device || (!data && length)) return D3DERR_INVALIDCALL;
  *effect = nullptr;
  return Create(device, std::string(static_cast<const char*>(data), length), "effect", defines, include, pool, effect,
                errors);
}

}  // namespace korvane::d3dx9
