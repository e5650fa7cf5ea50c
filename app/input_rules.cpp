/*
 * Decides what keyboard and pointer input may do in the main window. KeyScopeNow asks about the
 * help window, then message boxes and modal forms, then the focused control, and the first that
 * applies gives the scope. KeyActs then tells whether a key may run in that scope. WrapPointer
 * stands apart and works from its arguments alone.
 */
#include "app/input_rules.h"

#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "widgets/base_edit.h"

namespace korvane::app {

bool TextEditFocused() {
  vcl::TWinControl* focused = vcl::Screen ? vcl::Screen->ActiveControl() : nullptr;
  if (!focused || !focused->Showing()) return false;
  if (dynamic_cast<vcl::TEdit*>(focused) || dynamic_cast<vcl::TMemo*>(focused) ||
      dynamic_cast<widgets::TSknBaseEdit*>(focused))
    return true;
  // A combo box with a text field of its own takes typing; a drop-down list does not.
  auto* combo = dynamic_cast<vcl::TCustomComboBox*>(focused);
  return combo && (combo->Style() == vcl::csDropDown || combo->Style() == vcl::csSimple);
}

TKeyScope KeyScopeNow(const vcl::TCustomForm* help) {
  if (help && help->Visible()) return TKeyScope::Help;
  if (!vcl::OpenMessageBoxes().empty()) return TKeyScope::Modal;
  // Screen is tested in the loop's condition, so without a screen no form is looked at.
  for (int i = 0; vcl::Screen && i < vcl::Screen->FormCount(); ++i) {
    const vcl::TCustomForm* form = vcl::Screen->Forms(i);
    if (form && form != help && form->Modal() && form->Visible()) return TKeyScope::Modal;
  }
  return TextEditFocused() ? TKeyScope::TextEdit : TKeyScope::All;
}

bool KeyActs(TKeyScope scope, vcl::Word key) {
  switch (scope) {
    case TKeyScope::All: return true;
    case TKeyScope::TextEdit:
      return key == vcl::VK_SHIFT || key == vcl::VK_ESCAPE || (key >= vcl::VK_F1 && key <= vcl::VK_F12);
    case TKeyScope::Help: return key == vcl::VK_SHIFT || key == vcl::VK_ESCAPE;
    case TKeyScope::Modal: return key == vcl::VK_SHIFT;
  }
  return false;
}

bool WrapPointer(vcl::TPoint p, int width, int height, vcl::TPoint& q) {
  q = p;
  bool wrapped = false;
  // The landing points lie outside the wrapping zones, so a jump does not set off another. With a
  // width of 800, X 5 goes to 797 and X 798 goes to 10; with a height of 600, Y 1 goes to 590 and
  // Y 595 goes to 3.
  if (p.X < 10) {
    q = {width - 3, p.Y};
    wrapped = true;
  } else if (p.X >= width - 2) {
    q = {10, p.Y};
    wrapped = true;
  }
  if (p.Y < 2) {
    q = {p.X, height - 10};
    wrapped = true;
  } else if (p.Y > height - 10) {
    q = {p.X, 3};
    wrapped = true;
  }
  return wrapped;
}

}  // namespace korvane::app
