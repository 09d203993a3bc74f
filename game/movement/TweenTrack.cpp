/*
 * Fills in the two pure virtuals of Track with bodies that only throw.
 */
#include "game/movement/TweenTrack.h"

#include <stdexcept>

void TweenTrack::Attach(Player&) { throw std::logic_error("TweenTrack::Attach is not implemented"); }

void TweenTrack::Disattach(Player&) { throw std::logic_error("TweenTrack::Disattach is not implemented"); }
