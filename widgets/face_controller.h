// The face controller (unit SknFaceController): restyles many controls by their state. A control
// reports its conditions through the three face interfaces; the controller finds the state item
// of the matching kind and answers with the settings listed for it, else the control's own look.
#pragma once

#include <vector>

#include "platform/vcl/graphics.h"
#include "widgets/face_settings.h"
#include "widgets/graph.h"
#include "widgets/object.h"

namespace korvane::widgets {

class TSkn3DCaption;
class TSknBevel;
class TSknBitmapEffectObject;
class TSknFillObject;

// What a windowed control of the library reports to its face controller.
class ISknFaceControl {
 public:
  virtual ~ISknFaceControl() = default;
  virtual bool FaceFocused() = 0;
  virtual bool FaceMouseOver() = 0;
  virtual bool FaceTransparent() = 0;
  virtual bool FaceCtlXP() = 0;
  virtual bool FaceThemeCtlXP() = 0;
  virtual bool FaceCtl3D() = 0;
  virtual bool FaceEnabled() = 0;
  virtual TColor FaceColor() = 0;
};
// Controls with a pressed state.
class ISknFacePressable {
 public:
  virtual ~ISknFacePressable() = default;
  virtual bool FacePressed() = 0;
};
// Edit-like controls.
class ISknFaceEditable {
 public:
  virtual ~ISknFaceEditable() = default;
  virtual bool FaceModified() = 0;
  virtual bool FaceReadOnly() = 0;
  virtual bool FaceWrongData() = 0;
};

constexpr const char* IID_ISknFaceControl = "{32BE634B-1A6E-4975-9975-241836293C61}";
constexpr const char* IID_ISknFacePressable = "{DAF1F323-1814-4CF5-97C9-5B82B945D7E6}";
constexpr const char* IID_ISknFaceEditable = "{4CF92C4B-8694-477D-8E1E-2F6A2EAAE960}";

// The colour a control without ISknFaceControl answers.
constexpr TColor SknNoFaceColor = TColor(0xFF000001);

class TSknFaceController : public TSknCustomComponent {
 public:
  explicit TSknFaceController(TComponent* AOwner);
  ~TSknFaceController() override;

  TSknCFCSettingObjects* SettingObjects() const { return settings_; }
  TSknCFCStateObjects* States() const { return states_; }
  void SetStates(TSknCFCStateObjects* Value) { states_->Assign(Value); }

  void Assign(TPersistent* Source) override;
  // The binary "Settings": the setting container streamed as a component.
  void DefineProperties(vcl::TFiler* Filer) override;
  // A stored form that does not read leaves the controller as it was.
  void ReadState(vcl::TReader* Reader) override;

  // Conditions of a control; false (colour SknNoFaceColor) without the interface.
  bool IsFocused(TObject* Control);
  bool IsMouseOver(TObject* Control);
  bool IsTransparent(TObject* Control);
  bool IsCtlXP(TObject* Control);
  bool IsThemeCtlXP(TObject* Control);
  bool IsCtl3D(TObject* Control);
  // True only for a control with ISknFaceControl whose FaceEnabled is false.
  bool IsDisabled(TObject* Control);
  TColor ControlColor(TObject* Control);
  bool IsPressed(TObject* Control);
  bool IsModified(TObject* Control);
  bool IsReadOnly(TObject* Control);
  bool IsWrongData(TObject* Control);

  // The first state item whose kind is the control's matched state; nullptr when none.
  TSknCFCStateObject* GetState(TObject* Control);
  // The first setting of the state that passes Is (an instance of the class or a descendant).
  TObject* FindSetting(TObject* Control, const std::function<bool(TObject*)>& Is);
  template <class T> T* Find(TObject* Control) {
    return static_cast<T*>(
        FindSetting(Control, [](TObject* o) { return dynamic_cast<T*>(o) != nullptr; }));
  }
  vcl::TFont* GetFont(TObject* Control);
  TSkn3DCaption* Get3DCaption(TObject* Control);
  TSknFillObject* GetFillObject(TObject* Control);
  TSknBitmapEffectObject* GetBitmapEffect(TObject* Control);
  TSknBevel* GetBevel(TObject* Control);
  bool GetTransparent(TObject* Control);
  bool GetThemeCtlXP(TObject* Control);
  bool GetCtlXP(TObject* Control) { return IsCtlXP(Control); }
  bool GetCtl3D(TObject* Control) { return IsCtl3D(Control); }
  TColor GetColor(TObject* Control);

  // The bevel panels that follow this controller (not owned).
  void RegisterPanel(TObject* Panel);
  void UnregisterPanel(TObject* Panel);
  int PanelCount() const { return int(panels_.size()); }

 protected:
  void Loaded() override;

 private:
  TSknCFCSettingObjects* settings_;
  TSknCFCStateObjects* states_;
  std::vector<TObject*> panels_;
  bool destroying_ = false;
};

// The sizing-grip hit test: R shrunk by Border is the inner rectangle; outside it the platform's
// non-client codes 10..17 by side and corner, 0 inside or on its edge.
int SknSizeHitTest(TObject* Control, const vcl::TPoint& P, const TRect& R, vcl::Byte Border);

void SknRegisterFaceControllerClass();

}  // namespace korvane::widgets
