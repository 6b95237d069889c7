#pragma once
// Transcendental functions that give the same bits on every machine and in every build.
//
// The C library's sinf, cosf, atan2f, expf and powf differ between libraries (glibc on the
// desktop, musl in the browser build) and even between processors (glibc picks FMA variants at
// run time), and one last-bit difference in a rotation grows into a different flight. These are
// computed in double precision from the four IEEE operations, sqrt, and exact steps (rounding to
// an integer, scaling by a power of two) only, so every conforming machine rounds them alike.
// Accuracy: within one unit in the last place of the float result (the tests check it against
// the C library in double precision).
//
// Everything that feeds the simulation (physics, the game, animation timing, the UI's scrolling)
// uses these; Box2D is built with its sinf/cosf/atan2f/expf mapped onto them
// (engine/physics/Box2DMath.h). Drawing and sound may use <cmath>.

namespace engine {

float Sin(float x);
float Cos(float x);
void SinCos(float x, float& s, float& c);
float Atan2(float y, float x);
float Atan(float x);
float Asin(float x);  // x is clamped to [-1, 1]
float Acos(float x);  // x is clamped to [-1, 1]
float Exp(float x);
float Log(float x);   // NaN below 0, -inf at 0
float Pow(float x, float y);

}  // namespace engine

extern "C" {
// C-linkage names for Box2D's sources (see engine/physics/Box2DMath.h).
float fb_sinf(float x);
float fb_cosf(float x);
float fb_atan2f(float y, float x);
float fb_expf(float x);
}
