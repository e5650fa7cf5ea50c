// Scene (a) drawn without the device: the cost the Direct3D stand-in adds is measured against it.
#include <QWindow>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/device/scene.h"
#include "platform/d3d9/gl/gl_api.h"
#include "platform/d3d9/gl/gl_context.h"
#include "platform/d3d9/gl/gl_targets.h"

namespace korvane::bench {

namespace {

// Times two plain OpenGL scenes, one of lit lathe solids on a floor and one of 2,000 small
// textured cubes, and answers the mean milliseconds per frame. Each timing function makes its own
// context, window and off-screen back buffer, uploads its geometry, then runs a frame lambda for
// warm-up and again under the clock. A frame clears the back buffer, loads the camera through the
// helper here, draws, copies to the window and swaps, then binds the back buffer again for the
// next frame. The helper works on the current context's matrix stacks, so a context must exist
// before it runs.
void LookAtAndPerspective() {
  // The same camera as the device scene: eye (0, 7, -10) looking at the origin, 45 degrees,
  // left-handed, clip z 0..1 mapped to GL's -1..1 and rows top-down as the device keeps them.
  const float eye[3] = {0, 7, -10};
  // The view direction is (0, -7, 10) / 12.21, about (0, -0.57, 0.82), which gives x = (1, 0, 0)
  // and y = (0, 0.82, 0.57).
  float zaxis[3] = {-eye[0], -eye[1], -eye[2]};
  float len = std::sqrt(zaxis[0] * zaxis[0] + zaxis[1] * zaxis[1] + zaxis[2] * zaxis[2]);
  for (float& v : zaxis) v /= len;
  float xaxis[3] = {zaxis[2], 0, -zaxis[0]};  // up (0, 1, 0) x z
  len = std::sqrt(xaxis[0] * xaxis[0] + xaxis[2] * xaxis[2]);
  xaxis[0] /= len;
  xaxis[2] /= len;
  float yaxis[3] = {zaxis[1] * xaxis[2] - zaxis[2] * xaxis[1], zaxis[2] * xaxis[0] - zaxis[0] * xaxis[2],
                    zaxis[0] * xaxis[1] - zaxis[1] * xaxis[0]};
  auto dot = [](const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  // Direct3D's row-vector matrix and GL's column-vector one have the same memory order, so the
  // array is loaded without a transpose.
  const float view[16] = {xaxis[0], yaxis[0], zaxis[0], 0, xaxis[1], yaxis[1], zaxis[1], 0,
                          xaxis[2], yaxis[2], zaxis[2], 0, -dot(xaxis, eye), -dot(yaxis, eye), -dot(zaxis, eye), 1};
  // ys is about 2.414 and xs about 1.811 at 800 x 600. With q = 50/49, view z = 1 gives z' = -1
  // and w = 1, while z = 50 gives z' = 50 and w = 50: the near and far planes land on -1 and 1.
  float ys = 1.0f / std::tan(3.14159265f / 8), xs = ys / (float(kWidth) / kHeight), zn = 1, zf = 50;
  float q = zf / (zf - zn);
  // Direct3D's projection, then z' = 2z - w and y' = -y.
  const float proj[16] = {xs, 0, 0, 0, 0, -ys, 0, 0, 0, 0, 2 * q - 1, 1, 0, 0, -2 * q * zn, 0};
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(proj);
  // The modelview stack stays selected on return; the callers' push, translate and pop rely on
  // that.
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(view);
}

}  // namespace

// frames must be above zero, since the total time is divided by it.
double RawSceneMsPerFrame(int warmup, int frames) {
  d3d9::gl::GlContext context;
  std::string error;
  if (!context.Create(error)) return -1;
  context.Window()->resize(kWidth, kHeight);
  context.Window()->show();
  d3d9::gl::FramebufferCache framebuffers;
  d3d9::gl::BackBuffer back;
  back.Create(kWidth, kHeight, GL_RGB8, 0, GL_DEPTH24_STENCIL8);
  framebuffers.Bind(back.Colour(), back.Depth());

  Mesh solid = LatheSolid(), floor = Floor();
  struct Buffers { GLuint vb, ib; GLsizei count; };
  // Indices take two bytes each, matching GL_UNSIGNED_SHORT in the draw, and count is the number
  // of indices, not triangles.
  auto upload = [](const Mesh& m) {
    Buffers b{0, 0, GLsizei(m.indices.size())};
    glGenBuffers(1, &b.vb);
    glBindBuffer(GL_ARRAY_BUFFER, b.vb);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.vertices.size() * sizeof(SceneVertex)), m.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &b.ib);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ib);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices.size() * 2), m.indices.data(), GL_STATIC_DRAW);
    return b;
  };
  Buffers floorBuffers = upload(floor);
  Buffers solids[kSolids];
  // Each solid gets its own copy of the same mesh, so that every draw really changes buffers.
  for (Buffers& b : solids) b = upload(solid);

  glViewport(0, 0, kWidth, kHeight);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  const float ambient[4] = {0.25f, 0.25f, 0.25f, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);

  auto frame = [&] {
    glClearColor(0.1f, 0.1f, 0.15f, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    LookAtAndPerspective();
    const float light[4] = {0, 8, -2, 1}, white[4] = {1, 1, 1, 1};
    // GL transforms the position by the modelview matrix current at this call. It must follow the
    // camera and precede any object's translation for (0, 8, -2) to be a world position.
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    // Push and pop keep each translation from adding to the next object's.
    auto draw = [](const Buffers& b, float x, float z, const float* colour) {
      glPushMatrix();
      glTranslatef(x, 0, z);
      glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
      glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colour);
      glBindBuffer(GL_ARRAY_BUFFER, b.vb);
      // The pointer calls record the buffer bound at that moment, so they are repeated after each
      // bind. The pointers are byte offsets: 0 for the position, 12 for the normal after three
      // floats.
      glVertexPointer(3, GL_FLOAT, sizeof(SceneVertex), nullptr);
      glNormalPointer(GL_FLOAT, sizeof(SceneVertex), reinterpret_cast<const void*>(12));
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ib);
      glDrawElements(GL_TRIANGLES, b.count, GL_UNSIGNED_SHORT, nullptr);
      glPopMatrix();
    };
    const float floorColour[4] = {0.5f, 0.45f, 0.4f, 1}, light1[4] = {0.9f, 0.85f, 0.75f, 1}, dark[4] = {0.25f, 0.2f, 0.2f, 1};
    draw(floorBuffers, 0, 0, floorColour);
    for (int i = 0; i < kSolids; ++i) {
      float x, z;
      SolidPlace(i, x, z);
      draw(solids[i], x, z, i < kSolids / 2 ? light1 : dark);
    }
    back.CopyToWindow(framebuffers, context.DefaultFramebuffer(), context.WindowWidth(), context.WindowHeight());
    context.SwapBuffers();
    // Without this the next frame's clear and draws could go to the window's framebuffer.
    framebuffers.Bind(back.Colour(), back.Depth());
  };
  for (int i = 0; i < warmup; ++i) frame();
  // Waits for the warm-up's queued work, which would otherwise be counted in the timed frames; the
  // second glFinish brings the timed frames' own work inside the clock.
  glFinish();
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) frame();
  glFinish();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
  // GL names are deleted while the context, a local of this function, still lives.
  for (Buffers& b : solids) {
    glDeleteBuffers(1, &b.vb);
    glDeleteBuffers(1, &b.ib);
  }
  glDeleteBuffers(1, &floorBuffers.vb);
  glDeleteBuffers(1, &floorBuffers.ib);
  back.Release();
  framebuffers.Clear();
  return ms;
}

double RawSmallDrawsMsPerFrame(int warmup, int frames) {
  d3d9::gl::GlContext context;
  std::string error;
  if (!context.Create(error)) return -1;
  context.Window()->resize(kWidth, kHeight);
  context.Window()->show();
  d3d9::gl::FramebufferCache framebuffers;
  d3d9::gl::BackBuffer back;
  back.Create(kWidth, kHeight, GL_RGB8, 0, GL_DEPTH24_STENCIL8);
  framebuffers.Bind(back.Colour(), back.Depth());
  // A cube of 24 vertices (position, normal, uv) and 36 indices.
  std::vector<float> vertices;
  std::vector<std::uint16_t> indices;
  const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const auto& n : faces) {
    // a lies in the face: the y axis, or x when the normal itself is along y. b = n x a completes
    // the frame, and this order gives the winding that survives back-face culling after the
    // projection's y flip.
    float a[3] = {0, 1, 0};
    if (std::abs(n[1]) > 0.5f) a[0] = 1, a[1] = 0;
    float b[3] = {n[1] * a[2] - n[2] * a[1], n[2] * a[0] - n[0] * a[2], n[0] * a[1] - n[1] * a[0]};
    // Eight floats make a vertex, so the six faces start at 0, 4, 8 and so on to 20.
    auto base = std::uint16_t(vertices.size() / 8);
    const float st[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : st) {
      // The half edge is 0.1: for normal (1, 0, 0) the first corner is (0.1, -0.1, -0.1) with uv
      // (0, 0).
      for (int k = 0; k < 3; ++k) vertices.push_back(0.1f * (n[k] + a[k] * c[0] + b[k] * c[1]));
      vertices.insert(vertices.end(), {n[0], n[1], n[2], (c[0] + 1) / 2, (c[1] + 1) / 2});
    }
    for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(std::uint16_t(base + i));
  }
  GLuint vb = 0, ib = 0, textures[4] = {};
  glGenBuffers(1, &vb);
  glBindBuffer(GL_ARRAY_BUFFER, vb);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * 4), vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &ib);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
  glGenTextures(4, textures);
  std::uint32_t texels[64];
  for (int t = 0; t < 4; ++t) {
    // An 8 x 8 checkerboard whose parity shifts with t. Textures 0 and 2 look alike but are
    // separate objects, so a bind still switches.
    for (int i = 0; i < 64; ++i) texels[i] = ((i % 8 + i / 8 + t) & 1) ? 0xFFFFFFFF : 0xFF306090;
    glBindTexture(GL_TEXTURE_2D, textures[t]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 8, 8, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels);
    // Only level 0 is uploaded; GL's default minifying filter wants mipmaps and would leave the
    // texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  glEnable(GL_TEXTURE_2D);
  glViewport(0, 0, kWidth, kHeight);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  // ONE, ZERO writes the source colour unchanged, so toggling blending costs a state change
  // without altering the colours written.
  glBlendFunc(GL_ONE, GL_ZERO);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  // All cubes share the still-bound buffer, so the pointers are set once: stride 32, normal at 12,
  // uv at 24.
  glVertexPointer(3, GL_FLOAT, 32, nullptr);
  glNormalPointer(GL_FLOAT, 32, reinterpret_cast<const void*>(12));
  glTexCoordPointer(2, GL_FLOAT, 32, reinterpret_cast<const void*>(24));
  auto frame = [&] {
    // glClear obeys the depth mask, and the last cube (1999) leaves it off; without this line the
    // depth buffer would keep the previous frame's values.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    LookAtAndPerspective();
    for (int i = 0; i < 2000; ++i) {
      glPushMatrix();
      // 50 columns, 4 rows and 10 layers: cube 1234 is column 34, row 0, layer 6, at (2.85, 0,
      // 0.9). The 0.3 spacing leaves 0.1 between cubes 0.2 wide.
      glTranslatef(float(i % 50) * 0.3f - 7.35f, float(i / 50 % 4) * 0.3f, float(i / 200) * 0.6f - 2.7f);
      glBindTexture(GL_TEXTURE_2D, textures[i % 4]);
      if (i & 1) glEnable(GL_BLEND);
      else glDisable(GL_BLEND);
      // Bit 0 of i drives blending and bit 1 the depth mask, so the states repeat every four
      // cubes: cube 6 uses texture 2, no blending and no depth writes.
      glDepthMask((i >> 1) & 1 ? GL_FALSE : GL_TRUE);
      glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
      glPopMatrix();
    }
    back.CopyToWindow(framebuffers, context.DefaultFramebuffer(), context.WindowWidth(), context.WindowHeight());
    context.SwapBuffers();
    framebuffers.Bind(back.Colour(), back.Depth());
  };
  for (int i = 0; i < warmup; ++i) frame();
  glFinish();
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) frame();
  glFinish();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
  glDeleteTextures(4, textures);
  glDeleteBuffers(1, &vb);
  glDeleteBuffers(1, &ib);
  back.Release();
  framebuffers.Clear();
  return ms;
}

}  // namespace korvane::bench
