/*
 * Checks curves by evaluating them at chosen times, then clips by playing them on objects and
 * reading the transforms back. Curves are tested within their keys, beyond their ends and with
 * loop and mirror wrapping. Clips are added to an animation component, started by name and
 * advanced with the world's frames, each curve writing one property of the object or of a child
 * found by path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimationCurve.h"
#include "tests/support/TestWorld.h"

using engine::AnimationCurve;
using engine::CurveWrap;
using engine::Keyframe;

TEST(AnimationCurve, EvaluatesHermiteSegmentsWithTheirTangents) {
  const float inf = std::numeric_limits<float>::infinity();
  const AnimationCurve linear = AnimationCurve::Linear(0, 0, 2, 4);
  // Flat tangents at both ends give 3s² - 2s³: at s = 0.25 that is 0.1875 - 0.03125 = 0.15625, the
  // value expected below.
  const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
  // Slope 1 out of the first key and 0 into the second: 1/8 + 3/4 - ... at s = 0.5:
  // h10 * 1 + h01 * 1 = 0.125 + 0.5 = 0.625.
  const AnimationCurve tangents({{0, 0, 0, 1}, {1, 1, 0, 0}});
  // A key is time, value, in tangent, out tangent. An infinite out tangent turns the segment into
  // a step: 1 right up to the next key, then 3.
  const AnimationCurve step({{0, 1, 0, inf}, {1, 3, 0, 0}});
  // Authored out of order: evaluation still follows time.
  const AnimationCurve unsorted = [] {
    AnimationCurve c;
    // With flat tangents the midpoint between 0 and 10 is 5, provided the keys are taken in time
    // order.
    c.SetKeys({{1, 10, 0, 0}, {0, 0, 0, 0}});
    return c;
  }();
  struct Case {
    const char* what;
    const AnimationCurve* curve;
    float time, expected;
  };
  const Case cases[] = {
      {"linear at a key", &linear, 2, 4},
      {"linear inside", &linear, 0.5f, 1},
      {"linear clamped before", &linear, -3, 0},
      {"linear clamped after", &linear, 9, 4},
      {"ease at the middle", &ease, 0.5f, 0.5f},
      {"ease at a quarter", &ease, 0.25f, 0.15625f},
      {"own tangents", &tangents, 0.5f, 0.625f},
      {"infinite tangent holds", &step, 0.99f, 1},
      {"infinite tangent up to the next key", &step, 1, 3},
      {"unsorted keys", &unsorted, 0.5f, 5},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.curve->Evaluate(c.time), c.expected, 1e-5f) << c.what;

  // A curve without keys reads 0, and one with a single key reads that key's value at any time.
  EXPECT_EQ(AnimationCurve().Evaluate(1), 0.0f);
  EXPECT_EQ(AnimationCurve({{3, 7, 0, 0}}).Evaluate(-10), 7.0f);
}

TEST(AnimationCurve, WrapsBeforeAndAfterItsKeys) {
  // The keys span times 1 to 3, so the period is 2 and the value inside is the time minus 1.
  AnimationCurve c = AnimationCurve::Linear(1, 0, 3, 2);
  c.SetPostWrap(CurveWrap::Loop);
  c.SetPreWrap(CurveWrap::PingPong);
  EXPECT_NEAR(c.Evaluate(3.5f), 0.5f, 1e-5f);    // loops back to time 1.5
  EXPECT_NEAR(c.Evaluate(7.25f), 0.25f, 1e-5f);  // 7.25 -> 1.25
  EXPECT_NEAR(c.Evaluate(0.5f), 0.5f, 1e-5f);    // mirrored: 0.5 before the start reads 1.5
  EXPECT_NEAR(c.Evaluate(-2.5f), 0.5f, 1e-5f);   // 3.5 before: past the mirror's far end and back
}

namespace {

// Scales an object evenly on three axes; the empty path points at the object that carries the
// animation.
engine::AnimationClip ScaleClip(const char* name, float from, float to, float length) {
  engine::AnimationClip clip;
  clip.name = name;
  for (auto p : {engine::ClipProperty::LocalScaleX, engine::ClipProperty::LocalScaleY, engine::ClipProperty::LocalScaleZ})
    clip.curves.push_back({"", p, AnimationCurve::Linear(0, from, length, to)});
  return clip;
}

}  // namespace

TEST(Animation, PlaysClipsByNameToTheirLastFrame) {
  testing_support::TestWorld world;
  auto& suit = world.CreateObject("Suit");
  auto& anim = suit.AddComponent<engine::Animation>();
  anim.AddClip(ScaleClip("Unpack", 0, 1, 0.5f));
  anim.AddClip(ScaleClip("Pack", 1, 0, 0.5f));
  world.Frame();

  ASSERT_TRUE(anim.Play("Unpack"));
  EXPECT_EQ(suit.transform().LocalScale(), glm::vec3(0)) << "the first frame is applied at once";
  world.RunFor(0.24);
  // 0.24 of a 0.5 clip is 0.48 of the way from 0 to 1.
  EXPECT_NEAR(suit.transform().LocalScale().y, 0.48f, 1e-4f);
  EXPECT_TRUE(anim.IsPlaying("Unpack"));
  world.RunFor(0.5);
  EXPECT_EQ(suit.transform().LocalScale(), glm::vec3(1)) << "ends exactly on the last frame";
  EXPECT_FALSE(anim.IsPlaying());

  // Played again mid-way, a clip starts over; another clip replaces it.
  anim.Play("Pack");
  world.RunFor(0.1);
  // After 0.1 the scale has shrunk to about 0.8; playing the same clip again must return it to the
  // first frame's 1.
  anim.Play("Pack");
  EXPECT_EQ(suit.transform().LocalScale(), glm::vec3(1));
  world.RunFor(1);
  EXPECT_EQ(suit.transform().LocalScale(), glm::vec3(0));

  // A stopped clip no longer writes.
  anim.Play("Unpack");
  world.RunFor(0.1);
  anim.Stop();
  // A clip still running would overwrite this value in the frames that follow.
  suit.transform().SetLocalScale(glm::vec3(0));
  world.RunFor(0.2);
  EXPECT_EQ(suit.transform().LocalScale(), glm::vec3(0));

  testing_support::LogCapture log;
  EXPECT_FALSE(anim.Play("Missing"));
  EXPECT_TRUE(log.Contains("Missing"));
}

TEST(Animation, DrivesChildrenByPathAndLoops) {
  testing_support::TestWorld world;
  auto& root = world.CreateObject("Root");
  auto& arm = world.CreateObject("Arm", &root.transform());
  auto& hand = world.CreateObject("Hand", &arm.transform());
  auto& anim = root.AddComponent<engine::Animation>();
  engine::AnimationClip wave;
  wave.name = "Wave";
  wave.loop = true;
  wave.curves.push_back({"Arm/Hand", engine::ClipProperty::LocalPositionY, AnimationCurve::Linear(0, 0, 1, 2)});
  wave.curves.push_back({"Arm", engine::ClipProperty::LocalEulerY, AnimationCurve::Linear(0, 0, 1, 90)});
  // No child has this name; its curve must be passed over without stopping the other two.
  wave.curves.push_back({"Nobody", engine::ClipProperty::LocalPositionX, AnimationCurve::Linear(0, 0, 1, 1)});
  anim.AddClip(wave);
  world.Frame();
  anim.Play("Wave");
  // One and a half rounds of a looping clip of length 1 end at 0.5, halfway through both curves: 1
  // of 2 units and 45 of 90 degrees.
  world.RunFor(1.5);
  EXPECT_NEAR(hand.transform().LocalPosition().y, 1.0f, 1e-3f);
  EXPECT_NEAR(arm.transform().LocalEulerAngles().y, 45.0f, 0.1f);
  EXPECT_TRUE(anim.IsPlaying());
}
