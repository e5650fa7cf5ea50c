// The system clipboard (text).
#pragma once

#include <string>

#include "platform/vcl/classes.h"

namespace korvane::vcl {

class TClipboard : public TObject {
 public:
  std::string AsText() const;
  // False when there is no clipboard to write to (no GUI session).
  bool SetAsText(const std::string& text);
  bool HasText() const;
  void Clear();
};

// The clipboard of the session.
TClipboard* Clipboard();

}  // namespace korvane::vcl
