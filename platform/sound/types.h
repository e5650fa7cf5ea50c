// Value types, result codes and the reference-counted base shared by the sound stand-ins.
#pragma once

#include <atomic>
#include <cstdint>

namespace korvane::sound {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using BOOL = int;
using HRESULT = std::int32_t;
using REFERENCE_TIME = std::int64_t;
using MUSIC_TIME = std::int32_t;
using HWND = void*;  // any window handle; the sound layer never looks at it

constexpr BOOL FALSE = 0, TRUE = 1;

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(0x80040110u);
constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = HRESULT(0x800401F0u);

// Identifies a class, an interface or a parameter. Only equality matters here, so an identity is a
// plain number of our own.
struct GUID {
  std::uint32_t id = 0;
  friend constexpr bool operator==(const GUID&, const GUID&) = default;
};
using REFGUID = const GUID&;
using REFIID = const GUID&;
using REFCLSID = const GUID&;
constexpr GUID GUID_NULL{0};

// Reference counting of the COM-like objects: created with one reference, deleted at the last
// Release.
class IUnknown {
 public:
  DWORD AddRef() { return ++refs_; }
  DWORD Release() {
    DWORD left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  IUnknown() = default;
  virtual ~IUnknown() = default;
  IUnknown(const IUnknown&) = delete;
  IUnknown& operator=(const IUnknown&) = delete;

 private:
  std::atomic<DWORD> refs_{1};
};

// DirectX volume in hundredths of a decibel to a linear gain: 10^(v/2000); -10000 and below is
// silence.
float VolumeToGain(LONG volume);

}  // namespace korvane::sound
