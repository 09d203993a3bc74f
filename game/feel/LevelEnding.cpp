/*
 * Counts a run's headshots and points, and slows time briefly when a win coincides with a kill.
 * Signals drive it: a level start resets the counts, each shooting start puts its enemy under
 * watch, and an enemy's death leaves a time stamp that the win handler compares with its own.
 * OnFrame then holds the slow time scale until the beat's real end time and keeps the summary
 * label current.
 */
#include "game/feel/LevelEnding.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/di/SignalBus.h"
#include "engine/ui/Graphic.h"
#include "game/enemies/Enemy.h"
#include "game/level/LevelManager.h"
#include "game/level/Score.h"
#include "signals/CommonSignals.h"
#include "signals/GameSignals.h"

void LevelEnding::Inject(engine::di::Container& container) {
  _bus = container.TryResolve<engine::di::SignalBus>();
  _levelManager = container.TryResolve<LevelManager>();
  _localization = container.TryResolve<Tavrin::Services::Localization::ILocalizationManager>();
}

void LevelEnding::OnCreate() {
  // The watch gets its calls here, before OnFirstFrame subscribes the handler that adds enemies to
  // it.
  _watch.Start(*this, {.runnerDied = [](GunKeeper&) {},
                       .enemyDied = {},
                       .enemyHit = [this](const engine::Handle<Enemy>&, bool headshot) { _headshots += headshot ? 1 : 0; },
                       .shot = [](const engine::Handle<Gun>&, Bullet&) {}});
}

void LevelEnding::OnFirstFrame() {
  if (!_bus) return;
  using TavrinDemo::Signals::Common::EnterGameSignal;
  using TavrinDemo::Signals::Common::WinSignal;
  if (_bus->IsDeclared<LevelStartSignal>())
    _bus->Subscribe<LevelStartSignal>(
        std::function<void(const LevelStartSignal&)>([this](const LevelStartSignal&) { StartOfRun(); }), this);
  if (_bus->IsDeclared<ShootingStartedSignal>())
    _bus->Subscribe<ShootingStartedSignal>(
        std::function<void(const ShootingStartedSignal&)>([this](const ShootingStartedSignal& s) {
          if (Enemy* e = s.Enemy()) _watch.Watch(*e);
        }),
        this);
  if (_bus->IsDeclared<EnemyDiedSignal>())
    _bus->Subscribe<EnemyDiedSignal>(std::function<void(const EnemyDiedSignal&)>([this](const EnemyDiedSignal&) { OnEnemyDied(); }),
                                     this);
  _bus->Subscribe<WinSignal>(std::function<void(const WinSignal&)>([this](const WinSignal&) { OnWin(); }), this);
  _bus->Subscribe<EnterGameSignal>(std::function<void(const EnterGameSignal&)>([this](const EnterGameSignal&) { EndBeat(); }),
                                   this);
}

// Real time, because OnWin compares it with the same clock.
void LevelEnding::OnEnemyDied() { _lastKill = time().RealTimeSinceStart(); }

void LevelEnding::StartOfRun() {
  _headshots = 0;
  // No clock reading equals -1, so a run won without a kill gets no beat.
  _lastKill = -1;
  const Score* score = FindScore();
  _scoreAtStart = score ? score->Amount() : 0;
}

void LevelEnding::OnWin() {
  // A win in the same moment as a death was won by that kill.
  if (_lastKill != time().RealTimeSinceStart() || beatSeconds <= 0) return;
  // With beatSeconds 1, a win at real time 40 ends its beat at 41, however slow the game runs.
  _beatEnd = time().RealTimeSinceStart() + beatSeconds;
  time().SetTimeScale(beatTimeScale);
}

void LevelEnding::EndBeat() {
  // Without this check, entering the game outside a beat would overwrite a time scale set
  // elsewhere.
  if (!InBeat()) return;
  _beatEnd = 0;
  time().SetTimeScale(1);
}

void LevelEnding::OnFrame() {
  if (InBeat()) {
    // Held every frame: a headshot's own short slow motion ends inside the beat.
    if (time().RealTimeSinceStart() >= _beatEnd)
      EndBeat();
    else
      time().SetTimeScale(beatTimeScale);
  }
  ShowSummary();
}

void LevelEnding::ShowSummary() {
  engine::TextLabel* label = summaryLabel.Get();
  if (!label || !label->gameObject().ActiveInHierarchy()) return;
  // Made only when it changes: this runs every frame.
  const std::int32_t points = LevelPoints();
  // The shown values start at -1, which a headshot count never is, so the first pass writes. A
  // label whose text was emptied is filled again too.
  if (points == _shownPoints && _headshots == _shownHeadshots && !label->Text().empty()) return;
  _shownPoints = points;
  _shownHeadshots = _headshots;
  label->SetText(Summary(points, _headshots, _localization));
}

std::int32_t LevelEnding::LevelPoints() const {
  const Score* score = FindScore();
  // The score carries on from before the run: 100 at the start and 112 now gives 12.
  return score ? score->Amount() - _scoreAtStart : 0;
}

std::string LevelEnding::Summary(std::int32_t points, std::int32_t headshots,
                                 const Tavrin::Services::Localization::ILocalizationManager* localization) {
  // Both keys must exist, or both lines fall back to English, so the two never mix languages.
  if (localization && localization->HasKey("win_points") && localization->HasKey("win_headshots")) {
    const Tavrin::Services::Localization::FormatArgs p{engine::Value(points)}, h{engine::Value(headshots)};
    return localization->Get("win_points", &p) + "\n" + localization->Get("win_headshots", &h);
  }
  return fmt::format("+{} POINTS\n{} HEADSHOT{}", points, headshots, headshots == 1 ? "" : "S");
}

Score* LevelEnding::FindScore() const {
  if (Score* s = _score.Get()) return s;
  for (engine::GameObject* root : world().RootObjects())
    if (Score* s = root->GetComponentInChildren<Score>()) {
      // Kept as a handle, so the search through the roots runs again only while the handle yields
      // nothing.
      _score = s;
      return s;
    }
  return nullptr;
}
