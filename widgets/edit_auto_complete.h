// TSknEditAutoComplete (unit SknEditAutoComplete): completes what the user types in a linked edit
// from a list of known strings, in place (text mode) and/or in a drop-down list under the edit
// (popup mode), and can add a new text to the list on leaving the edit or on Enter.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/controls.h"
#include "widgets/object.h"

namespace korvane::vcl { class TCustomListBox; }

namespace korvane::widgets {

class TSknBaseEdit;
class TSknStringList;

enum TSknAutoCompleteSource : unsigned { asStringList = 1 };
using TSknAutoCompleteSources = unsigned;  // TSknAutoCompleteSource bits
enum TSknAutoCompleteMode : unsigned { amText = 1, amPopup = 2 };
using TSknAutoCompleteModes = unsigned;  // TSknAutoCompleteMode bits
enum TSknAutoCompleteAddOn : unsigned { aaControlExit = 1, aaControlReturn = 2 };
using TSknAutoCompleteAddOns = unsigned;  // TSknAutoCompleteAddOn bits

// Before a new text is added: the handler may change the text, refuse it (Add false) or send
// it elsewhere (AddTo; only asStringList adds anything here).
using TSknAutoCompleteAddEvent =
    std::function<void(TObject* Sender, TSknBaseEdit* EditControl, std::string& AddText,
                       bool& Add, TSknAutoCompleteSource& AddTo)>;

class TSknEditAutoComplete : public TSknCustomComponent {
 public:
  explicit TSknEditAutoComplete(TComponent* AOwner);
  ~TSknEditAutoComplete() override;

  // ---- called by the edit
  // After every text change: the text becomes the first known string that starts with Typed,
  // its completed tail selected (text mode), and the drop-down follows Typed (popup mode).
  void Complete(TSknBaseEdit* Edit, const std::string& Typed);
  // Adds Text to the strings unless it is there already (or empty).
  void AddUnknown(TSknBaseEdit* Edit, const std::string& Text);

  // ---- properties
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool Value) { caseSensitive_ = Value; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value) { enabled_ = Value; }
  TSknStringList* StringList() const { return stringList_; }
  void SetStringList(TSknStringList* Value);
  // Which item of the container holds the strings; stored only with a container set, and
  // lowered to the last item.
  int StringListIndex() const { return stringListIndex_; }
  void SetStringListIndex(int Value);
  TSknAutoCompleteModes Mode() const { return mode_; }
  void SetMode(TSknAutoCompleteModes Value) { mode_ = Value; }
  TSknAutoCompleteAddOns AddUnknownOn() const { return addUnknownOn_; }
  void SetAddUnknownOn(TSknAutoCompleteAddOns Value) { addUnknownOn_ = Value; }
  TSknAutoCompleteSources Sources() const { return sources_; }
  void SetSources(TSknAutoCompleteSources Value) { sources_ = Value; }
  // The most rows the drop-down shows at once.
  int VisibleRows() const { return visibleRows_; }
  void SetVisibleRows(int Value) { visibleRows_ = Value < 1 ? 1 : Value; }
  TSknAutoCompleteAddEvent OnAdd;

  // ---- state
  const std::string& TypedText() const { return typed_; }
  // The drop-down list while it is open, else null; the edit it hangs under.
  vcl::TCustomListBox* DropDown() const { return listBox_; }
  TSknBaseEdit* HookedEdit() const { return hooked_; }
  // Closes the drop-down and gives the edit its window procedure back.
  void ClosePopup();

 protected:
  void Notification(TComponent* AComponent, vcl::TOperation Operation) override;
  std::string Suggest(TSknBaseEdit* Edit, const std::string& Typed);
  void ShowPopup(TSknBaseEdit* Edit, const std::string& Typed);
  void ShowList(TSknBaseEdit* Edit, const std::vector<std::string>& List);

 private:
  std::string Normalised(const std::string& S) const;
  bool StartsWith(const std::string& Candidate, const std::string& Typed) const;
  // The strings of the chosen item, or null.
  vcl::TStrings* Strings() const;
  void HookProc(vcl::TMessage& Message);
  // The edit's text becomes S with the caret at its end and everything selected.
  void ShowInEdit(TSknBaseEdit* Edit, const std::string& S);
  void Unhook();

  bool caseSensitive_ = true, enabled_ = true;
  std::string typed_;
  TSknStringList* stringList_ = nullptr;
  int visibleRows_ = 8;
  int stringListIndex_ = 0;
  TSknAutoCompleteSources sources_ = asStringList;
  TSknAutoCompleteModes mode_ = 0;
  TSknAutoCompleteAddOns addUnknownOn_ = 0;
  TSknBaseEdit* hooked_ = nullptr;
  vcl::TCustomListBox* listBox_ = nullptr;
  vcl::TWndMethod previousProc_;
  bool hookInstalled_ = false;
};

}  // namespace korvane::widgets
