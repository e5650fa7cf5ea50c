// The pictures of the image arrays' kinds in Textures/: grass tufts, flowers, plants and trees
// standing on the bottom edge of the picture. Image arrays multiply the scene behind them by
// the picture, so the JPEG pictures are painted on white (which leaves the scene unchanged) and
// "plant0.tga" carries an alpha channel, 0 around the plant, which the alpha test cuts.
#pragma once

#include <filesystem>

namespace korvane::assetgen {

// Kinds 1 to 11: "pgrass1.jpg", "pgrass2.jpg", "plant0.tga", "pgrass4.jpg", "pgrass5.jpg",
// "plant1.jpg", "tree1.jpg" ... "tree5.jpg"; and the garden's "plant5.tga", "chunk_19.tga" and
// "tree08.tga" (alpha).
void WritePlantPictures(const std::filesystem::path& root);
// The older build's plant pictures in Textures/d3d8/ ("pgrass1.jpg" ... "pgrass5.jpg",
// "plant1.jpg", "tree1.jpg" ... "tree5.jpg"): the same plants on black, its colour key, since
// that build adds the picture to the scene. WritePlantPictures writes them too.
void WriteOlderPlantPictures(const std::filesystem::path& root);

}  // namespace korvane::assetgen
