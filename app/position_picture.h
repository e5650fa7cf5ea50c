// The picture of the position: where pictures go, the name a chosen file gets, and writing the
// 2D board's picture as a BMP file. The command itself is the main window's btSavePicClick
// (position_picture.cpp).
#pragma once

#include <string>

namespace korvane::vcl {
class TBitmap;
}

namespace korvane::app {

inline constexpr const char* SavePictureTitle = "Aktuelle Stellung speichern";
inline constexpr const char* SavePictureFilter = "Bitmaps (*.bmp)|*.bmp";
inline constexpr const char* SavePictureHint = "Aktuelle Stellung als Bild speichern";
// The folder of pictures in the user's folder: "Pictures", which a build may replace (the older
// build's is "Bilder").
extern std::string PicturesFolderName;

// <user's folder>/<name>, created when it does not exist yet (the path is given either way).
std::string PicturesFolder(const std::string& name = PicturesFolderName);

// The chosen file name with its extension replaced by ".bmp", or ".bmp" added when the name has
// none; a dot in a folder's name or at the start of the file's name is no extension.
std::string PictureFileName(const std::string& chosen);

// Writes the bitmap as a BMP file, whole or not at all (an existing file stays as it was when the
// write fails); false with the reason in `error`.
bool SavePicture(vcl::TBitmap& bitmap, const std::string& path, std::string& error);

// The message of a picture that could not be written.
std::string PictureFailedMessage(const std::string& path, const std::string& reason);

}  // namespace korvane::app
