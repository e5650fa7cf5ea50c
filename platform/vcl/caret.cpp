/*
 * Keeps the program's single text caret and shows it by XOR over the owner control's picture. The
 * calls change one shared state and ask Qt to repaint the caret's rectangle; pixels are drawn only
 * in detail::PaintCaret. A timer flips the blink phase while the caret is shown. CreateCaret comes
 * first and ShowCaret after it, since a new caret starts with a hide count of 1.
 */
#include "platform/vcl/caret.h"

#include <algorithm>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/vcl/controls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/internal.h"

namespace korvane::vcl {

namespace {

struct CaretState {
  HWND owner = nullptr;
  TPoint pos;
  int width = 0, height = 0;
  QImage shape;          // the bitmap shape, empty for a solid block
  int hideCount = 0;
  bool blinkOn = true;   // the phase of the blink: drawn or not
  UINT blinkTime = 530;
  // The application owns the timer; QPointer turns null when Qt deletes it, so RestartBlink then
  // makes a new one.
  QPointer<QTimer> timer;
};

CaretState& State() {
  static CaretState state;
  return state;
}

TRect CaretRect(const CaretState& c) { return Bounds(c.pos.X, c.pos.Y, c.width, c.height); }

// Shows the owner's picture again where the caret stands, so a phase change or a move shows.
void RefreshArea(const CaretState& c) {
  if (!c.owner) return;
  TWinControl* w = FindControl(c.owner);
  if (w && w->Widget()) w->Widget()->update(detail::QR(CaretRect(c)));
}

void Blink() {
  CaretState& c = State();
  // The owner can vanish without a DestroyCaret call; the next tick notices this and drops the
  // caret.
  if (!c.owner || !FindControl(c.owner)) {
    DestroyCaret();
    return;
  }
  c.blinkOn = !c.blinkOn;
  RefreshArea(c);
}

// Restarts the blink with the caret drawn, as a move or a show does.
void RestartBlink() {
  CaretState& c = State();
  c.blinkOn = true;
  if (!QCoreApplication::instance()) return;
  if (!c.timer) {
    c.timer = new QTimer(QCoreApplication::instance());
    QObject::connect(c.timer, &QTimer::timeout, [] { Blink(); });
  }
  c.timer->stop();
  // While the caret is hidden or blinkTime is 0 the timer stays stopped, with blinkOn left true.
  if (c.owner && c.hideCount == 0 && c.blinkTime > 0) c.timer->start(int(c.blinkTime));
}

bool IsOwner(HWND window) {
  const CaretState& c = State();
  return c.owner && (window == nullptr || window == c.owner);
}

}  // namespace

bool CreateCaret(HWND window, const TBitmap* bitmap, int width, int height) {
  if (!FindControl(window)) return false;
  DestroyCaret();
  CaretState& c = State();
  c.owner = window;
  c.pos = TPoint();
  c.hideCount = 1;
  c.shape = QImage();
  if (bitmap && bitmap->Width() > 0 && bitmap->Height() > 0) {
    c.shape = bitmap->Image().convertToFormat(QImage::Format_RGB32);
    c.width = c.shape.width();
    c.height = c.shape.height();
  } else {
    c.width = std::max(width, 0);
    c.height = std::max(height, 0);
  }
  RestartBlink();
  return true;
}

bool DestroyCaret() {
  CaretState& c = State();
  if (!c.owner) return false;
  // Runs while owner is still set, because RefreshArea does nothing without one.
  if (c.hideCount == 0) RefreshArea(c);
  if (c.timer) c.timer->stop();
  c.owner = nullptr;
  c.shape = QImage();
  c.hideCount = 0;
  return true;
}

bool ShowCaret(HWND window) {
  CaretState& c = State();
  if (!IsOwner(window)) return false;
  // Only the step from 1 to 0 shows the caret; surplus calls succeed but never take the count
  // below 0.
  if (c.hideCount > 0 && --c.hideCount == 0) {
    RestartBlink();
    RefreshArea(c);
  }
  return true;
}

bool HideCaret(HWND window) {
  CaretState& c = State();
  if (!IsOwner(window)) return false;
  if (c.hideCount++ == 0) {
    if (c.timer) c.timer->stop();
    RefreshArea(c);
  }
  return true;
}

bool SetCaretPos(int x, int y) {
  CaretState& c = State();
  if (!c.owner) return false;
  // Setting the same place again leaves the running blink phase alone.
  if (c.pos == TPoint(x, y)) return true;
  // The old rectangle is repainted before pos changes and the new one after, so no stale caret
  // stays behind.
  RefreshArea(c);
  c.pos = TPoint(x, y);
  RestartBlink();
  RefreshArea(c);
  return true;
}

bool GetCaretPos(TPoint& point) {
  const CaretState& c = State();
  if (!c.owner) return false;
  point = c.pos;
  return true;
}

UINT GetCaretBlinkTime() { return State().blinkTime; }

bool SetCaretBlinkTime(UINT milliseconds) {
  CaretState& c = State();
  if (c.blinkTime == milliseconds) return true;
  c.blinkTime = milliseconds;
  if (c.owner) {
    RestartBlink();
    RefreshArea(c);
  }
  return true;
}

TCaretInfo GetCaretInfo() {
  const CaretState& c = State();
  TCaretInfo info;
  if (!c.owner) return info;
  info.Owner = c.owner;
  info.Rect = CaretRect(c);
  info.Shown = c.hideCount == 0;
  info.HasBitmap = !c.shape.isNull();
  return info;
}

namespace detail {

void PaintCaret(TWinControl* control, QPainter& painter) {
  const CaretState& c = State();
  if (!c.owner || c.owner != control->Handle() || c.hideCount != 0 || !c.blinkOn) return;
  if (c.width <= 0 || c.height <= 0) return;
  painter.save();
  // XOR with white turns a channel value of 0x30 into 0xCF. The save and restore around it keep
  // this mode out of the caller's later drawing.
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  if (c.shape.isNull())
    painter.fillRect(QRect(c.pos.X, c.pos.Y, c.width, c.height), Qt::white);
  else
    painter.drawImage(QPoint(c.pos.X, c.pos.Y), c.shape);
  painter.restore();
}

}  // namespace detail

}  // namespace korvane::vcl
