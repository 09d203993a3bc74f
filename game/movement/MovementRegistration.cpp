/*
 * Enters the runner, track, tap-button and suit types in the shared type registry, the player
 * settings as a config asset, and two handlers in the method table.
 */
#include "game/movement/MovementRegistration.h"

#include "engine/assets/AssetTypes.h"
#include "engine/core/Reflection.h"
#include "engine/ui/MethodTable.h"
#include "game/movement/Jumpsuite.h"
#include "game/movement/Player.h"
#include "game/movement/PlayerConfig.h"
#include "game/movement/SplineTrack.h"
#include "game/movement/TappingButton.h"
#include "game/movement/TweenTrack.h"

void RegisterMovementTypes() {
  auto& r = engine::TypeRegistry::Instance();
  engine::RegisterConfigAsset<PlayerConfig>("PlayerConfig", PlayerConfig::kMenuPath, PlayerConfig::kDefaultName);
  r.Register<Player>("Player");
  r.Register<SplineTrack>("SplineTrack");
  r.Register<TweenTrack>("TweenTrack");
  r.Register<TappingButton>("TappingButton");
  r.Register<Jumpsuite>("Jumpsuite");
  // Calls that scene data makes: a press on the tap element, a spline's end on its track.
  static const bool methods = [] {
    // The static initialiser runs once per process, so a second call of this function repeats the
    // type registrations above but not these.
    auto& m = engine::MethodTable::Instance();
    m.Register<TappingButton>("PointerDownHandle", &TappingButton::PointerDownHandle);
    m.Register<SplineTrack>("TrackEndHandler", &SplineTrack::TrackEndHandler);
    return true;
  }();
  (void)methods;
}
