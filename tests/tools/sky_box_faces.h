// The sky box of the garden as the engine draws it, for the tests of its pictures: the corners
// (x, y, z) and texture coordinates of faces -x, +x, -z, +z, top and bottom, each face a
// triangle strip seen from inside. "skyb3.jpg", the sun, lands on face 3 (+z), "skyb2.jpg" on the
// others.
#pragma once

namespace korvane::assetgen::test {

struct SkyCorner {
  int x, y, z;
  float u, v;
};

constexpr SkyCorner kSkyFaces[6][4] = {
    {{-1, -1, -1, 0, 1}, {-1, 1, -1, 0, 0}, {-1, -1, 1, 1, 1}, {-1, 1, 1, 1, 0}},
    {{1, -1, 1, 0, 1}, {1, 1, 1, 0, 0}, {1, -1, -1, 1, 1}, {1, 1, -1, 1, 0}},
    {{1, -1, -1, 0, 1}, {1, 1, -1, 0, 0}, {-1, -1, -1, 1, 1}, {-1, 1, -1, 1, 0}},
    {{-1, -1, 1, 0, 1}, {-1, 1, 1, 0, 0}, {1, -1, 1, 1, 1}, {1, 1, 1, 1, 0}},
    {{-1, 1, 1, 0, 1}, {-1, 1, -1, 0, 0}, {1, 1, 1, 1, 1}, {1, 1, -1, 1, 0}},
    {{-1, -1, -1, 0, 1}, {-1, -1, 1, 0, 0}, {1, -1, -1, 1, 1}, {1, -1, 1, 1, 0}},
};

constexpr const char* SkyFacePicture(int face) { return face == 3 ? "Textures/skyb3.jpg" : "Textures/skyb2.jpg"; }

}  // namespace korvane::assetgen::test
