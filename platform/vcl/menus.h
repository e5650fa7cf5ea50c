// Popup menus: a tree of items (caption, enabled state, click handler, "-" separator lines)
// shown modally at a screen point. Every popup goes through a replaceable hook first, so tests
// pick an item (or close the menu) without a menu on the screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/classes.h"
#include "platform/vcl/types.h"

namespace korvane::vcl {

// One entry of a menu, and the list of its sub-items. An item belongs to its parent item, which
// frees it; it may also have an owner (a form), and whichever goes first frees it: a freed item
// leaves its parent.
class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& Value) { caption_ = Value; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value) { enabled_ = Value; }
  // The caption "-" makes the item a separator line, which cannot be picked.
  bool IsLine() const { return caption_ == "-"; }

  // Calls OnClick when the item is enabled.
  virtual void Click();
  TNotifyEvent OnClick;

  int Count() const { return int(items_.size()); }
  TMenuItem* Items(int Index) const;  // EListError outside 0..Count-1
  TMenuItem* Parent() const { return parent_; }
  int IndexOf(const TMenuItem* Item) const;
  // Adds Item at the end (Insert: before Index); an item in another list leaves it first.
  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  // Takes Item out of the list without freeing it.
  void Remove(TMenuItem* Item);
  // Frees every sub-item.
  void Clear();

 private:
  std::string caption_;
  bool enabled_ = true;
  TMenuItem* parent_ = nullptr;
  std::vector<TMenuItem*> items_;
};

// A menu shown at a point on request. Popup runs modally: it returns once the menu is closed, and
// the picked item's Click has run by then.
class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;

  // The root item; the menu's entries are its sub-items.
  TMenuItem* Items() const { return items_; }
  // Shows the menu with its top-left corner at the screen point (X, Y): OnPopup first, then the
  // menu hook when one is installed, else a real menu when dialogs can be shown (without one,
  // as on the offscreen platform, the menu closes at once). An item picked that is enabled, no
  // line and has no sub-items is clicked.
  virtual void Popup(int X, int Y);
  TNotifyEvent OnPopup;
  // True while Popup runs.
  bool IsPopupShowing() const { return showing_; }

 private:
  TMenuItem* items_;
  bool showing_ = false;
};

// Answers every popup instead of showing it: the item to pick, or null to close the menu. The
// menu counts as open while the hook runs. Pass null to restore; returns the previous hook.
using TMenuHook = std::function<TMenuItem*(TPopupMenu* Menu, TPoint Screen)>;
TMenuHook SetMenuHook(TMenuHook hook);

}  // namespace korvane::vcl
