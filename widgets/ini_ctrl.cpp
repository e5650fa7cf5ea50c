/*
 * Keeps the choices about where settings would be stored, works out the ini file name from them
 * and runs strings through the chosen encoding. ResolveIniName is the hub: it fills in a missing
 * file name and creates the in-memory file, so MemIniFile() stays null until it has run with that
 * target. SetIniFile renames the in-memory object, and SetTarget drops it when another target is
 * chosen.
 */
#include "widgets/ini_ctrl.h"

#include <filesystem>

#include "platform/settings/paths.h"
#include "widgets/sysinfo.h"

namespace korvane::widgets {

namespace {

bool HasExtension(const std::string& name) {
  return !std::filesystem::path(name).extension().empty();
}

// The running program's full path.
std::string ProgramPath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? settings::ProgramDir() + "/program" : exe.string();
}

}  // namespace

TSknIniCtrl::TSknIniCtrl(TComponent* AOwner) : TSknCustomComponent(AOwner) {}

TSknIniCtrl::~TSknIniCtrl() {
  if (memIni_) memIni_->Clear();
}

void TSknIniCtrl::SetAlphaCounter(bool Value) {
  if (Value == alphaCounter_) return;
  alphaCounter_ = Value;
  if (alphaCounter_ && maxEntries_ > 26) maxEntries_ = 26;  // the letters a..z
}

void TSknIniCtrl::SetMaxEntries(std::uint8_t Value) {
  // While the counter is alphabetic, a value above 26 is ignored rather than clamped: asking for
  // 30 leaves 16 at 16.
  if (Value == maxEntries_ || (alphaCounter_ && Value > 26)) return;
  maxEntries_ = Value;
}

void TSknIniCtrl::SetIniFile(const std::string& Value) {
  // "app" becomes "app.INI", while "app.cfg" and an empty name stay as given.
  iniFile_ = HasExtension(Value) || Value.empty() ? Value : Value + ".INI";
  if (effectiveTarget_ == itMemIniFile && memIni_) memIni_->Rename(ResolveIniName(), false);
}

void TSknIniCtrl::SetNetUser(bool Value) {
  if (Value == netUser_) return;
  netUser_ = Value;
  if (netUser_) user_ = LogonUserName();
}

void TSknIniCtrl::SetTarget(TSknIniTarget Value) {
  if (Value == target_) return;
  target_ = Value;
  effectiveTarget_ = target_ == itAuto ? itRegistry : target_;
  if (effectiveTarget_ != itMemIniFile && memIni_) {
    memIni_->Clear();
    memIni_.reset();
  }
}

std::string TSknIniCtrl::LogonUserName() { return SknUserName(); }

std::string TSknIniCtrl::ResolveIniName() {
  // The default is kept in iniFile_, so IniFile() reports it from then on: a program /opt/tool
  // gives /opt/tool.INI.
  if (iniFile_.empty())
    iniFile_ = std::filesystem::path(ProgramPath()).replace_extension(".INI").string();
  std::string name = iniPrefix_ == ppFixed
                         ? iniFile_
                         : SknPathForPrefix(iniPrefix_, true) +
                               std::filesystem::path(iniFile_).filename().string();
  if (effectiveTarget_ == itMemIniFile && !memIni_)
    memIni_ = std::make_unique<settings::TMemIniFile>(name);
  return name;
}

std::string TSknIniCtrl::EncodeString(const std::string& Value) {
  switch (cryptMode_) {
    case icmKey: return SknXorEncode(Value, encKey_);
    // The 6-bit step runs last here, so DecodeString has to undo it first.
    case icmTextKey: return SknEncode6Bit(SknXorEncode(Value, encKey_));
    case icmCustom: break;
  }
  std::string data = Value;
  if (OnEncodeString) OnEncodeString(this, data);
  return data;
}

std::string TSknIniCtrl::DecodeString(const std::string& Value) {
  switch (cryptMode_) {
    case icmKey: return SknXorDecode(Value, encKey_);
    case icmTextKey: return SknXorDecode(SknDecode6Bit(Value), encKey_);
    case icmCustom: break;
  }
  std::string data = Value;
  if (OnDecodeString) OnDecodeString(this, data);
  return data;
}

}  // namespace korvane::widgets
