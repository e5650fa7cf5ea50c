// The Qt side of windowed controls: the widget that shows a control's retained picture and the
// event filter that translates the events of wrapped Qt widgets. Layer-internal.
#pragma once

#include <QObject>
#include <QWidget>

namespace korvane::vcl {

class TWinControl;

// A widget drawn by the program: shows the control's retained picture; every event goes to the
// control first.
class VclWidget : public QWidget {
 public:
  explicit VclWidget(TWinControl* control);
  void Detach() { control_ = nullptr; }
  TWinControl* Control() const { return control_; }

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  TWinControl* control_;
};

// Translates the input events of a ready Qt widget (edit, list, scroll bar) into messages of its
// control without taking them away from the widget (unless a handler ate a key).
class VclEventFilter : public QObject {
 public:
  explicit VclEventFilter(TWinControl* control) : control_(control) {}
  void Detach() { control_ = nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  TWinControl* control_;
};

}  // namespace korvane::vcl
