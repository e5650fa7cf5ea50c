// Sizes of vertex formats, declaration types and pixel formats.
#include "platform/d3d9/d3d9types.h"

namespace korvane::d3d9 {

UINT FVFVertexSize(DWORD fvf) {
  UINT size = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW: case D3DFVF_XYZW: case D3DFVF_XYZB1: size = 16; break;
    case D3DFVF_XYZB2: size = 20; break;
    case D3DFVF_XYZB3: size = 24; break;
    case D3DFVF_XYZB4: size = 28; break;
    case D3DFVF_XYZB5: size = 32; break;
    default: return 0;
  }
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_PSIZE) size += 4;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  const unsigned sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  for (unsigned n = 0; n < sets && n < 8; ++n) {
    switch ((fvf >> (n * 2 + 16)) & 3) {
      case D3DFVF_TEXTUREFORMAT1: size += 4; break;
      case D3DFVF_TEXTUREFORMAT2: size += 8; break;
      case D3DFVF_TEXTUREFORMAT3: size += 12; break;
      case D3DFVF_TEXTUREFORMAT4: size += 16; break;
    }
  }
  return size;
}

UINT DeclTypeSize(BYTE type) {
  switch (type) {
    case D3DDECLTYPE_FLOAT1: return 4;
    case D3DDECLTYPE_FLOAT2: return 8;
    case D3DDECLTYPE_FLOAT3: return 12;
    case D3DDECLTYPE_FLOAT4: return 16;
    case D3DDECLTYPE_D3DCOLOR: case D3DDECLTYPE_UBYTE4: case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_UBYTE4N: case D3DDECLTYPE_SHORT2N: case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_UDEC3: case D3DDECLTYPE_DEC3N: case D3DDECLTYPE_FLOAT16_2:
      return 4;
    case D3DDECLTYPE_SHORT4: case D3DDECLTYPE_SHORT4N: case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_FLOAT16_4:
      return 8;
    default: return 0;
  }
}

UINT FormatBytesPerPixel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8: case D3DFMT_L8: case D3DFMT_A4L4: case D3DFMT_P8: case D3DFMT_R3G3B2:
      return 1;
    case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2: case D3DFMT_X4R4G4B4: case D3DFMT_A8L8: case D3DFMT_A8P8:
    case D3DFMT_V8U8: case D3DFMT_L6V5U5: case D3DFMT_L16: case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: case D3DFMT_D15S1: case D3DFMT_R16F: case D3DFMT_INDEX16:
    case D3DFMT_UYVY: case D3DFMT_YUY2: case D3DFMT_R8G8_B8G8: case D3DFMT_G8R8_G8B8:
    case D3DFMT_CxV8U8:
      return 2;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_A2B10G10R10: case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8: case D3DFMT_G16R16: case D3DFMT_A2R10G10B10: case D3DFMT_X8L8V8U8:
    case D3DFMT_Q8W8V8U8: case D3DFMT_V16U16: case D3DFMT_A2W10V10U10: case D3DFMT_D32:
    case D3DFMT_D24S8: case D3DFMT_D24X8: case D3DFMT_D24X4S4: case D3DFMT_D32F_LOCKABLE:
    case D3DFMT_D24FS8: case D3DFMT_G16R16F: case D3DFMT_R32F: case D3DFMT_INDEX32:
      return 4;
    case D3DFMT_A16B16G16R16: case D3DFMT_Q16W16V16U16: case D3DFMT_A16B16G16R16F:
    case D3DFMT_G32R32F:
      return 8;
    case D3DFMT_A32B32G32R32F: return 16;
    default: return 0;
  }
}

bool IsDepthFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D16_LOCKABLE: case D3DFMT_D32: case D3DFMT_D15S1: case D3DFMT_D24S8:
    case D3DFMT_D24X8: case D3DFMT_D24X4S4: case D3DFMT_D16: case D3DFMT_D32F_LOCKABLE:
    case D3DFMT_D24FS8:
      return true;
    default: return false;
  }
}

bool IsBlockCompressed(D3DFORMAT format) {
  return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 ||
         format == D3DFMT_DXT4 || format == D3DFMT_DXT5;
}

}  // namespace korvane::d3d9

namespace korvane::d3d9 {

namespace {

void Store(BYTE* pixel, DWORD value, unsigned bytes) {
  for (unsigned i = 0; i < bytes; ++i) pixel[i] = BYTE(value >> (8 * i));
}

DWORD Load(const BYTE* pixel, unsigned bytes) {
  DWORD value = 0;
  for (unsigned i = 0; i < bytes; ++i) value |= DWORD(pixel[i]) << (8 * i);
  return value;
}

// Scales an 8-bit channel to `bits` bits and back.
DWORD Down(DWORD c, unsigned bits) { return c >> (8 - bits); }
DWORD Up(DWORD c, unsigned bits) { return bits >= 8 ? c : (c * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1); }

}  // namespace

bool PackColor(D3DFORMAT format, D3DCOLOR color, BYTE* pixel) {
  const DWORD a = color >> 24, r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
  switch (format) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: Store(pixel, color, 4); return true;
    case D3DFMT_A8B8G8R8: case D3DFMT_X8B8G8R8:
      Store(pixel, (a << 24) | (b << 16) | (g << 8) | r, 4);
      return true;
    case D3DFMT_R8G8B8: Store(pixel, color & 0xFFFFFF, 3); return true;
    case D3DFMT_R5G6B5: Store(pixel, (Down(r, 5) << 11) | (Down(g, 6) << 5) | Down(b, 5), 2); return true;
    case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5:
      Store(pixel, (Down(a, 1) << 15) | (Down(r, 5) << 10) | (Down(g, 5) << 5) | Down(b, 5), 2);
      return true;
    case D3DFMT_A4R4G4B4: case D3DFMT_X4R4G4B4:
      Store(pixel, (Down(a, 4) << 12) | (Down(r, 4) << 8) | (Down(g, 4) << 4) | Down(b, 4), 2);
      return true;
    case D3DFMT_A8: pixel[0] = BYTE(a); return true;
    case D3DFMT_L8: pixel[0] = BYTE((r * 77 + g * 150 + b * 29) >> 8); return true;
    case D3DFMT_A8L8: pixel[0] = BYTE((r * 77 + g * 150 + b * 29) >> 8); pixel[1] = BYTE(a); return true;
    default: return false;
  }
}

D3DCOLOR UnpackColor(D3DFORMAT format, const BYTE* pixel) {
  switch (format) {
    case D3DFMT_A8R8G8B8: return Load(pixel, 4);
    case D3DFMT_X8R8G8B8: return Load(pixel, 4) | 0xFF000000u;
    case D3DFMT_A8B8G8R8: case D3DFMT_X8B8G8R8: {
      const DWORD v = Load(pixel, 4);
      const DWORD a = format == D3DFMT_X8B8G8R8 ? 0xFF : v >> 24;
      return D3DCOLOR_ARGB(a, v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
    }
    case D3DFMT_R8G8B8: return Load(pixel, 3) | 0xFF000000u;
    case D3DFMT_R5G6B5: {
      const DWORD v = Load(pixel, 2);
      return D3DCOLOR_ARGB(0xFF, Up(v >> 11, 5), Up((v >> 5) & 0x3F, 6), Up(v & 0x1F, 5));
    }
    case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: {
      const DWORD v = Load(pixel, 2);
      const DWORD a = format == D3DFMT_X1R5G5B5 || (v & 0x8000) ? 0xFF : 0;
      return D3DCOLOR_ARGB(a, Up((v >> 10) & 0x1F, 5), Up((v >> 5) & 0x1F, 5), Up(v & 0x1F, 5));
    }
    case D3DFMT_A4R4G4B4: case D3DFMT_X4R4G4B4: {
      const DWORD v = Load(pixel, 2);
      const DWORD a = format == D3DFMT_X4R4G4B4 ? 0xFF : Up(v >> 12, 4);
      return D3DCOLOR_ARGB(a, Up((v >> 8) & 0xF, 4), Up((v >> 4) & 0xF, 4), Up(v & 0xF, 4));
    }
    case D3DFMT_A8: return DWORD(pixel[0]) << 24;
    case D3DFMT_L8: return D3DCOLOR_ARGB(0xFF, pixel[0], pixel[0], pixel[0]);
    case D3DFMT_A8L8: return D3DCOLOR_ARGB(pixel[1], pixel[0], pixel[0], pixel[0]);
    default: return 0;
  }
}

}  // namespace korvane::d3d9
