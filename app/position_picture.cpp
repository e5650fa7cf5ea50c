// Saving the position as a picture: the 2D board brought in line with the game (also while the 3D
// view is shown), the save dialog in the pictures folder, and the board's picture written as a
// BMP file under the chosen name.
#include "app/position_picture.h"

#include <sys/stat.h>

#include <exception>
#include <string_view>

#include "app/main_window_base.h"
#include "app/save_folder.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/hooks.h"
#include "platform/settings/paths.h"
#include "platform/vcl/graphics.h"

namespace korvane::app {

std::string PicturesFolderName = "Pictures";

std::string PicturesFolder(const std::string& name) {
  const std::string folder = settings::UserDataDir() + "/" + name;
  // Made when first needed; one that cannot be made leaves the dialog in a folder of its choice.
  (void)::mkdir(folder.c_str(), 0777);
  return folder;
}

std::string PictureFileName(const std::string& chosen) {
  const std::size_t slash = chosen.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = chosen.rfind('.');
  if (dot != std::string::npos && dot > nameStart) return chosen.substr(0, dot) + ".bmp";
  return chosen + ".bmp";
}

bool SavePicture(vcl::TBitmap& bitmap, const std::string& path, std::string& error) {
  vcl::TMemoryStream bytes;
  try {
    bitmap.SaveToStream(bytes);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  const std::string_view data(reinterpret_cast<const char*>(bytes.Memory()), std::size_t(bytes.Size()));
  return WriteFileAtomic(path, data, error);
}

std::string PictureFailedMessage(const std::string& path, const std::string& reason) {
  return "The picture could not be saved as \"" + path + "\"\n" + reason;
}

void TMainWindow::btSavePicClick(TObject*) {
  // The 2D board takes the game's position and its marks, also when the 3D view is shown.
  RebuildPieces(true, false);
  chess::MarkThreatenedFigures(int8_t(chess::SideToMove));
  RefreshBoard2D();

  DlgSavePic->Title = SavePictureTitle;
  DlgSavePic->Filter = SavePictureFilter;
  DlgSavePic->InitialDir = PicturesFolder();
  if (!DlgSavePic->Execute()) return;
  const std::string path = PictureFileName(DlgSavePic->FileName);
  vcl::TBitmap* board = Brett2D->Picture()->Bitmap();
  std::string error;
  if (!board || !SavePicture(*board, path, error))
    chess::ShowMessageBox(PictureFailedMessage(path, board ? error : "the board has no picture"),
                          chess::TMessageKind::Error);
}

}  // namespace korvane::app
