/*
 * Checks that a jumpsuit opens and closes by playing scale clips and that a reset hides it at
 * once. The fixture builds both clips in code, and the tests compare the Opened() flag, which
 * changes within the call, with the object's scale, which follows as time passes.
 */
#include "game/movement/Jumpsuite.h"

#include <gtest/gtest.h>

#include "engine/animation/AnimationClip.h"
#include "tests/support/TestWorld.h"

namespace {

struct SuitFixture : ::testing::Test {
  testing_support::TestWorld world;
  engine::GameObject& object = world.CreateObject("Jumpsuit");
  Jumpsuite& suit = object.AddComponent<Jumpsuite>();
  engine::Animation& clips = object.AddComponent<engine::Animation>();

  SuitFixture() {
    // Unpacking scales from 0 to 1 and packing from 1 to 0, on all three axes, in 0.3 seconds
    // each.
    for (auto [name, from, to] : {std::tuple{Jumpsuite::kUnpackClip, 0.0f, 1.0f}, std::tuple{Jumpsuite::kPackClip, 1.0f, 0.0f}}) {
      engine::AnimationClip clip;
      clip.name = name;
      for (auto p : {engine::ClipProperty::LocalScaleX, engine::ClipProperty::LocalScaleY, engine::ClipProperty::LocalScaleZ})
        clip.curves.push_back({"", p, engine::AnimationCurve::Linear(0, from, 0.3f, to)});
      clips.AddClip(clip);
    }
    // One frame passes before the tests, so the closed suit has already been scaled to zero.
    world.Frame();
  }
};

TEST_F(SuitFixture, StartsClosedAndHidden) {
  EXPECT_FALSE(suit.Opened());
  EXPECT_EQ(object.transform().LocalScale(), glm::vec3(0));
}

TEST_F(SuitFixture, UnpackOpensItWithItsClipAndPackClosesItEvenWhenAlreadyClosed) {
  suit.Unpack();
  EXPECT_TRUE(suit.Opened());
  EXPECT_TRUE(clips.IsPlaying(Jumpsuite::kUnpackClip));
  // Longer than the 0.3 second clip, so the scale has reached its end value.
  world.RunFor(0.5);
  EXPECT_NEAR(object.transform().LocalScale().x, 1.0f, 1e-4f);
  suit.Pack();
  EXPECT_FALSE(suit.Opened());
  EXPECT_TRUE(clips.IsPlaying(Jumpsuite::kPackClip));
  world.RunFor(0.5);
  suit.Pack();  // an enemy's death packs unconditionally
  EXPECT_TRUE(clips.IsPlaying(Jumpsuite::kPackClip));
}

TEST_F(SuitFixture, AResetHidesEvenAnOpenOrOpeningSuit) {
  suit.Unpack();
  world.RunFor(0.1);  // half-way through the clip
  suit.ResetOnLevelStart();
  EXPECT_FALSE(suit.Opened());
  // Long enough for the unpack clip to finish, so a clip that the reset had left running would
  // show up as a scale of 1.
  world.RunFor(0.5);
  EXPECT_EQ(object.transform().LocalScale(), glm::vec3(0));
}

}  // namespace
