// The start view of an environment fitted to what the player must see and reach: after the
// camera's reset the eye rises above its default height (same look-at point, same heading; under
// the world's top it comes nearer instead) until the board is seen from above enough (its near
// and far rows of squares at least 0.28 of the panel's height apart) and every piece on the board
// has a click point near its top that a click a few pixels off still finds, and the vertical field of view
// widens, where the 3D panel is narrower than the view was made for, until the whole board and
// both rows of captured places lie inside the panel.
#pragma once

#include <cstdint>

#include "platform/d3dx9/d3dx9math.h"

namespace korvane::game3d {

// The field of view the environment asks for (radians, vertical); the fitted one is never
// narrower. Sets the engine's too.
void SetEnvironmentFieldOfView(float FovY);
float EnvironmentFieldOfView();

// The figure a click at panel point (X, Y) names: the piece whose model the nearest hit of the
// pick ray is, or the piece standing on the board cell it hits; -1 for anything else.
int32_t FigureAtScreenPoint(int32_t X, int32_t Y);

// The point a player aims at to take a piece: the top of the piece above its own position,
// a little inside it. False when the piece has no model to test.
bool FigureTop(int32_t Index, d3dx9::D3DXVECTOR3& Point);

// The panel point of a world point through the engine's current view and projection.
bool ScreenPoint(const d3dx9::D3DXVECTOR3& P, int32_t& X, int32_t& Y);

// After the camera's reset: raises the eye until each piece on the board is found near its top,
// then fits the field of view. A reset to the same place again (the Home key) takes the view
// fitted before, whatever the pieces have done since. Nothing while the engine is not
// initialised or there is no board.
void FitStartView();
// The next reset fits anew: the environment or its pieces' sets changed.
void ForgetStartView();
// The pieces took another set or size: the next reset fits anew, and a camera that rests in the
// start view is fitted at once, so that the pieces stay reachable where the player stands.
void RefitStartView();

// The field of view for the recorded start view at the panel's present shape (also after the
// panel changed its size): the environment's own, or wider where the panel is narrower. A camera
// resting in a start view fitted on a panel of another size is fitted anew.
void FitFieldOfView();

}  // namespace korvane::game3d
