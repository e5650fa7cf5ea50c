/*
 * Serves stock icons and button cells from resource bitmaps, each loaded on first use and then
 * kept. LoadIcon and the two cell functions take gPicturesMutex and hold it to the end, because
 * LoadPicture and the maps do no locking of their own. A failed load is kept as a null entry, so
 * later calls return at once without trying again.
 */
#include "platform/vcl/system_pictures.h"

#include <map>
#include <memory>
#include <mutex>

namespace korvane::vcl {

namespace {

// The loaded pictures, kept for the program's life as the system keeps its own.
std::mutex gPicturesMutex;

// The caller must already hold gPicturesMutex; locking it here as well would deadlock, as
// std::mutex is not recursive. The map keeps ownership of the returned bitmap.
TBitmap* LoadPicture(const std::string& name) {
  static std::map<std::string, std::unique_ptr<TBitmap>> pictures;
  auto it = pictures.find(name);
  if (it != pictures.end()) return it->second.get();
  std::unique_ptr<TBitmap> bmp;
  try {
    bmp = std::make_unique<TBitmap>();
    bmp->LoadFromResourceName(name);
    bmp->SetPixelFormat(pf24bit);
  } catch (const std::exception&) {
    bmp.reset();  // missing or unreadable: remembered as missing
  }
  return (pictures[name] = std::move(bmp)).get();
}

}  // namespace

TIcon* LoadIcon(void*, int Name) {
  if (Name < IDI_HAND || Name > IDI_ASTERISK) return nullptr;
  std::lock_guard<std::mutex> lock(gPicturesMutex);
  static std::map<int, std::unique_ptr<TIcon>> icons;
  auto it = icons.find(Name);
  if (it != icons.end()) return it->second.get();
  std::unique_ptr<TIcon> icon;
  if (TBitmap* picture = LoadPicture("SYSICON" + std::to_string(Name) + ".bmp")) {
    // The picture's background (its lower-left pixel) becomes transparent.
    TBitmap copy;
    // Transparency is set on a copy, so the shared cached picture keeps its own settings.
    copy.Assign(picture);
    copy.SetTransparent(true);
    copy.SetTransparentColor(picture->Canvas()->Pixels(0, picture->Height() - 1));
    icon = std::make_unique<TIcon>();
    icon->Assign(&copy);
  }
  return (icons[Name] = std::move(icon)).get();
}

namespace detail {

bool DrawCheckCell(HDC dc, const TRect& r, UINT state) {
  // Masking out DFCS_BUTTON3STATE lets 0x00 and 0x08 through, while DFCS_BUTTONRADIO (0x04) is
  // refused.
  if (!dc || r.IsEmpty() || (state & 0xFF & ~DFCS_BUTTON3STATE) != DFCS_BUTTONCHECK) return false;
  std::lock_guard<std::mutex> lock(gPicturesMutex);
  TBitmap* cells = LoadPicture("CHECKCELLS.bmp");
  constexpr int kSize = 13;
  if (!cells || cells->Width() < 12 * kSize || cells->Height() < kSize) return false;
  // The flags add up to a cell number: checked three-state (4), inactive (1) and flat (6) give 11,
  // the last of the 12 cells required above.
  int index = 0;  // unchecked
  if (state & DFCS_CHECKED) index = (state & DFCS_BUTTON3STATE) ? 4 : 2;
  if (state & DFCS_INACTIVE) index += 1;
  if (state & DFCS_FLAT) index += 6;
  dc->CopyRect(r, cells->Canvas(), Bounds(index * kSize, 0, kSize, kSize));
  return true;
}

bool DrawRadioCell(HDC dc, const TRect& r, UINT state) {
  if (!dc || r.IsEmpty() || (state & 0xFF) != DFCS_BUTTONRADIO) return false;
  std::lock_guard<std::mutex> lock(gPicturesMutex);
  TBitmap* cells = LoadPicture("RADIOCELLS.bmp");
  constexpr int kSize = 13;
  if (!cells || cells->Width() < 8 * kSize || cells->Height() < kSize) return false;
  // Checked, inactive and flat give 2 + 1 + 4 = 7, the last of the 8 cells.
  int index = (state & DFCS_CHECKED) ? 2 : 0;
  if (state & DFCS_INACTIVE) index += 1;
  if (state & DFCS_FLAT) index += 4;
  // The cells stand on clFuchsia, which stays out of the copy.
  TBitmap cell(kSize, kSize, pf24bit);
  cell.Canvas()->CopyRect(Rect(0, 0, kSize, kSize), cells->Canvas(), Bounds(index * kSize, 0, kSize, kSize));
  cell.SetTransparentColor(clFuchsia);
  cell.SetTransparent(true);
  dc->StretchDraw(r, &cell);
  return true;
}

}  // namespace detail

}  // namespace korvane::vcl
