// The settings file: read into the store, every key and value walked through the registry calls
// (numbers, flags and floats too), then one value written, which saves the file. Every value read
// before the save reads the same after it.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "fuzz/fuzz_support.h"
#include "platform/settings/registry.h"

using namespace korvane::settings;

namespace {

const std::string kCheckKey = "Korvane fuzz check";

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Every value below `key` (an absolute path), by lower-case path and name.
using Snapshot = std::map<std::pair<std::string, std::string>, std::string>;

void Walk(const std::string& key, int depth, Snapshot& out) {
  TRegistry reg;
  if (!reg.OpenKeyReadOnly(key.empty() ? "\\" : key)) return;
  if (Lower(reg.CurrentPath()) != Lower(kCheckKey)) {
    for (const std::string& name : reg.GetValueNames()) {
      out[{Lower(reg.CurrentPath()), Lower(name)}] = reg.ReadString(name);
      try {
        (void)reg.ReadInteger(name);
      } catch (const ERegistryException&) {
      }
      try {
        (void)reg.ReadBool(name);
      } catch (const ERegistryException&) {
      }
      try {
        (void)reg.ReadFloat(name);
      } catch (const ERegistryException&) {
      }
    }
  }
  if (depth == 16) return;
  for (const std::string& child : reg.GetKeyNames()) Walk(key + "\\" + child, depth + 1, out);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetSettingsFileName(korvane::fuzz::ScratchDir() + "/korvane.ini");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return -1;
  korvane::fuzz::WriteScratchFile("korvane.ini", data, size);
  ResetSettingsCache();
  Snapshot before;
  Walk("", 0, before);

  TRegistry writer;
  if (writer.OpenKey("\\" + kCheckKey, true)) writer.WriteString("Written", "yes");
  ResetSettingsCache();
  Snapshot after;
  Walk("", 0, after);
  if (after != before) {
    std::string lost;
    for (const auto& [key, value] : before) {
      auto it = after.find(key);
      if (it == after.end()) lost += "\n  lost [" + key.first + "] " + key.second;
      else if (it->second != value) lost += "\n  changed [" + key.first + "] " + key.second;
    }
    for (const auto& [key, value] : after)
      if (!before.count(key)) lost += "\n  appeared [" + key.first + "] " + key.second;
    korvane::fuzz::Fail("settings change when the file is saved:" + lost);
  }
  return 0;
}
