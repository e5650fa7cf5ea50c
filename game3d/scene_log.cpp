/*
 * Passes a scene message unchanged to LogError, or to stderr with a newline added.
 */
#include "game3d/scene_log.h"

#include <cstdio>

#include "engine/engine.h"

namespace korvane::game3d {

void SceneLog(const std::string& text) {
  if (engine::TheEngine)
    engine::TheEngine->LogError(text);
  else
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace korvane::game3d
