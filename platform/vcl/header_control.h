// A header control: a row of sections side by side, each with a caption and a width, drawn as
// classic raised buttons. A section's left edge is the sum of the widths before it, its right
// edge its left plus its width; lists draw their columns from these edges.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/controls.h"

namespace korvane::vcl {

class THeaderControl;

class THeaderSection {
 public:
  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  int Width() const { return width_; }
  // Not below 0.
  void SetWidth(int width);
  int Left() const;
  int Right() const { return Left() + width_; }
  int Index() const;

 private:
  friend class THeaderSections;
  explicit THeaderSection(THeaderControl* header) : header_(header) {}
  THeaderControl* header_;
  std::string text_;
  int width_ = 50;
};

class THeaderSections {
 public:
  explicit THeaderSections(THeaderControl* header) : header_(header) {}
  // A new section at the end (width 50, no caption).
  THeaderSection* Add();
  int Count() const { return int(items_.size()); }
  // Raises the list index error for an index outside 0 .. Count() - 1.
  THeaderSection* Items(int index) const;
  void Clear();

 private:
  THeaderControl* header_;
  std::vector<std::unique_ptr<THeaderSection>> items_;
};

class THeaderControl : public TCustomControl {
 public:
  explicit THeaderControl(TComponent* AOwner);
  THeaderSections* Sections() { return &sections_; }
  const THeaderSections* Sections() const { return &sections_; }

 protected:
  void Paint() override;

 private:
  friend class THeaderSection;
  friend class THeaderSections;
  THeaderSections sections_{this};
};

}  // namespace korvane::vcl
