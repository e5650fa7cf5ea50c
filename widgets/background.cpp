/*
 * Finds which object supplies the background behind a control and passes background changes on to
 * children. A control whose parent is a form gets the first suitable component the form owns;
 * under another parent, the parent itself must implement ISknBackground. The bitmap, presence and
 * mapping queries each make this choice afresh, so no provider is cached. Change notices run the
 * other way, from a provider to the children it lists.
 */
#include "widgets/background.h"

namespace korvane::widgets {

namespace {

const vcl::TCustomForm* ParentForm(const TControl* Control) {
  return Control ? dynamic_cast<const vcl::TCustomForm*>(Control->Parent()) : nullptr;
}

ISknBackground* ParentProvider(const TControl* Control) {
  ISknBackground* intf = nullptr;
  if (!Control || !Control->Parent()) return nullptr;
  if (const vcl::TCustomForm* form = ParentForm(Control)) {
    SknFindFormBackground(form, intf);
    return intf;
  }
  SknComponentSupports(Control->Parent(), intf);
  return intf;
}

}  // namespace

bool SknFindFormBackground(const vcl::TCustomForm* Form, ISknBackground*& Provider) {
  Provider = nullptr;
  if (!Form) return false;
  for (int i = 0; i < Form->ComponentCount(); ++i) {
    vcl::TComponent* c = Form->Components(i);
    // Controls are skipped even when they implement the interface, so a control on the form cannot
    // become the background of its siblings.
    if (!dynamic_cast<TControl*>(c) && SknComponentSupports(c, Provider)) return true;
  }
  Provider = nullptr;
  return false;
}

vcl::TBitmap* SknParentBackgroundBitmap(const TControl* Control) {
  ISknBackground* provider = ParentProvider(Control);
  return provider ? provider->GetBackgroundBitmap() : nullptr;
}

bool SknHasParentBackground(const TControl* Control) {
  ISknBackground* self = nullptr;
  if (!SknComponentSupports(Control, self)) return false;
  if (ParentForm(Control)) {
    ISknBackground* provider = ParentProvider(Control);
    return provider && provider->HasBackground();
  }
  ISknBackground* parent = nullptr;
  if (!Control->Parent() || !SknComponentSupports(Control->Parent(), parent)) return false;
  return self->IsTransparent() && parent->HasBackground();
}

void SknMapToParentBackground(const TControl* Control, TPoint Point, TPoint& Result) {
  // Without a provider the point comes back unchanged. On a form with one, (3, 4) in a control at
  // (10, 20) gives (13, 24).
  Result = Point;
  if (!Control || !Control->Parent()) return;
  if (ParentForm(Control)) {
    if (ParentProvider(Control))
      Result = TPoint(Point.X + Control->Left(), Point.Y + Control->Top());
    return;
  }
  ISknBackground* parent = nullptr;
  if (SknComponentSupports(Control->Parent(), parent)) {
    TPoint q = parent->MapToBackground(TPoint(Control->Left(), Control->Top()));
    Result = TPoint(Point.X + q.X, Point.Y + q.Y);
  }
}

vcl::HPALETTE SknParentBackgroundPalette(const TControl*) { return nullptr; }

void SknNotifyBackgroundChildren(vcl::TObject* Except, vcl::TObject* Provider) {
  ISknBackground* intf = nullptr;
  // Except is tried only when Provider does not implement the interface; intf then holds whichever
  // of the two succeeded.
  if (!SknComponentSupports(Provider, intf) && !SknComponentSupports(Except, intf)) return;
  for (int i = 0; i < intf->GetBackgroundChildCount(); ++i) {
    TControl* child = intf->GetBackgroundChild(i);
    ISknBackground* childIntf = nullptr;
    if (child && child != Except && SknComponentSupports(child, childIntf))
      childIntf->BackgroundChanged();
  }
}

void SknBackgroundChanged(TControl* Control) { SknNotifyBackgroundChildren(Control, Control); }

}  // namespace korvane::widgets
