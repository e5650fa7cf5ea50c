// Contact sheets of the generated materials: "materials", a white and a black queen of the
// default set in each of the sixteen piece materials (R switches reflections, where a material
// has cube maps); "strips", the thirteen strips of the 2D board's piece pictures.
#pragma once

namespace korvane::engine {
class TEngine;
}

namespace korvane::viewer {

void BuildMaterials(engine::TEngine& engine);
void MaterialsKey(engine::TEngine& engine, unsigned key);
void BuildStrips(engine::TEngine& engine);

}  // namespace korvane::viewer
