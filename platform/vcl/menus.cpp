#include "platform/vcl/menus.h"

#include <QAction>
#include <QMenu>
#include <QPoint>
#include <algorithm>
#include <map>

#include "platform/vcl/dialogs.h"
#include "platform/vcl/internal.h"
#include "platform/vcl/sysutils.h"

namespace korvane::vcl {

namespace {

TMenuHook& MenuHook() {
  static TMenuHook hook;
  return hook;
}

// Fills a Qt menu with the items below `parent`, remembering which action stands for which item.
void BuildQtMenu(QMenu& menu, const TMenuItem* parent, std::map<QAction*, TMenuItem*>& actions) {
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    if (item->IsLine()) {
      menu.addSeparator();
    } else if (item->Count() > 0) {
      QMenu* sub = menu.addMenu(detail::Q(item->Caption()));
      sub->setEnabled(item->Enabled());
      BuildQtMenu(*sub, item, actions);
    } else {
      QAction* action = menu.addAction(detail::Q(item->Caption()));
      action->setEnabled(item->Enabled());
      actions[action] = item;
    }
  }
}

// An item below `root` whose parents are all enabled (a disabled sub-menu cannot be opened).
bool Reachable(const TMenuItem* item, const TMenuItem* root) {
  for (const TMenuItem* p = item ? item->Parent() : nullptr; p; p = p->Parent()) {
    if (p == root) return true;
    if (!p->Enabled()) return false;
  }
  return false;
}

}  // namespace

// ---- TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
  Clear();
  if (parent_) parent_->Remove(this);
}

void TMenuItem::Click() {
  if (enabled_ && OnClick) OnClick(this);
}

TMenuItem* TMenuItem::Items(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError("Menu index out of bounds (" + std::to_string(Index) + ")");
  return items_[std::size_t(Index)];
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
  auto it = std::find(items_.begin(), items_.end(), Item);
  return it == items_.end() ? -1 : int(it - items_.begin());
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (!Item || Item == this) return;
  for (const TMenuItem* p = parent_; p; p = p->parent_)
    if (p == Item) throw EListError("A menu item cannot hold its own parent");
  if (Item->parent_) Item->parent_->Remove(Item);
  Index = std::clamp(Index, 0, Count());
  items_.insert(items_.begin() + Index, Item);
  Item->parent_ = this;
}

void TMenuItem::Remove(TMenuItem* Item) {
  auto it = std::find(items_.begin(), items_.end(), Item);
  if (it == items_.end()) return;
  items_.erase(it);
  Item->parent_ = nullptr;
}

void TMenuItem::Clear() {
  // One at a time from the live list: a freed item leaves it itself.
  while (!items_.empty()) delete items_.back();
}

// ---- TPopupMenu

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), items_(new TMenuItem(this)) {}

TPopupMenu::~TPopupMenu() = default;  // the root item is owned, and frees the sub-items

void TPopupMenu::Popup(int X, int Y) {
  if (showing_) return;
  if (OnPopup) OnPopup(this);
  TMenuItem* picked = nullptr;
  showing_ = true;
  try {
    if (const TMenuHook hook = MenuHook()) {
      picked = hook(this, Point(X, Y));
    } else if (CanShowDialogs()) {
      QMenu menu;
      // The press that closes the menu outside it must not reach the window below as well.
      menu.setAttribute(Qt::WA_NoMouseReplay);
      std::map<QAction*, TMenuItem*> actions;
      BuildQtMenu(menu, items_, actions);
      if (QAction* chosen = menu.exec(QPoint(X, Y))) {
        auto it = actions.find(chosen);
        if (it != actions.end()) picked = it->second;
      }
    }
  } catch (...) {
    showing_ = false;
    throw;
  }
  showing_ = false;
  // Only an item of this menu that can be picked is clicked, whatever a hook answered.
  if (picked && Reachable(picked, items_) && picked->Enabled() && !picked->IsLine() && picked->Count() == 0)
    picked->Click();
}

TMenuHook SetMenuHook(TMenuHook hook) {
  TMenuHook old = std::move(MenuHook());
  MenuHook() = std::move(hook);
  return old;
}

}  // namespace korvane::vcl
