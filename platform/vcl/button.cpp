// The push button on QPushButton: modal results, the Enter and Escape keys of a form, the
// default look as the focus moves, and the owner-drawn style.
#include <QPainter>
#include <QPushButton>
#include <cstdio>

#include "platform/vcl/forms.h"
#include "platform/vcl/internal.h"
#include "platform/vcl/stdctrls.h"

namespace korvane::vcl {

using detail::Q;

// With BS_OWNERDRAW in the button's window style its look is CN_DRAWITEM's alone.
class ButtonWidget : public QPushButton {
 public:
  explicit ButtonWidget(TButton* b) : b_(b) {}
  void Detach() { b_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (!b_ || (b_->WindowParams().Style & BS_TYPEMASK) != BS_OWNERDRAW) {
      QPushButton::paintEvent(e);
      return;
    }
    QPainter p(this);
    TCanvas* canvas = b_->Canvas();
    TDrawItemStruct dis;
    dis.CtlType = ODT_BUTTON;
    dis.itemID = 0;
    dis.itemState = (isDown() ? ODS_SELECTED : 0) | (hasFocus() ? ODS_FOCUS : 0) |
                    (isEnabled() ? 0 : ODS_DISABLED);
    dis.hwndItem = b_->Handle();
    dis.hDC = canvas;
    dis.rcItem = Rect(0, 0, width(), height());
    canvas->AttachPainter(&p);
    try {
      b_->Perform(CN_DRAWITEM, 0, LPARAM(&dis));
    } catch (const std::exception& ex) {
      std::fprintf(stderr, "korvane: drawing a button failed: %s\n", ex.what());
    }
    canvas->DetachPainter();
  }

 private:
  TButton* b_;
};

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  auto* b = new ButtonWidget(this);
  b->setAutoDefault(false);  // Enter is the form's business (CM_DIALOGKEY)
  AdoptWidget(b);
  SetBounds(0, 0, 75, 25);
  SetTabStop(true);
  QObject::connect(b, &QPushButton::clicked, [this] { Click(); });
}

TButton::~TButton() { static_cast<ButtonWidget*>(widget_)->Detach(); }

void TButton::SetDefault(bool d) {
  default_ = d;
  static_cast<QPushButton*>(widget_)->setDefault(d);
  TWinControl* focused = Screen ? Screen->ActiveControl() : nullptr;
  if (focused && focused->GetParentForm() != GetParentForm()) focused = nullptr;
  FocusChanged(focused);
}

void TButton::SetText(const std::string& s) {
  TControl::SetText(s);
  static_cast<QPushButton*>(widget_)->setText(Q(s));
}

void TButton::Click() {
  if (modalResult_ != mrNone)
    if (TCustomForm* f = GetParentForm()) f->SetModalResult(modalResult_);
  TWinControl::Click();
}

void TButton::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.Style |= default_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

// Enter goes to the focused button, or to the default button while no button has the focus.
void TButton::FocusChanged(TWinControl* Focused) {
  active_ = dynamic_cast<TButton*>(Focused) ? Focused == this : default_;
  SetButtonStyle(active_);
}

void TButton::Dispatch(TMessage& m) {
  auto* b = static_cast<QPushButton*>(widget_);
  switch (m.Msg) {
    case BM_SETSTATE:
      b->setDown(m.WParam != 0);
      if (b->isVisible()) b->repaint();
      return;
    case BM_GETSTATE:
      m.Result = (b->isDown() ? BST_PUSHED : 0) | (b->hasFocus() ? BST_FOCUS : 0);
      return;
    case CM_DIALOGKEY:
      if (((m.WParam == VK_RETURN && active_) || (m.WParam == VK_ESCAPE && cancel_)) &&
          CanFocus()) {
        Click();
        m.Result = 1;
        return;
      }
      break;
    case CM_FOCUSCHANGED: FocusChanged(reinterpret_cast<TWinControl*>(m.LParam)); break;
    default: break;
  }
  TWinControl::Dispatch(m);
}

}  // namespace korvane::vcl
