// A line for the engine log about the scene (standard error while there is no engine).
#pragma once

#include <string>

namespace korvane::game3d {

void SceneLog(const std::string& text);

}  // namespace korvane::game3d
