// The start-up check the main window runs before anything else.
#include <cstdlib>
#include <ctime>

#include "d3d8/engine.h"
#include "engine/runtime_version.h"
#include "platform/settings/paths.h"
#include "platform/settings/registry.h"
#include "platform/vcl/dialogs.h"

namespace korvane::d3d8 {

int CheckRuntimeVersion(const std::string& Value) {
  const int version = engine::RuntimeVersionFromString(Value);
  if (version >= 1 && version <= 7)
    vcl::ShowMessage("DirectX ist auf Ihrem Rechner nicht oder nur in einer älteren Version (" +
                     std::to_string(version) +
                     ") vorhanden. Das Spiel benötigt DirectX ab Version 8.1. Die aktuelleste "
                     "Version von DirectX können Sie kostenlos bei "
                     "https://www.microsoft.com/download downloaden");
  return version;
}

bool CheckStartup() {
  for (uint8_t& key : KeyStates) key = 0;
  MouseState = TMouseState{};
  // The local machine's keys read as missing here, so the value is empty and nothing is shown.
  std::string value;
  settings::TRegistry registry;
  registry.SetRootKey(settings::HKEY_LOCAL_MACHINE);
  if (registry.OpenKeyReadOnly("\\SOFTWARE\\Microsoft\\DirectX") && registry.ValueExists("Version"))
    value = registry.ReadString("Version");
  CheckRuntimeVersion(value);
  std::string dir = settings::ProgramDir();
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  if (dir != settings::ProgramDir()) settings::SetProgramDir(dir);
  std::srand(unsigned(std::time(nullptr)));
  return true;
}

}  // namespace korvane::d3d8
