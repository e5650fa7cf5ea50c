// Where and how the library's settings would be stored (ini file, registry or an in-memory ini
// file; per user or shared; optionally encoded). No settings are read or written through it: it
// keeps its choices, resolves the file name on our folders, manages its in-memory file and
// encodes and decodes strings.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/settings/memini.h"
#include "widgets/object.h"
#include "widgets/procs.h"

namespace korvane::widgets {

enum TSknIniTarget { itIniFile, itRegistry, itAuto, itMemIniFile };
enum TSknRegRootKey { rpClassesRoot, rpCurrentUser, rpLocalMachine, rpUsers, rpCurrentConfig,
    rpDynData };
enum TSknIniCryptMode { icmKey, icmTextKey, icmCustom };

using TSknIniCryptEvent = std::function<void(vcl::TObject* Sender, std::string& data)>;

class TSknIniCtrl : public TSknCustomComponent {
 public:
  explicit TSknIniCtrl(TComponent* AOwner);
  ~TSknIniCtrl() override;

  bool AlphaCounter() const { return alphaCounter_; }
  void SetAlphaCounter(bool Value);
  bool Common() const { return common_; }
  void SetCommon(bool Value) { common_ = Value; }
  const std::string& IniFile() const { return iniFile_; }
  void SetIniFile(const std::string& Value);
  TSknPathPrefix IniPrefix() const { return iniPrefix_; }
  void SetIniPrefix(TSknPathPrefix Value) { iniPrefix_ = Value; }
  std::uint8_t MaxEntries() const { return maxEntries_; }
  void SetMaxEntries(std::uint8_t Value);
  bool NetUser() const { return netUser_; }
  void SetNetUser(bool Value);
  const std::string& User() const { return user_; }
  void SetUser(const std::string& Value) { user_ = Value; }
  const std::string& RegPath() const { return regPath_; }
  void SetRegPath(const std::string& Value) { regPath_ = Value; }
  TSknRegRootKey RegRoot() const { return regRoot_; }
  void SetRegRoot(TSknRegRootKey Value) { regRoot_ = Value; }
  TSknIniTarget Target() const { return target_; }
  void SetTarget(TSknIniTarget Value);
  // itAuto resolves to itRegistry.
  TSknIniTarget EffectiveTarget() const { return effectiveTarget_; }
  vcl::Word EncKey() const { return encKey_; }
  void SetEncKey(vcl::Word Value) { encKey_ = Value; }
  bool Encoded() const { return encoded_; }
  void SetEncoded(bool Value) { encoded_ = Value; }
  TSknIniCryptMode CryptMode() const { return cryptMode_; }
  void SetCryptMode(TSknIniCryptMode Value) { cryptMode_ = Value; }
  TSknIniCryptEvent OnEncodeString, OnDecodeString;

  // The in-memory file while the effective target is itMemIniFile (made by ResolveIniName).
  settings::TMemIniFile* MemIniFile() const { return memIni_.get(); }

  virtual std::string LogonUserName();
  // The full file name: IniFile (the program's name with ".INI" when empty) in the prefix's
  // folder, or IniFile unchanged for ppFixed.
  std::string ResolveIniName();
  virtual std::string EncodeString(const std::string& Value);
  // Raises EConvertError for text that icmTextKey cannot decode.
  virtual std::string DecodeString(const std::string& Value);

 private:
  bool alphaCounter_ = false;
  bool common_ = true;
  std::string iniFile_;
  TSknPathPrefix iniPrefix_ = ppWindows;
  std::uint8_t maxEntries_ = 16;
  bool netUser_ = false;
  std::string user_;
  std::string regPath_;
  TSknRegRootKey regRoot_ = rpCurrentUser;
  TSknIniTarget target_ = itAuto;
  TSknIniTarget effectiveTarget_ = itRegistry;
  vcl::Word encKey_ = 40917;
  bool encoded_ = false;
  TSknIniCryptMode cryptMode_ = icmKey;
  std::unique_ptr<settings::TMemIniFile> memIni_;
};

}  // namespace korvane::widgets
