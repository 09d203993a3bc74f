#pragma once
// How a level ends for the player. The kill that wins a level gets a beat: the game runs slowly
// for a moment of real time while the enemy falls (and a boss's bar shows empty); the win
// screen comes up after it (its kill beat) and shows what the level earned, its points and its
// headshots, in the summary label. A level won at the finish line keeps its pace.
//
// It only listens to the duel and the score, and writes the summary into a label of the win
// screen; it changes no rule of play.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/di/Container.h"
#include "engine/ui/Graphic.h"
#include "game/feel/DuelWatch.h"
#include "framework/localization/ILocalizationManager.h"

namespace engine::di {
class SignalBus;
}
class LevelManager;
class Score;

class LevelEnding : public engine::Component, public engine::di::Injectable {
 public:
  float beatSeconds = 1;        // real seconds of the beat
  float beatTimeScale = 0.35f;  // how slowly the game runs in it
  engine::Handle<engine::TextLabel> summaryLabel;

  void Inject(engine::di::Container& container) override;

  bool InBeat() const { return _beatEnd > 0; }
  std::int32_t LevelPoints() const;
  std::int32_t Headshots() const { return _headshots; }
  // "+12 POINTS" and "2 HEADSHOTS", on two lines, in the current language when a localisation
  // table is given (keys "win_points" and "win_headshots").
  static std::string Summary(std::int32_t points, std::int32_t headshots,
                             const Tavrin::Services::Localization::ILocalizationManager* localization = nullptr);

  static void Describe(engine::TypeBuilder<LevelEnding>& t) {
    t.Field("beatSeconds", &LevelEnding::beatSeconds)
        .Field("beatTimeScale", &LevelEnding::beatTimeScale)
        .Field("summaryLabel", &LevelEnding::summaryLabel);
  }

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  engine::di::SignalBus* _bus = nullptr;
  engine::Handle<LevelManager> _levelManager;
  Tavrin::Services::Localization::ILocalizationManager* _localization = nullptr;
  mutable engine::Handle<Score> _score;  // found once
  // What the summary shows now: it is written again only when one of them changes.
  std::int32_t _shownPoints = -1, _shownHeadshots = -1;
  DuelWatch _watch;
  std::int32_t _headshots = 0;
  std::int32_t _scoreAtStart = 0;
  double _lastKill = -1;  // scaled time of the last enemy's death in this run
  double _beatEnd = 0;    // real time the beat ends; 0 when none runs

  Score* FindScore() const;
  void OnEnemyDied();
  void StartOfRun();
  void OnWin();
  void EndBeat();
  void ShowSummary();
};
