#pragma once
// The floating "headshot" message over a hit enemy's head. The object rises along its own up
// axis and goes away after its lifetime; its label, a widget on a screen canvas below it,
// is kept over the object's place on the screen.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/ui/RectTransform.h"

class HeadshotMessage : public engine::Component {
 public:
  float LifeTime() const { return _lifeTime; }
  void SetLifeTime(float seconds) { _lifeTime = seconds; }

  float movementUpSpeed = 5;  // units per second

  static void Describe(engine::TypeBuilder<HeadshotMessage>& t) {
    t.Field("_lifeTime", &HeadshotMessage::_lifeTime)
        .Field("movementUpSpeed", &HeadshotMessage::movementUpSpeed)
        .Field("_label", &HeadshotMessage::_label);
  }

 protected:
  void OnFirstFrame() override;
  void OnPhysicsStep() override;
  void OnAfterFrame() override;

 private:
  float _lifeTime = 1;
  engine::Handle<engine::RectTransform> _label;  // optional: the widget that shows the message
};
