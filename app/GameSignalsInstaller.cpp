/*
 * Makes one declaration per signal type when the installers run, with no condition and no state of
 * its own. A new signal of the action game gets its line here.
 */
#include "app/GameSignalsInstaller.h"

#include "signals/CommonSignals.h"
#include "signals/GameSignals.h"

void GameSignalsInstaller::InstallBindings(engine::di::Container& c) {
  // The one signal here that comes from the common set; the other ten are global types.
  c.DeclareSignalWithInterfaces<TavrinDemo::Signals::Common::OpenPrivacyScreenSignal>();
  c.DeclareSignalWithInterfaces<ShootingStartedSignal>();
  c.DeclareSignalWithInterfaces<LevelLoadedSignal>();
  c.DeclareSignalWithInterfaces<LevelStartSignal>();
  c.DeclareSignalWithInterfaces<BossFightStartedSignal>();
  c.DeclareSignalWithInterfaces<TutorialLaserLockSignal>();
  c.DeclareSignalWithInterfaces<TutorialShootedSignal>();
  c.DeclareSignalWithInterfaces<AddScoreSignal>();
  c.DeclareSignalWithInterfaces<ResetDataSignal>();
  c.DeclareSignalWithInterfaces<LevelRestartedSignal>();
  c.DeclareSignalWithInterfaces<EnemyDiedSignal>();
}
