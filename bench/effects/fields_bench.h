// effects-bench's figures of the image arrays: the garden's plant fields drawn at 800 x 600 on
// the OpenGL device (fields-draw) and the layout of a 30 x 30 grass field over a terrain on the
// null device (fields-build).
#pragma once

namespace korvane::bench {

void FieldsBuildFigure();
// 1 when there is no OpenGL device.
int FieldsDrawFigure();

}  // namespace korvane::bench
