// Building triangle meshes for the generated models: surfaces turned from a profile, outlines
// extruded into slabs with rounded rims, boxes, rectangular slabs made of stacked rings, and saving through D3DX's
// .x writer on a null device. Triangles are wound so that their front faces the normal the
// caller wants (Direct3D's clockwise fronts), whatever order the corners come in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::assetgen {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

struct MeshVertex {
  Vec3 position, normal;
  float u = 0, v = 0;
};

struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;     // three per face
  std::vector<std::uint32_t> attributes;  // one per face: its material
  std::uint32_t attribute = 0;            // given to the faces added next

  std::uint32_t Add(const MeshVertex& v);
  // One face, flipped when needed so that its front looks along `wanted`.
  void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, Vec3 wanted);
  // Corners in order around the quad.
  void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, Vec3 wanted);
};

// A point of a turning profile: radius from the y axis and height. `sharp` makes a crease there
// (the faces on either side keep their own normals); elsewhere normals are smoothed.
struct ProfilePoint {
  float r = 0, y = 0;
  bool sharp = false;
};
using Profile = std::vector<ProfilePoint>;

// Appends an elliptic arc around (centreR, centreY) with radii rx (outwards) and ry (up) from one
// angle to another (degrees, 0 = outwards, 90 = up), in `steps` pieces, without its first point.
void AddArc(Profile& profile, float centreR, float centreY, float rx, float ry, float fromDegrees, float toDegrees,
            int steps);

// Turns a profile about the y axis into a closed surface: the profile runs from the axis at the
// bottom along the outside to the axis at the top. Texture u goes around, v along the profile.
void Lathe(Mesh& mesh, const Profile& profile, int segments, Vec3 offset = {});

// A closed curve in the z/y plane through the given points (a Catmull-Rom curve), resampled
// into `count` points evenly spaced along it.
std::vector<std::pair<float, float>> SmoothOutline(const std::vector<std::pair<float, float>>& points, int count);

// An outline in the z/y plane (any orientation, simple polygon) made into a slab along x, capped
// on both sides: a closed solid. Its half thickness at each outline point is halfWidth(z, y), so
// the sides may lean in; the rim is rounded by a quarter circle of radius `bevel` in `bevelSteps`
// pieces (the outline's narrowest part must be wider than twice the bevel).
void Extrude(Mesh& mesh, const std::vector<std::pair<float, float>>& outlineZY,
             const std::function<float(float z, float y)>& halfWidth, float bevel, int bevelSteps);

// Places the vertices from `first` on, built around the origin: scaled (positive factors), turned
// about x and then about z (radians), then moved; their normals follow.
void Pose(Mesh& mesh, std::uint32_t first, Vec3 scale, float turnX, float turnZ, Vec3 move);

// A box from its centre, half sizes and a turn about the y axis (radians).
void Box(Mesh& mesh, Vec3 centre, Vec3 half, float yaw = 0);

// A rectangular block made of horizontal rings (half widths in x and z at a height), bottom to
// top, closed by flat caps: chamfered slabs such as board bases. Heights must increase.
struct SlabRing {
  float halfX, halfZ, y;
};
void Slab(Mesh& mesh, const std::vector<SlabRing>& rings, float textureSpan);

// A material of the saved file: colours and an optional texture name.
struct MeshMaterial {
  float r, g, b;
  float specular = 0.5f, power = 20;
  std::string texture;
};

// Writes the mesh (position, normal, one texture coordinate) with one material per attribute
// through D3DXSaveMeshToX. Throws WriteError with the file name when it cannot.
void SaveMesh(const std::filesystem::path& root, const std::string& relative, const Mesh& mesh,
              const std::vector<MeshMaterial>& materials);

}  // namespace korvane::assetgen
