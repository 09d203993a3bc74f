#pragma once
// Declared for tween-driven movement; a level must not put the runner on one.

#include "game/movement/Track.h"

class TweenTrack : public Track {
 public:
  // Both throw std::logic_error ("not implemented") and change nothing.
  void Attach(Player& player) override;
  void Disattach(Player& player) override;

  static void Describe(engine::TypeBuilder<TweenTrack>& t) { t.Base<Track>(); }
};
