#include "game/movement/Track.h"

#include "engine/core/Log.h"

void Track::OnCreate() {
  // The level's next-track search and the runner's transition both read these points.
  if (!_startPoint) engine::Log::Error("Track {}: start point is null", gameObject().Name());
  if (!_endPoint) engine::Log::Error("Track {}: end point is null", gameObject().Name());
}
