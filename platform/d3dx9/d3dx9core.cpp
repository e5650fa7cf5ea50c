/*
 * Implements ID3DXBuffer as a counted object around a byte vector: D3DXCreateBuffer hands it out
 * with one reference, and the last Release deletes it.
 */
#include "platform/d3dx9/d3dx9core.h"

#include <atomic>
#include <new>
#include <vector>

namespace korvane::d3dx9 {

namespace {

class Buffer final : public ID3DXBuffer {
 public:
  explicit Buffer(DWORD size) : bytes_(size) {}
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  // Null for a buffer of zero bytes.
  void* GetBufferPointer() override { return bytes_.empty() ? nullptr : bytes_.data(); }
  DWORD GetBufferSize() override { return DWORD(bytes_.size()); }

 private:
  std::atomic<ULONG> refs_{1};
  std::vector<unsigned char> bytes_;
};

}  // namespace

HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer) {
  if (!buffer) return d3d9::D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // Running out of memory becomes a result code, with *buffer left null.
  try {
    *buffer = new Buffer(size);
  } catch (const std::bad_alloc&) {
    return d3d9::E_OUTOFMEMORY;
  }
  return d3d9::D3D_OK;
}

}  // namespace korvane::d3dx9
