// An ini file kept in memory: sections of name=value pairs under a file name. Nothing is read
// from or written to the file; the name only says where it would belong.
#pragma once

#include <map>
#include <string>

namespace korvane::settings {

class TMemIniFile {
 public:
  explicit TMemIniFile(const std::string& FileName) : fileName_(FileName) {}
  const std::string& FileName() const { return fileName_; }
  // Takes another name; with Reload the kept values are dropped (there is no file to read them
  // from), without it they stay.
  void Rename(const std::string& FileName, bool Reload);
  void Clear() { sections_.clear(); }
  // Section and value names compare without regard to case.
  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) const;
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  bool SectionExists(const std::string& Section) const;

 private:
  struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  std::string fileName_;
  std::map<std::string, std::map<std::string, std::string, NoCase>, NoCase> sections_;
};

}  // namespace korvane::settings
