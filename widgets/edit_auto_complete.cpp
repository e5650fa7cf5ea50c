/*
 * Completes typed text from a list of strings and can add new texts to that list. Complete passes
 * the text to Suggest, which records it in typed_, looks for a match in text mode and updates the
 * drop-down in popup mode; Complete then writes any longer text back with its tail selected. While
 * the drop-down is open, ShowList has replaced the edit's window procedure with HookProc, which
 * turns arrow keys, Enter, Escape and loss of focus into changes of the edit. hooked_,
 * previousProc_ and hookInstalled_ belong together, and ClosePopup must run before another edit is
 * hooked.
 */
#include "widgets/edit_auto_complete.h"

#include <algorithm>

#include "platform/vcl/filer.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/sysutils.h"
#include "platform/vcl/tool_window.h"
#include "widgets/base_edit.h"
#include "widgets/lists.h"

namespace korvane::widgets {

namespace {

// Characters of UTF-8 text (the edit counts positions in characters).
int CharCount(const std::string& s) {
  // Skips UTF-8 continuation bytes, whose top bits are 10, so "aé" has three bytes but counts as
  // 2.
  int n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

void RegisterAutoCompleteClass() {
  // A static local is initialised once, so constructing further components does not register the
  // class again.
  static const bool done = [] {
    using A = TSknEditAutoComplete;
    // Wraps typed accessors as the TObject and long long functions the registry takes. The
    // static_cast relies on being used only with the class registered below.
    auto ordinal = [](const char* name, vcl::TPropKind kind, long long def,
                      std::function<long long(A*)> get, std::function<void(A*, long long)> set,
                      std::vector<std::string> names = {}) {
      vcl::TPropInfo p;
      p.Name = name;
      p.Kind = kind;
      p.Names = std::move(names);
      // The defaults passed below must equal the initial values of the fields: a value equal to
      // its default can be left out of a stored form, and then the field's initial value applies.
      p.HasDefault = true;
      p.Default = def;
      p.GetOrd = [get](vcl::TObject* o) { return get(static_cast<A*>(o)); };
      p.SetOrd = [set](vcl::TObject* o, long long v) { set(static_cast<A*>(o), v); };
      return p;
    };
    // For the two sets, the order of the names follows the bits, amText being bit 0, and the mask
    // with 3 keeps just those two bits.
    vcl::RegisterComponentClass<A>(
        "TSknEditAutoComplete", "",
        {ordinal("StringListIndex", vcl::pkInteger, 0,
                 [](A* a) -> long long { return a->StringListIndex(); },
                 [](A* a, long long v) { a->SetStringListIndex(int(v)); }),
         ordinal("Mode", vcl::pkSet, 0, [](A* a) -> long long { return a->Mode(); },
                 [](A* a, long long v) { a->SetMode(TSknAutoCompleteModes(v & 3)); },
                 {"amText", "amPopup"}),
         ordinal("AddUnknownOn", vcl::pkSet, 0,
                 [](A* a) -> long long { return a->AddUnknownOn(); },
                 [](A* a, long long v) { a->SetAddUnknownOn(TSknAutoCompleteAddOns(v & 3)); },
                 {"aaControlExit", "aaControlReturn"}),
         ordinal("CaseSensitive", vcl::pkBoolean, 1,
                 [](A* a) -> long long { return a->CaseSensitive(); },
                 [](A* a, long long v) { a->SetCaseSensitive(v != 0); }),
         ordinal("Enabled", vcl::pkBoolean, 1, [](A* a) -> long long { return a->Enabled(); },
                 [](A* a, long long v) { a->SetEnabled(v != 0); })});
    return true;
  }();
  (void)done;
}

}  // namespace

TSknEditAutoComplete::TSknEditAutoComplete(TComponent* AOwner) : TSknCustomComponent(AOwner) {
  RegisterAutoCompleteClass();
}

TSknEditAutoComplete::~TSknEditAutoComplete() { ClosePopup(); }

void TSknEditAutoComplete::SetStringList(TSknStringList* Value) {
  if (stringList_ == Value) return;
  // The old list must no longer report its end here, and the new one must, so that Notification
  // can clear the pointer.
  if (stringList_) RemoveFreeNotification(stringList_);
  stringList_ = Value;
  if (stringList_) FreeNotification(stringList_);
}

void TSknEditAutoComplete::SetStringListIndex(int Value) {
  if (!stringList_) return;
  const int count = stringList_->Count();
  // In a container of three items, 7 becomes 2. An empty container gives -1, which the next line
  // raises to 0.
  if (Value >= count) Value = count - 1;
  stringListIndex_ = std::max(Value, 0);
}

void TSknEditAutoComplete::Notification(TComponent* AComponent, vcl::TOperation Operation) {
  TSknCustomComponent::Notification(AComponent, Operation);
  if (Operation != vcl::opRemove) return;
  if (AComponent == stringList_) stringList_ = nullptr;
  if (hooked_ && AComponent == static_cast<TComponent*>(hooked_)) {
    // The edit is going: its window procedure goes with it, so nothing is given back.
    hooked_ = nullptr;
    hookInstalled_ = false;
    previousProc_ = nullptr;
    // The hook fields are already cleared, so this only deletes the list box and does not touch
    // the dying edit.
    ClosePopup();
  }
  if (listBox_ && AComponent == listBox_) listBox_ = nullptr;
}

vcl::TStrings* TSknEditAutoComplete::Strings() const {
  // The index is checked on each use as well, because the container can shrink after it was set.
  if (!stringList_ || stringListIndex_ < 0 || stringListIndex_ >= stringList_->Count())
    return nullptr;
  return stringList_->Items(stringListIndex_)->Items();
}

std::string TSknEditAutoComplete::Normalised(const std::string& S) const {
  return caseSensitive_ ? S : vcl::AnsiUpperCase(S);
}

bool TSknEditAutoComplete::StartsWith(const std::string& Candidate,
                                      const std::string& Typed) const {
  const std::string c = Normalised(Candidate), t = Normalised(Typed);
  // Compares just the first t.size() bytes. A candidate shorter than the typed text fails, and an
  // empty typed text matches any candidate.
  return c.compare(0, t.size(), t) == 0;
}

void TSknEditAutoComplete::Complete(TSknBaseEdit* Edit, const std::string& Typed) {
  if (!enabled_ || !Edit) return;
  const std::string s = Suggest(Edit, Typed);
  // Nothing was found, or the text is complete already. With case ignored, a fully typed "BERLIN"
  // therefore keeps its capitals although the list has "Berlin".
  if (Normalised(s) == Normalised(Typed)) return;
  const int typedLength = CharCount(Typed);
  // The text goes first because setting it resets caret and selection. For "Ber" completed to
  // "Berlin" the typed length is 3, so caret and selection start at 4 and the selection covers the
  // 3 characters "lin".
  Edit->SetText(s);
  Edit->SetCaretPos(typedLength + 1);
  Edit->SetSelStart(typedLength + 1);
  Edit->SetSelLength(CharCount(s) - typedLength);
}

std::string TSknEditAutoComplete::Suggest(TSknBaseEdit* Edit, const std::string& Typed) {
  std::string result = Typed;
  typed_ = Typed;
  if (mode_ & amText) {
    if (vcl::TStrings* strings = Strings()) {
      // The first match in the list's own order wins, so that order sets the priority.
      for (int i = 0; i < strings->Count(); ++i) {
        const std::string candidate = strings->Get(i);
        if (StartsWith(candidate, Typed)) {
          result = candidate;
          break;
        }
      }
    }
  }
  if (mode_ & amPopup) {
    // Uses the typed text, not the completed one, so the drop-down still offers the other strings
    // with the same beginning.
    if (!typed_.empty()) ShowPopup(Edit, typed_);
    else ClosePopup();
  }
  return result;
}

void TSknEditAutoComplete::ShowPopup(TSknBaseEdit* Edit, const std::string& Typed) {
  vcl::TStringList sorted;
  if ((sources_ & asStringList) && Strings()) {
    // Sorts a copy: Suggest depends on the order of the original.
    sorted.Assign(*Strings());
    sorted.Sort();
  }
  // The run of strings that start with the typed text; what stands before and after it goes.
  std::vector<std::string> list;
  int i = 0;
  while (i < sorted.Count() && !StartsWith(sorted.Get(i), Typed)) ++i;
  for (; i < sorted.Count() && StartsWith(sorted.Get(i), Typed); ++i) list.push_back(sorted.Get(i));
  ShowList(Edit, list);
}

void TSknEditAutoComplete::ShowList(TSknBaseEdit* Edit, const std::vector<std::string>& List) {
  if (List.empty() || !Edit) return;
  // One entry equal to the present text offers no choice. The edit still holds the typed text
  // here, since Complete sets the new one only after Suggest returns.
  if (List.size() == 1 && Normalised(List[0]) == Normalised(Edit->Text())) {
    ClosePopup();
    return;
  }
  // The former edit must get its procedure back before hooked_ and previousProc_ are overwritten.
  if (hooked_ && hooked_ != Edit) ClosePopup();
  if (!listBox_) {
    listBox_ = new vcl::TListBox(this);
    listBox_->SetVisible(false);
    FreeNotification(listBox_);
  }
  hooked_ = Edit;
  // Hooking the same edit twice would save HookProc as its own predecessor, and the first message
  // would then recurse without end.
  if (!hookInstalled_) {
    FreeNotification(Edit);
    previousProc_ = Edit->WindowProc;
    Edit->WindowProc = [this](vcl::TMessage& m) { HookProc(m); };
    hookInstalled_ = true;
  }

  vcl::TStrings* items = listBox_->Items();
  items->BeginUpdate();
  items->Clear();
  for (const std::string& s : List) items->Add(s);
  items->EndUpdate();

  // A one-pixel bitmap supplies a canvas for measuring in the list's font.
  vcl::TBitmap measure(1, 1);
  measure.Canvas()->Font()->Assign(*listBox_->Font());
  const int rows = std::min(int(List.size()), visibleRows_);
  // Twelve matches with 8 visible rows and a text height of 13 give 13 * 8 + 5 = 109.
  const int height = measure.Canvas()->TextHeight(List[0]) * rows + 5;
  // The drop-down is placed in screen coordinates, so the edit's lower left corner is converted.
  const vcl::TPoint at = Edit->ClientToScreen(vcl::Point(0, Edit->Height()));
  vcl::ShowToolWindow(listBox_, vcl::Bounds(at.X, at.Y, Edit->Width(), height));
}

void TSknEditAutoComplete::Unhook() {
  // The free notification with the edit stays: the edit links to this component as well.
  if (hooked_ && hookInstalled_) hooked_->WindowProc = previousProc_;
  hooked_ = nullptr;
  hookInstalled_ = false;
  previousProc_ = nullptr;
}

void TSknEditAutoComplete::ClosePopup() {
  // Does nothing when no drop-down is open, so callers need not check first.
  if (!listBox_) return;
  Unhook();
  vcl::TCustomListBox* list = listBox_;
  // Cleared before the delete, so anything that runs during destruction already finds the
  // drop-down closed.
  listBox_ = nullptr;
  RemoveFreeNotification(list);
  delete list;
}

void TSknEditAutoComplete::ShowInEdit(TSknBaseEdit* Edit, const std::string& S) {
  Edit->SetText(S);
  // Asks the edit for the length instead of counting S, as the edit may have cut the text to its
  // MaxLength.
  const int length = Edit->TextLength();
  Edit->SetCaretPos(length + 1);
  Edit->SetSelStart(1);
  Edit->SetSelLength(length);
}

void TSknEditAutoComplete::HookProc(vcl::TMessage& Message) {
  // Copies first: closing the drop-down below replaces the edit's procedure, this one included.
  TSknBaseEdit* edit = hooked_;
  vcl::TWndMethod previous = previousProc_;
  // The edit handles the message first. That may close the drop-down or move it to another edit,
  // so the next line checks the state again.
  if (previous) previous(Message);
  if (!edit || hooked_ != edit || !listBox_) return;
  switch (Message.Msg) {
    case vcl::WM_KILLFOCUS:
    case vcl::WM_CANCELMODE:
      // Losing focus drops the proposal: the edit returns to the text last given to Suggest.
      ShowInEdit(edit, typed_);
      ClosePopup();
      break;
    case vcl::WM_KEYUP: {
      const int count = listBox_->Count();
      // Is -1 while no row is chosen. Up or Down then both lead to row 0, and at either end of the
      // list the index stays put.
      int index = listBox_->ItemIndex();
      if (Message.WParam == vcl::VK_UP) index = std::max(index - 1, 0);
      else if (Message.WParam == vcl::VK_DOWN) index = std::min(index + 1, count - 1);
      else break;
      if (count == 0) break;
      listBox_->SetItemIndex(index);
      ShowInEdit(edit, listBox_->Items()->Get(index));
      break;
    }
    case vcl::WM_CHAR:
      // Enter and Escape have the same number as a character and as a virtual key, so the key
      // constants fit WM_CHAR too. With no row chosen, Enter leaves the text alone and just closes
      // the list.
      if (Message.WParam == vcl::VK_RETURN) {
        const int index = listBox_->ItemIndex();
        if (index >= 0) ShowInEdit(edit, listBox_->Items()->Get(index));
        ClosePopup();
      } else if (Message.WParam == vcl::VK_ESCAPE) {
        ShowInEdit(edit, typed_);
        ClosePopup();
      }
      break;
    default: break;
  }
}

void TSknEditAutoComplete::AddUnknown(TSknBaseEdit* Edit, const std::string& Text) {
  if (!enabled_) return;
  // An empty edit has nothing to remember.
  if (Text.empty()) return;
  // Equality follows CaseSensitive: with case ignored, "berlin" in the list keeps "Berlin" from
  // being added.
  if (vcl::TStrings* strings = Strings())
    for (int i = 0; i < strings->Count(); ++i)
      if (Normalised(strings->Get(i)) == Normalised(Text)) return;
  std::string addText = Text;
  bool add = true;
  TSknAutoCompleteSource addTo = asStringList;
  // The handler is called even when no list is available, so it can store the text elsewhere.
  if (OnAdd) OnAdd(this, Edit, addText, add, addTo);
  if (!add || addTo != asStringList) return;
  // Looked up again, because the handler may have changed the container or its index.
  if (vcl::TStrings* strings = Strings()) strings->Add(addText);
}

}  // namespace korvane::widgets
