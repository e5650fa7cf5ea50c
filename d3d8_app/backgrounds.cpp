// The background pictures: choosing one, adding the user's own (checked, then copied into the
// user's Textures/ under a name no program picture has), the design lists' handlers and the
// decoration sounds' button.
#include "d3d8_app/backgrounds.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "d3d8/board_design.h"
#include "d3d8/design_tables.h"
#include "d3d8/engine.h"
#include "d3d8/game_state.h"
#include "d3d8/globals.h"
#include "d3d8/piece_sets.h"
#include "d3d8/scene_services.h"
#include "d3d8/table_scene.h"
#include "d3d8/textures.h"
#include "d3d8_app/main_window.h"
#include "engine/data_pack.h"
#include "platform/settings/paths.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/sysutils.h"
#include "widgets/combo_boxes.h"
#include "widgets/lists.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::d3d8 {

namespace fs = std::filesystem;

namespace {

// A picture file larger than this is not read at all.
constexpr std::uintmax_t MaxPictureBytes = 64u << 20;

// Looks in the program's two Textures folders first and then in the data pack. An empty path means
// not found, and so does a negative pack entry. The pack is asked only once the engine exists,
// because its index lives there.
bool ProgramTextureName(const std::string& name) {
  for (const char* folder : {"Textures/d3d8/", "Textures/"})
    if (!settings::FindFileNoCase(settings::ProgramDir(), folder + name).empty()) return true;
  return TheEngine && engine::FindPakEntry(TheEngine->PakIndex, name) >= 0;
}

// The user's folders are searched before the program's, so a name counts as taken when either side
// has it. FreeTextureName relies on this to keep a new copy from overwriting an earlier one or
// standing in for a program picture.
bool TextureNameTaken(const std::string& name) {
  for (const char* folder : {"Textures/d3d8/", "Textures/"})
    if (!settings::FindFileNoCase(settings::UserDataDir(), folder + name).empty()) return true;
  return ProgramTextureName(name);
}

bool JPEGName(const fs::path& p) {
  std::string ext = p.extension().string();
  // The cast matters for names with bytes above 127: where char is signed they would be negative,
  // and std::tolower is undefined for such values.
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".jpg" || ext == ".jpeg";
}

}  // namespace

// The tests run from cheap to costly: existence, size and extension come before the file is read,
// and the header before the full decode. A refusal by the first three leaves data as the caller
// passed it; later ones leave the bytes read in it.
std::string CheckBackgroundPicture(const std::string& path, std::vector<std::uint8_t>& data) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return "The picture \"" + path + "\" does not exist.";
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size > MaxPictureBytes) return "The picture \"" + path + "\" is too large.";
  if (!JPEGName(path)) return "The picture \"" + path + "\" is not a JPEG picture.";
  std::ifstream in(path, std::ios::binary);
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A failed open sets the fail bit without the end-of-file bit, which is the case caught here.
  if (!in && !in.eof()) return "The picture \"" + path + "\" cannot be read.";
  try {
    // The sides are compared before decoding, so an oversized picture costs only its header. A
    // side of 4096 passes, 4097 is refused.
    const vcl::TJPEGHeader header = vcl::ReadJPEGHeader(data.data(), data.size());
    if (header.Width > MaxBackgroundSide || header.Height > MaxBackgroundSide)
      return "The picture \"" + path + "\" is too large (" + std::to_string(header.Width) + " x " +
             std::to_string(header.Height) + " pixels; at most " + std::to_string(MaxBackgroundSide) +
             " on a side).";
    // The whole picture, decoded small: a damaged or truncated body is found here, not later
    // in the engine.
    vcl::DecodeJPEG32(data.data(), data.size(), 8, [buffer = std::vector<std::uint32_t>()](int w, int h) mutable {
      // The buffer belongs to the lambda, hence the mutable capture, and must outlive this call
      // because the decoder writes through the returned pointer. Its pixels are thrown away: only
      // whether the decode throws counts. Both sides are widened before multiplying so the product
      // is not formed in int.
      buffer.resize(std::size_t(w) * std::size_t(h));
      return buffer.data();
    });
  } catch (const vcl::Exception& e) {
    return "The picture \"" + path + "\" cannot be used: " + e.what();
  }
  return {};
}

// Each try starts again from the original stem: with wood.jpg and wood_1.jpg taken, the result is
// wood_2.jpg and not wood_1_1.jpg. A folder in fileName is dropped, as only stem and extension are
// used.
std::string FreeTextureName(const std::string& fileName) {
  const fs::path p(fileName);
  const std::string stem = p.stem().string(), ext = p.extension().string();
  std::string name = stem + ext;
  for (int n = 1; TextureNameTaken(name); ++n) name = stem + "_" + std::to_string(n) + ext;
  return name;
}

std::vector<std::string> UserBackgroundPictures() {
  struct TFound {
    fs::file_time_type Time;
    std::string Name;
  };
  std::vector<TFound> found;
  // Two error codes, because they mean different things: walk ends the loop, while ec concerns a
  // single file and must not stop the others from being listed. A missing folder sets walk at once
  // and gives an empty list.
  std::error_code walk, ec;
  const fs::path folder = fs::path(settings::UserDataDir()) / "Textures";
  for (fs::directory_iterator it(folder, walk), end; !walk && it != end; it.increment(walk)) {
    const fs::path& path = it->path();
    if (!it->is_regular_file(ec) || !JPEGName(path)) continue;
    const std::string name = path.filename().string();
    if (ProgramTextureName(name)) continue;
    std::vector<std::uint8_t> data;
    const std::string problem = CheckBackgroundPicture(path.string(), data);
    if (!problem.empty()) {
      std::fprintf(stderr, "korvane: background left out: %s\n", problem.c_str());
      continue;
    }
    const fs::file_time_type time = fs::last_write_time(path, ec);
    // A copy whose time cannot be read gets the earliest time and so sorts to the front instead of
    // being lost.
    found.push_back({ec ? fs::file_time_type::min() : time, name});
  }
  // Directory order is unspecified, yet Stored.Background is a position in the list, so the order
  // has to come out the same each time. The name settles equal times.
  std::sort(found.begin(), found.end(),
            [](const TFound& a, const TFound& b) { return a.Time != b.Time ? a.Time < b.Time : a.Name < b.Name; });
  std::vector<std::string> names;
  for (const TFound& f : found) names.push_back(f.Name);
  return names;
}

// Appends one picture to the background list. With copy, the checked bytes go into the user's
// Textures/ under a free name; without it nothing is written and only the bare file name is
// entered. On false the list is unchanged.
bool TFMain::AddBackgroundPicture(const std::string& file, bool tile, bool copy) {
  std::error_code ec;
  // A picture that no longer exists is skipped without a word (the stored list at start).
  if (!copy && !fs::exists(file, ec)) return false;
  std::vector<std::uint8_t> data;
  const std::string problem = CheckBackgroundPicture(file, data);
  if (!problem.empty()) {
    vcl::ShowMessage(problem);
    return false;
  }
  std::string name = fs::path(file).filename().string();
  if (copy) {
    name = FreeTextureName(name);
    const fs::path folder = fs::path(settings::UserDataDir()) / "Textures";
    // The result needs no test here: without the folder the partial file cannot be opened, and the
    // check after the write reports it.
    fs::create_directories(folder, ec);
    const fs::path target = folder / name;
    // Written under a .part name and renamed when complete, so a broken write does not leave a
    // half picture under the final name. JPEGName also rejects that extension, which keeps a
    // leftover out of UserBackgroundPictures.
    const fs::path partial = folder / (name + ".part");
    {
      std::ofstream out(partial, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
      // Closing flushes the last bytes, so a full disk may show only now; the stream is therefore
      // tested after the close.
      out.close();
      if (!out) {
        fs::remove(partial, ec);
        vcl::ShowMessage("The picture could not be copied to \"" + folder.string() + "\".");
        return false;
      }
    }
    fs::rename(partial, target, ec);
    if (ec) {
      fs::remove(partial, ec);
      vcl::ShowMessage("The picture could not be copied to \"" + folder.string() + "\".");
      return false;
    }
  }
  // The list box and Backgrounds grow together, so one index means the same picture in both. The
  // entry must be in place before FillBackgroundImages, which works from Backgrounds.
  cbBack->Items()->Add(name);
  Backgrounds.push_back(TBackgroundEntry{name, tile});
  FillBackgroundImages();
  return true;
}

// Catches up by count: with 21 entries and 20 thumbnails it builds the one for entry 20, and a
// further call does nothing. This holds only while entries are appended at the end.
void TFMain::FillBackgroundImages() {
  while (std::size_t(BmpBack->Count()) < Backgrounds.size()) {
    const TBackgroundEntry& entry = Backgrounds[std::size_t(BmpBack->Count())];
    vcl::TBitmap thumb;
    vcl::TBitmap* picture = nullptr;
    if (LoadPicture(picture, entry.FileName) && picture && !picture->Empty()) {
      thumb.SetWidth(BackgroundThumbWidth);
      thumb.SetHeight(BackgroundThumbHeight);
      thumb.Canvas()->StretchDraw(vcl::TRect(0, 0, BackgroundThumbWidth, BackgroundThumbHeight), picture);
    }
    delete picture;
    // An item is added even when the picture failed to load. Skipping it would shift the later
    // thumbnails and, as the count would not grow, keep the loop running forever.
    auto* item = new widgets::TSknBitmapListItem(nullptr);
    item->SetBitmap(&thumb);
    BmpBack->AddItem(item);
  }
}

void TFMain::bAddBackClick(TObject*) {
  DlgOpenPic->Filter = "JPEG pictures (*.jpg;*.jpeg)|*.jpg;*.jpeg";
  if (!DlgOpenPic->Execute()) return;
  if (!AddBackgroundPicture(DlgOpenPic->FileName, true, true)) return;
  cbBack->SetItemIndex(cbBack->Items()->Count() - 1);
  Stored.Background = cbBack->ItemIndex();
  ApplyBackground();
}

// No selection, or the background already in use, changes nothing. cbDarstellungFigurenChange also
// calls this directly after setting the list.
void TFMain::cbBackClick(TObject*) {
  const int item = cbBack->ItemIndex();
  if (item < 0 || item == Stored.Background) return;
  Stored.Background = item;
  ApplyBackground();
}

void TFMain::bTischClick(TObject*) {
  PlayClickSound();
  // When the mirror cannot be set up the button goes up again; the message appears only while the
  // options panel is open.
  if (TheEngine && TheEngine->Initialized && !UpdateBoardMirror()) {
    if (pOptionen->Visible()) vcl::ShowMessage("This effect is not supported by your graphics card");
    btMirrorTisch->SetPressed(false);
  }
}

// Serves the board list and the table list alike. The table list's first item stands for no table,
// so its index is passed less one: item 0 becomes -1, item 7 becomes 6.
void TFMain::cbDarstellungBrettChange(TObject*) {
  ApplyBoardDesign(int16_t(cbDarstellungBrett->ItemIndex()), int16_t(cbDarstellungFiguren->ItemIndex()),
                   int16_t(cbDarstellungFigurenTex->ItemIndex()), int16_t(cbDarstellungTisch->ItemIndex() - 1));
  UpdateBoardMirror();
}

void TFMain::cbDarstellungFigurenChange(TObject*) {
  // The animated sets bring their own scene: mirrors off, a background, a table and a board.
  struct TScene {
    // True releases the table mirror's button; set 5 leaves that button as it was.
    bool TableMirror;
    int Background, Table, Board;
  };
  static constexpr TScene Scenes[4] = {{false, 19, 7, 6}, {true, 12, 8, 7}, {true, 15, 9, 8}, {true, 20, 10, 9}};
  const int set = cbDarstellungFiguren->ItemIndex();
  if (set >= 5 && set <= 8) {
    // Set 6, for example, takes Scenes[1]: background 12 if the list reaches that far, table item
    // 8 and board item 7.
    const TScene& s = Scenes[set - 5];
    btMirrorBrett->SetPressed(false);
    if (s.TableMirror) btMirrorTisch->SetPressed(false);
    if (s.Background < cbBack->Items()->Count()) cbBack->SetItemIndex(s.Background);
    cbBackClick(cbBack);
    cbDarstellungTisch->SetItemIndex(s.Table);
    cbDarstellungBrett->SetItemIndex(s.Board);
    // Reads all four design lists, so table and board must be selected before this call.
    cbDarstellungBrettChange(cbDarstellungBrett);
  } else {
    ApplyBoardDesign(int16_t(cbDarstellungBrett->ItemIndex()), int16_t(set),
                     int16_t(cbDarstellungFigurenTex->ItemIndex()), int16_t(cbDarstellungTisch->ItemIndex() - 1));
  }
  SyncOptions();
  // Only the button changes here; PhysicsOn follows it when the options panel closes.
  btUseODE->SetPressed(((IsStaticPieceSet() || !btAnimMD2->Pressed()) && UseODEStatic) || UseODEAnim);
}

void TFMain::btSoundOnClick(TObject*) {
  PlayClickSound();
  SoundOn = btSoundOn->Pressed();
  // SoundOn is already set by now, so the choice is kept even without an engine to play the
  // decorations' sounds.
  if (!TheEngine) return;
  for (const TDecoration& d : Decorations) {
    if (d.Kind != KindSound || d.Index < 0) continue;
    if (SoundOn)
      TheEngine->PlaySound(d.Index, true, true, 0);
    else
      TheEngine->StopSound(d.Index);
  }
}

}  // namespace korvane::d3d8
