// Free notifications are kept on both sides and let go on both sides.
#include <gtest/gtest.h>

#include "platform/vcl/classes.h"

using namespace korvane::vcl;

namespace {

class Probe : public TComponent {
 public:
  using TComponent::TComponent;
  int removals = 0;
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) ++removals;
  }
};

TEST(FreeNotification, BothSidesHearAFreeingUntilEitherLetsGo) {
  Probe a(nullptr);
  auto* b = new Probe(nullptr);
  a.FreeNotification(b);
  delete b;
  EXPECT_EQ(a.removals, 1);

  // Removed from either side: the other no longer hears, and nothing dangles once it is freed.
  for (int side = 0; side < 2; ++side) {
    Probe x(nullptr);
    auto* y = new Probe(nullptr);
    x.FreeNotification(y);
    if (side == 0) x.RemoveFreeNotification(y);
    else y->RemoveFreeNotification(&x);
    delete y;
    EXPECT_EQ(x.removals, 0);
  }
}

}  // namespace
