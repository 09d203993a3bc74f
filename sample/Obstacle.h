#pragma once
// One pair of columns with a gap between them. Its colliders ride on a kinematic body on this
// object, so their contacts come here: something solid entering the gap's trigger scores, a
// collision with a column is a hit.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/physics2d/Collider2D.h"

namespace TavrinDemo {

class Obstacle : public engine::Component, public engine::ContactListener2D {
 public:
  engine::Handle<engine::GameObject> topObstacle;
  engine::Handle<engine::GameObject> bottomObstacle;
  float columnWidth = 4;
  float columnHeight = 30;
  float testGap = 5;
  float testHeight = 7;

  engine::Event<> Scored;
  engine::Event<> Hit;

  // Opens the gap from `height` to `height + gap` above this object's origin.
  void SetGapAndHeight(float gap, float height);
  void TestSetGapAndHeight() { SetGapAndHeight(testGap, testHeight); }

  // As last set (0 before the first SetGapAndHeight).
  float Gap() const { return _gap; }
  float Height() const { return _height; }

  void OnTriggerEnter2D(engine::Collider2D& other) override;
  void OnCollisionEnter2D(const engine::Collision2D& collision) override;

  static void Describe(engine::TypeBuilder<Obstacle>& t) {
    t.Field("topObstacle", &Obstacle::topObstacle)
        .Field("bottomObstacle", &Obstacle::bottomObstacle)
        .Field("columnWidth", &Obstacle::columnWidth)
        .Field("columnHeight", &Obstacle::columnHeight)
        .Field("testGap", &Obstacle::testGap)
        .Field("testHeight", &Obstacle::testHeight);
  }

 private:
  float _gap = 0;
  float _height = 0;
};

}  // namespace TavrinDemo
