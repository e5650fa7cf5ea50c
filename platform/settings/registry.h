// The settings store: registry-like keys and values kept in a readable INI file,
// UserConfigDir()/korvane.ini. A key path ("Software\Korvane\30") is an INI section; value names
// and key paths compare without regard to case. Keys below HKEY_LOCAL_MACHINE read as missing
// and cannot be written (the program only reads machine information from there). A damaged or
// unwritable file never stops the program: unreadable lines are skipped with a message on
// stderr (the damaged file is kept as korvane.ini.bak when it is first rewritten, and is not
// rewritten when that copy cannot be made), values that cannot be saved stay in memory for the
// run. A file that cannot be read at all (or is no plain file, or is implausibly large) gives
// defaults and is never replaced. Numbers are written with '.' whatever the locale; integers
// are 32-bit signed, and a number beyond that range reads as no number. The root key's values
// are kept under "[\]"; keys without values are kept as empty sections. Values and value names
// are written as they stand unless the line would not give them back (line breaks, NUL, blanks at
// the ends, a leading quote; for names also '=', a leading '[', ';' or '#', the empty name):
// then they are written in double quotes with backslash escapes.
//
// Several programs may use the file at once (both builds share it, each with its own section,
// and two programs of one build share theirs). Every save takes turns with theirs through a lock
// file beside it (korvane.ini.lock), reads the file again when another program saved it since,
// makes this process's unsaved changes over its content (values this process did not change
// stay as the other left them) and renames a temporary file of this process
// (korvane.ini.<pid>.tmp) over it, so that a program killed at any moment leaves the old file or
// the new one. A write is a change where it differs from what this process read of the value
// (the default it was given for a missing one) or saved of it last, and every later write or
// erasure of that value is one too until it is saved (so a value changed and set back to what
// was read is saved as such). A value written as read without a change keeps what the file
// holds, also where another program erased it; only a default given for a value missing when
// read is written where the file lacks it (so a first start writes every default). Erasing a
// value that was missing when read is no change either. A change saves at once, unless a
// TSettingsBatch is open: then the changes of the batch are saved together at its end.

#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane::settings {

using HKEY = std::uintptr_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000, HKEY_CURRENT_USER = 0x80000001,
               HKEY_LOCAL_MACHINE = 0x80000002, HKEY_USERS = 0x80000003;

// The INI file behind the store (UserConfigDir()/korvane.ini unless set).
std::string SettingsFileName();
// Points the store at another file (tests, portable use); "" returns to the default.
void SetSettingsFileName(const std::string& fileName);
// Forgets what was read, so that the next access reads the file again.
void ResetSettingsCache();

// While one lives, the store saves nothing; the end of the outermost one saves every change
// made meanwhile in one write of the file (a program's settings at its close). Reads see the
// changes at once. It holds back the saves of every thread of the process.
class TSettingsBatch {
 public:
  TSettingsBatch();
  ~TSettingsBatch();
  TSettingsBatch(const TSettingsBatch&) = delete;
  TSettingsBatch& operator=(const TSettingsBatch&) = delete;
};

class ERegistryException : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Key-and-value access as the registry class offers it: open a key, read and write named values.
class TRegistry {
 public:
  TRegistry();
  virtual ~TRegistry() = default;
  HKEY RootKey() const { return root_; }
  void SetRootKey(HKEY root) { root_ = root; CloseKey(); }
  // Absolute when `key` starts with '\', else below the open key. False for a key that does not
  // exist (and may not be created) and for every key below HKEY_LOCAL_MACHINE.
  bool OpenKey(const std::string& key, bool canCreate);
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();
  bool KeyExists(const std::string& key) const;
  bool DeleteKey(const std::string& key);
  const std::string& CurrentPath() const { return path_; }
  bool ValueExists(const std::string& name) const;
  bool DeleteValue(const std::string& name);
  std::vector<std::string> GetValueNames() const;
  std::vector<std::string> GetKeyNames() const;
  // Missing values and values that are no number raise ERegistryException, as the registry
  // class does; ReadString of a missing value gives "".
  std::string ReadString(const std::string& name) const;
  int ReadInteger(const std::string& name) const;
  bool ReadBool(const std::string& name) const;
  double ReadFloat(const std::string& name) const;
  void WriteString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, int value);
  void WriteBool(const std::string& name, bool value);
  void WriteFloat(const std::string& name, double value);

 protected:
  std::string Resolve(const std::string& key) const;
  // The stored text of a value that must exist (ERegistryException when it does not).
  std::string ExistingValue(const std::string& name) const;
  HKEY root_ = HKEY_CURRENT_USER;
  std::string path_;
  bool open_ = false;
  bool readOnly_ = false;
};

// Sections and values below one key, read with defaults: `TRegIniFile ini("Software\\Korvane");
// ini.ReadInteger("30", "Level", 3)` reads the value "Level" of the key Software\Korvane\30.
class TRegIniFile : public TRegistry {
 public:
  explicit TRegIniFile(const std::string& FileName);
  const std::string& FileName() const { return fileName_; }
  // Values of a missing key, a missing name or a non-number give the default.
  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) const;
  int ReadInteger(const std::string& Section, const std::string& Ident, int Default) const;
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;
  double ReadFloat(const std::string& Section, const std::string& Ident, double Default) const;
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  void WriteInteger(const std::string& Section, const std::string& Ident, int Value);
  void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
  void WriteFloat(const std::string& Section, const std::string& Ident, double Value);
  bool ValueExists(const std::string& Section, const std::string& Ident) const;
  bool SectionExists(const std::string& Section) const;
  std::vector<std::string> ReadSection(const std::string& Section) const;
  void DeleteKey(const std::string& Section, const std::string& Ident);
  void EraseSection(const std::string& Section);

 private:
  std::string SectionPath(const std::string& Section) const;
  // The stored text, nothing for a missing value; `fallback` is the caller's default as written.
  std::optional<std::string> ReadText(const std::string& Section, const std::string& Ident,
                                      const std::string& fallback) const;
  std::string fileName_;
};

}  // namespace korvane::settings
