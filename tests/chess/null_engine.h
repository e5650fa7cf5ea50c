// An engine on the null device in full screen, as TheEngine, for game-control tests: rendering
// draws nothing and needs no display.
#pragma once

#include <vector>

#include "engine/engine.h"
#include "platform/d3d9/null_backend.h"

namespace korvane::chess {

class NullEngine {
 public:
  // depthFormats: the depth formats the null adapter offers (its defaults when empty).
  explicit NullEngine(std::vector<d3d9::D3DFORMAT> depthFormats = {}) {
    d3d9::UseBackend(d3d9::BackendKind::Null);
    d3d9::ResetNullConfig();
    if (!depthFormats.empty()) d3d9::NullConfig().depthFormats = depthFormats;
    engine::TheEngine = new engine::TEngine;
    engine::TheEngine->Init(nullptr);
  }
  ~NullEngine() {
    delete engine::TheEngine;
    d3d9::ResetNullConfig();
  }
  NullEngine(const NullEngine&) = delete;
  NullEngine& operator=(const NullEngine&) = delete;
  engine::TEngine* operator->() const { return engine::TheEngine; }
};

}  // namespace korvane::chess
