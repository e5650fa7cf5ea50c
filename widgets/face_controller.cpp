/*
 * Picks a control's look from its current conditions. The condition tests ask the control through
 * its face interfaces, GetState turns their answers into a pattern of the state table and then
 * into a state item, and FindSetting searches that item's lines for an object of the class a typed
 * getter wants. State lines only point at objects held by settings_, so settings are filled before
 * states and deleted after them. The state table must be filled first, since an empty one matches
 * no control.
 */
#include "widgets/face_controller.h"

#include <algorithm>

#include "platform/vcl/filer.h"
#include "widgets/bevel.h"
#include "widgets/captions.h"
#include "widgets/effect_object.h"
#include "widgets/fill_object.h"

namespace korvane::widgets {

TSknFaceController::TSknFaceController(TComponent* AOwner)
    : TSknCustomComponent(AOwner),
      settings_(new TSknCFCSettingObjects(this)),
      states_(new TSknCFCStateObjects(this)) {
  SknRegisterFaceControllerClass();
  states_->SetSettingObjects(settings_);
}

TSknFaceController::~TSknFaceController() {
  destroying_ = true;
  // The state lines hold plain pointers to objects that settings_ deletes, so the states go first.
  delete states_;
  delete settings_;
}

void TSknFaceController::Loaded() {
  TSknCustomComponent::Loaded();
  // The stored lines are only names; they get their objects here, once the settings have been read
  // too, because resolving drops a name it cannot find.
  states_->ResolveAll();
}

void TSknFaceController::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TSknFaceController*>(Source);
  if (!src) {
    TSknCustomComponent::Assign(Source);
    return;
  }
  if (src == this) return;
  // Settings come first because each copied state item looks its names up in this controller's
  // container. The old setting objects are deleted, so pointers taken earlier from the getters no
  // longer hold.
  settings_->Assign(src->settings_);
  states_->SetSettingObjects(settings_);
  states_->Assign(src->states_);
}

void TSknFaceController::DefineProperties(vcl::TFiler* Filer) {
  Filer->DefineBinaryProperty(
      "Settings",
      [this](vcl::TStream& s) {
        // Loading into a separate container means a failure throws before settings_ is touched; on
        // success the objects move over and the temporary is left empty.
        TSknCFCSettingObjects read(nullptr);
        read.LoadFromStream(s);
        settings_->TakeEntries(read);
      },
      [this](vcl::TStream& s) { settings_->SaveToStream(s); }, settings_->Count() > 0);
}

void TSknFaceController::ReadState(vcl::TReader* Reader) {
  // A copy to fall back on: the states collection is rebuilt while it is read.
  TSknFaceController before(nullptr);
  before.Assign(this);
  try {
    TSknCustomComponent::ReadState(Reader);
  } catch (...) {
    Assign(&before);
    throw;
  }
}

// ---- Conditions

namespace {

// A cross-cast: the interfaces are unrelated to TObject, and a control may have some of them and
// not others. A null control gives null, so its conditions all read false.
template <class I> I* As(TObject* Control) { return dynamic_cast<I*>(Control); }

}  // namespace

bool TSknFaceController::IsFocused(TObject* C) {
  auto* f = As<ISknFaceControl>(C);
  return f && f->FaceFocused();
}
bool TSknFaceController::IsMouseOver(TObject* C) {
  auto* f = As<ISknFaceControl>(C);
  return f && f->FaceMouseOver();
}
bool TSknFaceController::IsTransparent(TObject* C) {
  auto* f = As<ISknFaceControl>(C);
  return f && f->FaceTransparent();
}
bool TSknFaceController::IsCtlXP(TObject* C) {
  auto* f = As<ISknFaceControl>(C);
  return f && f->FaceCtlXP();
}
bool TSknFaceController::IsThemeCtlXP(TObject* C) {
  auto* f = As<ISknFaceControl>(C);
  return f && f->FaceThemeCtlXP();
}
bool TSknFaceController::IsCtl3D(TObject* C) {
  auto* f = As<ISknFaceControl>(C);
  return f && f->FaceCtl3D();
}
bool TSknFaceController::IsDisabled(TObject* C) {
  auto* f = As<ISknFaceControl>(C);
  return f && !f->FaceEnabled();
}
TColor TSknFaceController::ControlColor(TObject* C) {
  auto* f = As<ISknFaceControl>(C);
  return f ? f->FaceColor() : SknNoFaceColor;
}
bool TSknFaceController::IsPressed(TObject* C) {
  auto* p = As<ISknFacePressable>(C);
  return p && p->FacePressed();
}
bool TSknFaceController::IsModified(TObject* C) {
  auto* e = As<ISknFaceEditable>(C);
  return e && e->FaceModified();
}
bool TSknFaceController::IsReadOnly(TObject* C) {
  auto* e = As<ISknFaceEditable>(C);
  return e && e->FaceReadOnly();
}
bool TSknFaceController::IsWrongData(TObject* C) {
  auto* e = As<ISknFaceEditable>(C);
  return e && e->FaceWrongData();
}

// ---- Answers

TSknCFCStateObject* TSknFaceController::GetState(TObject* Control) {
  TSknStateEntry entry;
  // The first matching table row decides, so a control both disabled and focused is looked up as
  // Disabled.
  if (!SknMatchState(IsDisabled(Control), IsWrongData(Control), IsFocused(Control),
                     IsReadOnly(Control), IsMouseOver(Control), IsPressed(Control),
                     IsModified(Control), entry))
    return nullptr;
  // There is no second choice: if the row is Focused and no item has that kind, the answer is
  // nullptr even when a Normal item exists.
  for (int i = 0; i < states_->Count(); ++i)
    if (SknSameKind(states_->Items(i)->Kind(), entry.Pattern)) return states_->Items(i);
  return nullptr;
}

TObject* TSknFaceController::FindSetting(TObject* Control, const std::function<bool(TObject*)>& Is) {
  TSknCFCStateObject* state = GetState(Control);
  if (!state) return nullptr;
  vcl::TStringList* lines = state->Settings();
  // Line order decides between two settings of one class. Lines without an object are passed over.
  for (int i = 0; i < lines->Count(); ++i)
    if (TObject* o = lines->Objects(i); o && Is(o)) return o;
  return nullptr;
}

vcl::TFont* TSknFaceController::GetFont(TObject* C) { return Find<vcl::TFont>(C); }
TSkn3DCaption* TSknFaceController::Get3DCaption(TObject* C) { return Find<TSkn3DCaption>(C); }
TSknFillObject* TSknFaceController::GetFillObject(TObject* C) { return Find<TSknFillObject>(C); }
TSknBitmapEffectObject* TSknFaceController::GetBitmapEffect(TObject* C) {
  return Find<TSknBitmapEffectObject>(C);
}
TSknBevel* TSknFaceController::GetBevel(TObject* C) { return Find<TSknBevel>(C); }

bool TSknFaceController::GetTransparent(TObject* C) {
  // A listed setting wins even when its value is false, and it carries both flags, so one added
  // for CtlXP decides transparency as well.
  if (auto* s = Find<TSknCtlSettings>(C)) return s->Transparent();
  return IsTransparent(C);
}

bool TSknFaceController::GetThemeCtlXP(TObject* C) {
  if (auto* s = Find<TSknCtlSettings>(C)) return s->CtlXP();
  return IsThemeCtlXP(C);
}

TColor TSknFaceController::GetColor(TObject* C) {
  if (auto* s = Find<TSknColorObject>(C)) return s->Color();
  return ControlColor(C);
}

void TSknFaceController::RegisterPanel(TObject* Panel) { panels_.push_back(Panel); }

void TSknFaceController::UnregisterPanel(TObject* Panel) {
  if (destroying_) return;
  // Removes one entry only, so a panel registered twice must be unregistered twice; an unknown
  // panel is ignored.
  auto it = std::find(panels_.begin(), panels_.end(), Panel);
  if (it != panels_.end()) panels_.erase(it);
}

int SknSizeHitTest(TObject*, const vcl::TPoint& P, const TRect& R, vcl::Byte Border) {
  // With R (0, 0, 100, 50) and Border 4 the inner rectangle is (4, 4, 96, 46): point (98, 48) is
  // past the right and bottom edges and gives 17, (98, 20) gives 11, and (96, 46) gives 0.
  const TRect inner(R.Left + Border, R.Top + Border, R.Right - Border, R.Bottom - Border);
  const int side = P.X > inner.Right ? 1 : P.X < inner.Left ? 2 : 0;  // right, left, neither
  if (P.Y > inner.Bottom) return side == 1 ? 17 : side == 2 ? 16 : 15;
  if (P.Y < inner.Top) return side == 1 ? 14 : side == 2 ? 13 : 12;
  return side == 1 ? 11 : side == 2 ? 10 : 0;
}

void SknRegisterFaceControllerClass() {
  // The static local makes the registration run once, however often it is called.
  static const bool done = [] {
    SknRegisterFaceSettingClasses();
    vcl::TPropInfo about;
    about.Name = "About";
    about.Kind = vcl::pkString;
    about.GetStr = [](TObject* o) { return static_cast<TSknFaceController*>(o)->About; };
    about.SetStr = [](TObject* o, const std::string& v) { static_cast<TSknFaceController*>(o)->About = v; };
    vcl::TPropInfo states;
    states.Name = "States";
    states.Kind = vcl::pkCollection;
    states.GetObject = [](TObject* o) -> TObject* {
      return static_cast<TSknFaceController*>(o)->States();
    };
    vcl::RegisterComponentClass<TSknFaceController>("TSknFaceController", "TComponent",
                                                   {about, states});
    return true;
  }();
  (void)done;
}

}  // namespace korvane::widgets
