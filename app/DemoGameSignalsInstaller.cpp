#include "app/DemoGameSignalsInstaller.h"

#include "app/InGameSignals.h"

namespace TavrinDemo {

void GameSignalsInstaller::InstallBindings(engine::di::Container& c) {
  c.DeclareSignalWithInterfaces<Signals::InGame::ScoreIncreasedSignal>();
  c.DeclareSignalWithInterfaces<Signals::InGame::ObstacleHitSignal>();
}

}  // namespace TavrinDemo
