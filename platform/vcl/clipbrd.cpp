/*
 * Reads, writes, tests and clears the text on Qt's clipboard. Each operation asks Board() for it
 * first and, when there is none, falls back to an empty string, false or no action.
 */
#include "platform/vcl/clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/vcl/internal.h"

namespace korvane::vcl {

namespace {
QClipboard* Board() {
  // The cast fails for a null instance and for a plain QCoreApplication, so the clipboard is
  // requested only under a GUI application.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                      : nullptr;
}
}  // namespace

std::string TClipboard::AsText() const {
  QClipboard* b = Board();
  return b ? detail::S(b->text()) : std::string();
}

bool TClipboard::SetAsText(const std::string& text) {
  QClipboard* b = Board();
  if (!b) return false;
  b->setText(detail::Q(text));
  return true;
}

bool TClipboard::HasText() const {
  QClipboard* b = Board();
  return b && b->mimeData() && b->mimeData()->hasText();
}

void TClipboard::Clear() {
  if (QClipboard* b = Board()) b->clear();
}

TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}

}  // namespace korvane::vcl
