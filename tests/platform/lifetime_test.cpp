// Lifetimes: owners free what they own, handles of freed controls are dead, and freeing in an
// unusual order crashes nothing.
#include <atomic>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vcl/vcl.h"

using namespace korvane::vcl;

namespace {

// A child that notes, while it is freed, whether its parent's handle still took messages.
class Witness : public TCustomControl {
 public:
  Witness(TComponent* owner, HWND parent, bool* alive) : TCustomControl(owner), parent_(parent), alive_(alive) {}
  ~Witness() override { *alive_ = IsWindow(parent_); }

 private:
  HWND parent_;
  bool* alive_;
};

TEST(Lifetime, AParentsHandleIsDeadBeforeItsChildrenGo) {
  auto* form = new TForm(nullptr);
  bool parentAlive = true;
  auto* child = new Witness(form, form->Handle(), &parentAlive);
  child->SetParent(form);
  HWND h = form->Handle();
  delete form;
  EXPECT_FALSE(parentAlive);
  EXPECT_FALSE(IsWindow(h));
}

TEST(Lifetime, AFormClosedWithCaFreeMayBeFreedByItsOwnerFirst) {
  auto* owner = new TComponent(nullptr);
  auto* form = new TForm(owner);
  form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
  form->Show();
  form->Close();
  delete owner;  // frees the form before the queued free runs
  Application->ProcessMessages();
  // And one left alone is freed by the queue.
  auto* lone = new TForm(nullptr);
  HWND h = lone->Handle();
  lone->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
  lone->Show();
  lone->Close();
  EXPECT_TRUE(IsWindow(h));
  Application->ProcessMessages();
  EXPECT_FALSE(IsWindow(h));
}

// Listens for the removal of another component and stops listening to a third while it is told.
class LifetimeListener : public TComponent {
 public:
  using TComponent::TComponent;
  std::vector<TComponent*> removed;
  TComponent* alsoDrop = nullptr;

 protected:
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op != opRemove) return;
    removed.push_back(c);
    if (alsoDrop) { alsoDrop->RemoveFreeNotification(this); RemoveFreeNotification(alsoDrop); }
  }
};

TEST(Lifetime, FreeNotificationsSurviveListenersThatUnregisterWhileTold) {
  auto* watched = new TComponent(nullptr);
  LifetimeListener a(nullptr), b(nullptr), c(nullptr);
  watched->FreeNotification(&a);
  watched->FreeNotification(&b);
  watched->FreeNotification(&c);
  b.alsoDrop = watched;
  delete watched;
  EXPECT_EQ(a.removed.size(), 1u);
  EXPECT_EQ(b.removed.size(), 1u);
  EXPECT_EQ(c.removed.size(), 1u);
}

class Quick : public TThread {
 public:
  explicit Quick(std::atomic<int>* done) : TThread(true), done_(done) { SetFreeOnTerminate(true); }

 protected:
  void Execute() override { ++*done_; }

 private:
  std::atomic<int>* done_;
};

TEST(Lifetime, ThreadsThatFreeThemselvesMayEndBeforeResumeReturns) {
  std::atomic<int> done{0};
  for (int i = 0; i < 200; ++i) (new Quick(&done))->Resume();
  DWORD start = GetTickCount();
  while (done < 200 && GetTickCount() - start < 5000) Sleep(1);
  EXPECT_EQ(done, 200);
}

TEST(Keys, GetKeyStateAndTheMouseFlagsArePublic) {
  EXPECT_EQ(MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL | MK_MBUTTON, WPARAM(0x1F));
  EXPECT_EQ(GetKeyState(VK_LBUTTON), 0);  // no button held in a headless run
}

}  // namespace
