#pragma once
// One segment of the runner's path through a level. A level chains its tracks by their start
// and end points; the runner is attached to one track at a time.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"

class Player;

class Track : public engine::Component {
 public:
  // How the runner moves on the track.
  enum class CustomRig : std::int32_t { None = 0, Ladder = 1, Rope = 2, Jumpsuit = 3 };

  engine::GameObject* StartPoint() const { return _startPoint.Get(); }
  engine::GameObject* EndPoint() const { return _endPoint.Get(); }
  float SpeedModifier() const { return speedModifier; }
  CustomRig Rig() const { return _customRig; }

  virtual void Attach(Player& player) = 0;
  virtual void Disattach(Player& player) = 0;

  engine::Event<> TrackStart;
  engine::Event<> TrackEnd;

  // Level data.
  float speedModifier = 1;

  static void Describe(engine::TypeBuilder<Track>& t) {
    t.Field("_startPoint", &Track::_startPoint)
        .Field("_endPoint", &Track::_endPoint)
        .Field("speedModifier", &Track::speedModifier)
        .Field("_customRig", &Track::_customRig);
  }

  void SetPoints(engine::GameObject* start, engine::GameObject* end) {
    _startPoint = start;
    _endPoint = end;
  }
  void SetRig(CustomRig rig) { _customRig = rig; }

 protected:
  void OnCreate() override;

  void RaiseTrackStartEvent() {
    if (!TrackStart.Empty()) TrackStart.Invoke();
  }
  void RaiseTrackEndEvent() {
    if (!TrackEnd.Empty()) TrackEnd.Invoke();
  }

 private:
  engine::Handle<engine::GameObject> _startPoint;
  engine::Handle<engine::GameObject> _endPoint;
  CustomRig _customRig = CustomRig::None;
};
