// Included ahead of every source file that sees Box2D's headers (Box2D's own sources and this
// module): Box2D's rotations (b2Rot, b2Sweep, the revolute joint's limits) and its rope call
// sinf, cosf, atan2f and expf, and these turn them into the engine's portable functions, so that
// a flight comes out the same on every machine and in the browser build. Set up in
// cmake/Box2D.cmake.
#pragma once
#include <math.h>
#ifdef __cplusplus
#include <cmath>
extern "C" {
#endif
float fb_sinf(float x);
float fb_cosf(float x);
float fb_atan2f(float y, float x);
float fb_expf(float x);
#ifdef __cplusplus
}
#endif
#define sinf(x) fb_sinf(x)
#define cosf(x) fb_cosf(x)
#define atan2f(y, x) fb_atan2f(y, x)
#define expf(x) fb_expf(x)
