// Included first by every header that declares the current build's engine, scene or effect
// classes. The older build (d3d8/, compiled with KORVANE_D3D8_BUILD) has classes of the same names
// in korvane::d3d8; one of these headers there would let an unqualified name reach the wrong
// engine, so it refuses to compile. The older build reaches the shared, device-free helpers only
// (geometry.h, frustum.h, collision.h, data_pack.h, utilities.h, slots.h, stop_watch.h,
// input_state.h, runtime_version.h), which do not include this.
#pragma once

#ifdef KORVANE_D3D8_BUILD
#error "a header of the current build's 3D engine, included in the older build (d3d8/)"
#endif
