// The texts' figures of effects-bench (texts.cpp), on an engine already started on the OpenGL
// device: texts-draw and screen-text-new.
#pragma once

namespace korvane::engine {
class TEngine;
}

namespace korvane::bench {

// Prints "effects-bench texts-draw ..." and "effects-bench screen-text-new ...".
void TextFigures(engine::TEngine& e);

}  // namespace korvane::bench
