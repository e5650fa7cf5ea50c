// table-bench's diagnostic run and pictures: each part of the older game's frame timed with the
// device waited for after it, its triangles and the samples it drew; the shadow volumes' size;
// and the frame as it is presented, saved as a picture.
#pragma once

#include <string>

#include "d3d8/engine.h"

namespace korvane::bench {

// Frames frames after 10 of warm-up; prints one line per part of the frame (mean ms, triangles,
// and the samples that passed the depth and stencil tests in one more frame), then the shadow
// volumes' triangles and the casters that have them.
void PrintTablePasses(d3d8::TEngine& engine, const char* name, int frames);
// The next frame as it is presented, saved as a PNG picture; false (and a message) when it
// cannot be read or written.
bool TakeTableShot(d3d8::TEngine& engine, const std::string& path);

}  // namespace korvane::bench
