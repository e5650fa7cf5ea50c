// The widget library's streams: the chunked compressed form, string lists and bitmaps, raw and
// compressed. The first byte picks the reader; the rest is the stream. Bytes that decode are
// compressed again and decode to the same bytes.
#include <cstdint>
#include <string>

#include "fuzz/offscreen_app.h"
#include "platform/vcl/classes.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/sysutils.h"
#include "widgets/sknstreams.h"

using namespace korvane;
using namespace korvane::widgets;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartQt();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return -1;
  vcl::TMemoryStream in;
  in.Write(data + 1, int64_t(size - 1));
  in.SetPosition(0);
  try {
    switch (data[0] % 5) {
      case 0: {
        vcl::TMemoryStream decoded;
        SknReadCompressed(in, decoded);
        vcl::TMemoryStream packed, again;
        decoded.SetPosition(0);
        SknWriteCompressed(decoded, packed, decoded.Size());
        packed.SetPosition(0);
        SknReadCompressed(packed, again);
        fuzz::Check(again.Size() == decoded.Size() &&
                        std::equal(again.Memory(), again.Memory() + again.Size(), decoded.Memory()),
                    "compressed bytes decode to other bytes");
        break;
      }
      case 1:
      case 2: {
        vcl::TStringList list;
        SknReadStrings(in, list, data[0] % 5 == 1);
        break;
      }
      default: {
        vcl::TBitmap bitmap;
        SknReadBitmap(in, bitmap, data[0] % 5 == 3);
        break;
      }
    }
  } catch (const vcl::Exception&) {
  }
  return 0;
}
