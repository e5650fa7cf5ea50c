/*
 * Keeps a row of header sections and paints them as raised buttons. No position is stored: Left
 * and Index are worked out from the list on each call, so changing one width moves every section
 * after it. Changes made through the sections or their list invalidate the header, and Paint then
 * reads the current state.
 */
#include "platform/vcl/header_control.h"

#include <algorithm>

#include "platform/vcl/graphics.h"
#include "platform/vcl/internal.h"

namespace korvane::vcl {

void THeaderSection::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  header_->Invalidate();
}

void THeaderSection::SetWidth(int width) {
  // Negative widths become 0 before the comparison, so -5 on a section already at 0 repaints
  // nothing. Paint relies on widths never being negative.
  width = std::max(0, width);
  if (width == width_) return;
  width_ = width;
  header_->Invalidate();
}

int THeaderSection::Index() const {
  const THeaderSections& all = header_->sections_;
  for (int i = 0; i < all.Count(); ++i)
    if (all.Items(i) == this) return i;
  return -1;
}

int THeaderSection::Left() const {
  int left = 0;
  const THeaderSections& all = header_->sections_;
  for (int i = 0; i < all.Count() && all.Items(i) != this; ++i) left += all.Items(i)->Width();
  return left;
}

THeaderSection* THeaderSections::Add() {
  // Each section has its own allocation, so pointers handed out earlier survive growth of the
  // vector; Clear ends them.
  items_.push_back(std::unique_ptr<THeaderSection>(new THeaderSection(header_)));
  header_->Invalidate();
  return items_.back().get();
}

THeaderSection* THeaderSections::Items(int index) const {
  detail::CheckListIndex(index, Count());
  return items_[std::size_t(index)].get();
}

void THeaderSections::Clear() {
  items_.clear();
  header_->Invalidate();
}

THeaderControl::THeaderControl(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clBtnFace);
  SetBounds(0, 0, 200, 17);
}

void THeaderControl::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
  c->Font()->Assign(*Font());
  for (int i = 0; i < sections_.Count(); ++i) {
    const THeaderSection* s = sections_.Items(i);
    TRect r = Rect(s->Left(), 0, s->Right(), Height());
    // Left edges never decrease, so once one lies at or past the right border no later section can
    // be visible.
    if (r.Left >= Width()) break;
    DrawEdge(c->Handle(), r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    // BF_ADJUST has already shrunk r to the inside of the edge; the caption starts 4 pixels
    // further in.
    r.Left += 4;
    c->Brush()->SetStyle(bsClear);
    DrawText(c->Handle(), s->Text(), r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
    c->Brush()->SetStyle(bsSolid);
  }
}

}  // namespace korvane::vcl
