/*
 * Makes one declaration for each of two signals; the global class of the same name is separate.
 */
#include "app/DemoGameSignalsInstaller.h"

#include "signals/InGameSignals.h"

namespace TavrinDemo {

void GameSignalsInstaller::InstallBindings(engine::di::Container& c) {
  c.DeclareSignalWithInterfaces<Signals::InGame::ScoreIncreasedSignal>();
  c.DeclareSignalWithInterfaces<Signals::InGame::ObstacleHitSignal>();
}

}  // namespace TavrinDemo
