#pragma once
// Damped following that does not depend on the frame rate. A damping time d means that
// after d seconds only 1 % of a distance to a resting target is left. Between two frames the
// target is taken to move in a straight line, and the follower's exact path toward it is
// used, so a target moving steadily is followed the same way at 30 and at 120 frames a
// second. A damping of 0 (or less) follows rigidly.

namespace engine {

// The follower at `current`, its target moving from `previousTarget` to `target` during
// `dt` seconds: where the follower is at the end of those seconds.
float DampTowards(float current, float previousTarget, float target, float damping, float dt);

// The same for angles in degrees, the short way round.
float DampAngleTowards(float current, float previousTarget, float target, float damping, float dt);

// The signed difference b - a of two angles in degrees, in [-180, 180).
float DeltaAngle(float a, float b);

}  // namespace engine
