// packstream: writes or reads the widget library's chunked compressed form, so that a stream can
// be checked by hand.
//   packstream pack IN OUT     the chunked form of the whole file IN
//   packstream unpack IN OUT   the decoded bytes of the chunked form at the start of IN
// OUT is replaced only by a complete result; a failed run leaves it as it was.
#include <cstdio>
#include <exception>
#include <string>

#include "platform/vcl/classes.h"
#include "tools/cli/command_line.h"
#include "widgets/sknstreams.h"

using namespace korvane;

namespace {

const char kUsage[] =
    "usage: packstream pack|unpack IN OUT\n"
    "  pack IN OUT     writes the widget library's chunked compressed form of the file IN\n"
    "  unpack IN OUT   writes the bytes decoded from the chunked form at the start of IN\n"
    "OUT is replaced only when the whole result is written; a failed run leaves it as it was.\n"
    "Exit status: 0 done, 1 IN is no chunked form or OUT cannot be written, 2 bad arguments or\n"
    "IN cannot be read.\n";

}  // namespace

int main(int argc, char** argv) {
  cli::CommandLine line("packstream", kUsage);
  if (const int status = line.Parse(argc, argv, 3, 3); status != cli::kRun) return status;
  const std::string& mode = line.Operands()[0];
  const std::string& inName = line.Operands()[1];
  const std::string& outName = line.Operands()[2];
  if (mode != "pack" && mode != "unpack")
    return line.Fail("the first argument must be pack or unpack, not \"" + cli::Printable(mode) + "\"");

  std::string bytes, error;
  if (!cli::ReadInput(inName, bytes, error)) {
    std::fprintf(stderr, "packstream: cannot read %s: %s\n", cli::PrintableName(inName).c_str(),
                 error.c_str());
    return cli::kExitUsage;
  }
  vcl::TMemoryStream in, result;
  try {
    in.WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
    in.SetPosition(0);
    if (mode == "pack")
      widgets::SknWriteCompressed(in, result, in.Size());
    else
      widgets::SknReadCompressed(in, result);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "packstream: error: %s: %s\n", cli::PrintableName(inName).c_str(),
                 cli::Printable(e.what(), 400).c_str());
    return cli::kExitFaults;
  }
  const std::string_view output(reinterpret_cast<const char*>(result.Memory()), std::size_t(result.Size()));
  if (!cli::ReplaceFile(outName, output, error)) {
    std::fprintf(stderr, "packstream: cannot write %s: %s\n", cli::PrintableName(outName).c_str(),
                 error.c_str());
    return cli::kExitFaults;
  }
  return cli::kExitOk;
}
