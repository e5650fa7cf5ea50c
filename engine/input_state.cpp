/*
 * Defines the one shared mouse record, zeroed and with no button held.
 */
#include "engine/input_state.h"

namespace korvane::engine {

TMouseState MouseState;

}  // namespace korvane::engine
