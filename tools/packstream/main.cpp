// packstream: writes or reads the widget library's chunked compressed form, so that a stream can
// be checked by hand.
//   packstream pack IN OUT     the chunked form of the whole file IN
//   packstream unpack IN OUT   the decoded bytes of the chunked form at the start of IN
// A broken input prints "packstream: error: TEXT", exits 1 and leaves no OUT behind.
#include <cstdio>
#include <exception>
#include <string>

#include "platform/vcl/classes.h"
#include "widgets/sknstreams.h"

using namespace korvane;

int main(int argc, char** argv) {
  if (argc != 4 || (std::string(argv[1]) != "pack" && std::string(argv[1]) != "unpack")) {
    std::fprintf(stderr, "usage: packstream pack|unpack IN OUT\n");
    return 2;
  }
  const bool pack = std::string(argv[1]) == "pack";
  const std::string out = argv[3];
  try {
    vcl::TMemoryStream in, result;
    in.LoadFromFile(argv[2]);
    in.SetPosition(0);
    if (pack)
      widgets::SknWriteCompressed(in, result, in.Size());
    else
      widgets::SknReadCompressed(in, result);
    // Written only once the whole result is known, so a failure leaves nothing behind.
    result.SaveToFile(out);
  } catch (const std::exception& e) {
    std::remove(out.c_str());
    std::fprintf(stderr, "packstream: error: %s\n", e.what());
    return 1;
  }
  return 0;
}
