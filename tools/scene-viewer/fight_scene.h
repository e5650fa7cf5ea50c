// Scene "fight": the game's plain board (environment 9) with the options' piece sets, one mover
// and at most one victim on it, the move shown as the game shows it (a walk, a hop or a capture
// fight). The engine clock advances a 30th of a second a frame, so that frame N of a shot is the
// same moment of the fight on every machine; the shot is taken at frame N even in the middle of
// the fight's own waits.
#pragma once

#include <string>

namespace korvane::engine {
class TEngine;
}

namespace korvane::viewer {

struct FightOptions {
  std::string mover = "e2";  // the piece standing there at the start goes
  std::string victim = "";   // to this square; an opposing piece there is taken
  std::string shot;          // saved at frame `frames`, then the program ends
  long frames = 60;
};
extern FightOptions gFightOptions;

// A square name "a1" ... "h8"; its mailbox square, or 0 for anything else.
int SquareByName(const std::string& name);
void BuildFight(engine::TEngine& engine);

}  // namespace korvane::viewer
