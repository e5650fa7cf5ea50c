// Actions: commands with a caption, a checked and an enabled state and a picture, kept in an
// action list with an image list. A control follows an action through an action link
// (TControl::SetAction): the link passes each change of the action on to its client, and a
// control whose OnClick is not set executes its action when clicked.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/classes.h"

namespace korvane::vcl {

class TBasicActionLink;
class TCustomImageList;
class TActionList;
class TControl;

class TBasicAction : public TComponent {
 public:
  explicit TBasicAction(TComponent* AOwner);
  ~TBasicAction() override;  // every link lets go of the action

  // Runs OnExecute when it is set; true when it ran.
  virtual bool Execute();
  TNotifyEvent OnExecute;
  // The component that asked for the execution, while Execute runs through a link.
  TComponent* ActionComponent() const { return actionComponent_; }
  void SetActionComponent(TComponent* Value) { actionComponent_ = Value; }

  void RegisterChanges(TBasicActionLink* Value);
  void UnRegisterChanges(TBasicActionLink* Value);
  int ClientCount() const { return int(clients_.size()); }
  TBasicActionLink* Clients(int Index) const { return clients_.at(std::size_t(Index)); }

  // Called after every change of the action (the links have passed the new value on by then).
  TNotifyEvent OnChange;

 protected:
  virtual void Change();
  std::vector<TBasicActionLink*> clients_;

 private:
  TComponent* actionComponent_ = nullptr;
};

// Joins a client (a control) to an action. The owner of a link calls AssignClient once the link
// is made (a constructor cannot reach an override); a link leaves its action when freed.
class TBasicActionLink : public TObject {
 public:
  TBasicActionLink() = default;
  ~TBasicActionLink() override;

  TBasicAction* Action() const { return action_; }
  void SetAction(TBasicAction* Value);
  virtual void AssignClient(TObject* AClient) { (void)AClient; }
  // Executes the action on behalf of AComponent; false without an action or when it did not run.
  virtual bool Execute(TComponent* AComponent = nullptr);
  virtual bool IsOnExecuteLinked() const { return true; }

 private:
  friend class TBasicAction;
  TBasicAction* action_ = nullptr;
};

// An action with the properties a control shows. A setter passes a new value to every link
// first (each decides whether its client follows), then stores it and announces the change.
class TCustomAction : public TBasicAction {
 public:
  explicit TCustomAction(TComponent* AOwner);
  ~TCustomAction() override;  // leaves its action list

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& Value);
  bool Checked() const { return checked_; }
  void SetChecked(bool Value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  // Index of the action's picture in its action list's image list; -1 for none.
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int Value);

  TActionList* ActionList() const { return actionList_; }
  void SetActionList(TActionList* Value);

  // A disabled action does not run.
  bool Execute() override;

 private:
  template <class F> void ForEachLink(F&& f);
  std::string caption_;
  bool checked_ = false, enabled_ = true;
  int imageIndex_ = -1;
  TActionList* actionList_ = nullptr;
};

class TAction : public TCustomAction {
 public:
  using TCustomAction::TCustomAction;
};

// The link of a custom action: one question and one setter per property. The base answers
// "linked" for a custom action and sets nothing; client links decide what to follow.
class TActionLink : public TBasicActionLink {
 public:
  virtual bool IsCaptionLinked() const;
  virtual bool IsCheckedLinked() const;
  virtual bool IsEnabledLinked() const;
  virtual bool IsImageIndexLinked() const;
  virtual void SetCaption(const std::string& Value) { (void)Value; }
  virtual void SetChecked(bool Value) { (void)Value; }
  virtual void SetEnabled(bool Value) { (void)Value; }
  virtual void SetImageIndex(int Value) { (void)Value; }

 protected:
  TCustomAction* CustomAction() const;
};

// The link of a control: Caption and Enabled follow the action while the control's value equals
// the action's (a control that was given a value of its own keeps it).
class TControlActionLink : public TActionLink {
 public:
  void AssignClient(TObject* AClient) override;
  TControl* Client() const { return client_; }
  bool IsCaptionLinked() const override;
  bool IsEnabledLinked() const override;
  void SetCaption(const std::string& Value) override;
  void SetEnabled(bool Value) override;

 protected:
  TControl* client_ = nullptr;
};

// The link of a windowed control; windowed controls' links derive from it.
class TWinControlActionLink : public TControlActionLink {};

// The actions of a window and the image list their ImageIndex refers to.
class TActionList : public TComponent {
 public:
  explicit TActionList(TComponent* AOwner);
  ~TActionList() override;  // its actions stay, without a list

  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* Value);
  int ActionCount() const { return int(actions_.size()); }
  TCustomAction* Actions(int Index) const { return actions_.at(std::size_t(Index)); }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TCustomAction;
  std::vector<TCustomAction*> actions_;
  TCustomImageList* images_ = nullptr;
};

}  // namespace korvane::vcl
