/*
 * Turns a trigger entry by an object that carries a Player component into a broadcast win signal;
 * other colliders are ignored.
 */
#include "game/level/WinningZone.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/movement/Player.h"
#include "signals/CommonSignals.h"

void WinningZone::Inject(engine::di::Container& container) { _bus = &container.Resolve<engine::di::SignalBus>(); }

void WinningZone::OnTriggerEnter(engine::Collider& other) {
  if (other.gameObject().GetComponent<Player>()) _bus->Broadcast<TavrinDemo::Signals::Common::WinSignal>();
}
