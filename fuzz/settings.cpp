// The settings file: read into the store, every key and value walked through the registry calls
// (numbers, flags and floats too), then one value written, which saves the file. Every value read
// before the save reads the same after it. Then the older program's options are read from it:
// each within its bounds, and what is written reads back as written.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>

#include "chess/search.h"
#include "d3d8/design_tables.h"
#include "d3d8_app/older_settings.h"
#include "fuzz/fuzz_support.h"
#include "platform/settings/registry.h"

using namespace korvane::settings;

namespace {

// The harness writes this key itself, so Walk leaves its values out of both snapshots; otherwise
// the harness's own write would count as a change.
const std::string kCheckKey = "Korvane fuzz check";

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Every value below `key` (an absolute path), by lower-case path and name.
using Snapshot = std::map<std::pair<std::string, std::string>, std::string>;

// Adds the values of `key` and then, by recursion, those of its subkeys to `out`; an empty key
// stands for the root. Names that differ only in case share one entry, and the one read last wins.
void Walk(const std::string& key, int depth, Snapshot& out) {
  TRegistry reg;
  if (!reg.OpenKeyReadOnly(key.empty() ? "\\" : key)) return;
  if (Lower(reg.CurrentPath()) != Lower(kCheckKey)) {
    for (const std::string& name : reg.GetValueNames()) {
      out[{Lower(reg.CurrentPath()), Lower(name)}] = reg.ReadString(name);
      // The converted values are thrown away: text that is no number may raise ERegistryException,
      // while any other exception escapes and ends the run.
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
  // The root is depth 0, so values are read down to 16 levels below it and deeper keys are left
  // out of both snapshots alike.
  if (depth == 16) return;
  for (const std::string& child : reg.GetKeyNames()) Walk(key + "\\" + child, depth + 1, out);
}

std::string FileText() {
  std::ifstream in(korvane::fuzz::ScratchDir() + "/korvane.ini", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void CheckOlderSettings() {
  using namespace korvane::d3d8;
  using korvane::fuzz::Check;
  // Both bounds are inclusive.
  auto within = [](int v, int low, int high, const char* name) {
    Check(v >= low && v <= high, std::string("the older program's ") + name + " is " + std::to_string(v));
  };
  ResetSettingsCache();
  const TOlderSettings v = ReadOlderSettings(BackgroundCount);
  within(v.OpponentItem, 1, 4, "Opponent");
  within(v.Level, 1, korvane::chess::DeepestLevel, "Level");
  within(v.Scale, 10, 1000, "Scale");
  within(v.Zughoehe, 0, 10, "Zughoehe");
  within(v.VMusic, 0, 50, "VMusic");
  within(v.VSound, 0, 50, "VSound");
  within(v.AnimSpeed, 1, 11, "AnimSpeed");
  within(v.Helligkeit, 0, 200, "Helligkeit");
  // The upper bound is the item count itself, so TexTisch has one value more than the table has
  // items, while TexBrett below stops at the last index.
  within(v.TexTisch, 0, int(TableSkinItems.size()), "TexTisch");
  within(v.TexBrett, 0, int(BoardSkinItems.size()) - 1, "TexBrett");
  within(v.SetFig, 0, PieceSetItemCount - 1, "SetFig");
  within(v.TexFig, 0, PieceMaterialCount - 1, "TexFig");
  within(v.Background, 0, BackgroundCount - 1, "Background");
  // The first write may change the text the input had, so only the texts of the first and the
  // second write are compared. The cache is reset in between so that the second read comes from
  // the file.
  WriteOlderSettings(v);
  const std::string written = FileText();
  ResetSettingsCache();
  WriteOlderSettings(ReadOlderSettings(BackgroundCount));
  Check(FileText() == written, "the older program's options change when written and read again");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetSettingsFileName(korvane::fuzz::ScratchDir() + "/korvane.ini");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The -1 tells libFuzzer to keep the input out of the corpus.
  if (size > 8192) return -1;
  korvane::fuzz::WriteScratchFile("korvane.ini", data, size);
  ResetSettingsCache();
  Snapshot before;
  Walk("", 0, before);

  TRegistry writer;
  // The write saves the whole file, and the reset after it makes the second walk read what was
  // saved, not what the cache still holds.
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
    // The loop above finds lost and changed values; one that exists only after the save shows up
    // only in this direction.
    for (const auto& [key, value] : after)
      if (!before.count(key)) lost += "\n  appeared [" + key.first + "] " + key.second;
    korvane::fuzz::Fail("settings change when the file is saved:" + lost);
  }
  CheckOlderSettings();
  return 0;
}
