/*
 * Drives the mixer by hand and judges it by the samples it returns: each test plays generated sine
 * clips, pulls a chosen number of stereo frames, then checks a voice's position or playing state,
 * or what can be heard in the buffer. For a voice, time passes only as frames are mixed, and
 * successive pulls from one mixer continue where the last one stopped. A bend, hold or mute set
 * between two pulls therefore shows up as a difference between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/audio/AudioMixer.h"

namespace {

constexpr int kRate = 44100;

// A sine of `hz` lasting `seconds`, 16-bit as a file holds it (stereo at the mixer's rate
// unless told otherwise).
std::shared_ptr<engine::AudioClip> Sine(double hz, double seconds, float amplitude = 0.5f, int channels = 2, int rate = kRate) {
  auto clip = std::make_shared<engine::AudioClip>();
  clip->rate = rate;
  clip->channels = channels;
  const auto n = std::size_t(seconds * rate);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / rate);
    // Every channel gets the same value, interleaved by frame. At amplitude 0.5 the crest is
    // stored as about 16384; an amplitude above 1 would no longer fit 16 bits.
    for (int c = 0; c < channels; ++c) clip->samples.push_back(std::int16_t(std::lround(v * 32767)));
  }
  return clip;
}

std::vector<float> Mix(engine::AudioMixer& m, std::size_t frames) {
  std::vector<float> out(frames * 2);
  m.Mix(out.data(), frames);
  return out;
}

// Upward zero crossings of the left channel, and the last frame that is not silent.
struct Heard {
  int crossings = 0;
  std::size_t lastSound = 0;
};
Heard Listen(const std::vector<float>& out) {
  Heard h;
  for (std::size_t f = 1; f < out.size() / 2; ++f) {
    // Needs a strictly negative sample first, so a sample landing exactly on zero is not counted
    // twice. The rise from a clip's opening zero is missed, which can put the count one off the
    // number of cycles.
    if (out[2 * (f - 1)] < 0 && out[2 * f] >= 0) ++h.crossings;
    if (std::abs(out[2 * f]) > 1e-4f) h.lastSound = f;
  }
  return h;
}

TEST(AudioMixer, PitchAndBendSetHowHighAndHowLongAVoicePlays) {
  struct Case {
    float pitch, bend;
    int channels = 2, rate = kRate;
  };
  // The shipped sounds are mono at half the output's rate: they play at their own pitch, on both sides.
  for (Case c : {Case{1, 1}, Case{0.5f, 1}, Case{1, 0.5f}, Case{2, 1}, Case{1, 0.25f}, Case{1, 1, 1, kRate / 2},
                 Case{1, 0.5f, 1, kRate / 2}}) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " bend " << c.bend << " channels " << c.channels << " rate "
                                    << c.rate);
    engine::AudioMixer m(kRate);
    m.SetGroupBend(engine::SoundGroup::Game, c.bend);
    const auto id = m.Play(Sine(441, 0.2, 0.5f, c.channels, c.rate), 1, c.pitch, false, engine::SoundGroup::Game);
    EXPECT_FLOAT_EQ(m.Speed(id), c.pitch * c.bend);
    // Two seconds leave room for the slowest case: a bend of 0.25 stretches the 0.2 s clip to 0.8
    // s.
    const auto out = Mix(m, kRate * 2);
    for (std::size_t f = 0; f < out.size() / 2; ++f) ASSERT_EQ(out[2 * f], out[2 * f + 1]) << "frame " << f;
    const auto heard = Listen(out);
    const double speed = c.pitch * c.bend;
    EXPECT_NEAR(heard.crossings, 441 * 0.2, 2);                        // every cycle of the clip is heard once...
    EXPECT_NEAR(double(heard.lastSound) / kRate, 0.2 / speed, 0.002);  // ...stretched or squeezed
    EXPECT_FALSE(m.IsPlaying(id));
  }
}

TEST(AudioMixer, ABendChangesWhatIsAlreadyPlaying) {
  engine::AudioMixer m(kRate);
  const auto id = m.Play(Sine(441, 1.0), 1, 1, false, engine::SoundGroup::Game);
  Mix(m, kRate / 10);
  EXPECT_NEAR(m.Position(id), 0.1, 1e-6);
  m.SetGroupBend(engine::SoundGroup::Game, 0.5f);
  const auto heard = Listen(Mix(m, kRate / 10));
  // Positions are seconds of the clip, not of output: 0.1 s at full speed plus 0.1 s at half speed
  // is 0.1 + 0.05.
  EXPECT_NEAR(m.Position(id), 0.15, 1e-6);
  EXPECT_NEAR(heard.crossings, 441 * 0.05, 2);
}

TEST(AudioMixer, AHeldGroupWaitsWhileTheOthersPlayOn) {
  engine::AudioMixer m(kRate);
  const auto game = m.Play(Sine(441, 1.0), 1, 1, false, engine::SoundGroup::Game);
  const auto ui = m.Play(Sine(441, 1.0), 1, 1, false, engine::SoundGroup::Ui);
  m.SetGroupHeld(engine::SoundGroup::Game, true);
  Mix(m, kRate / 4);
  // Exactly zero: a held voice keeps its place, so it later plays from its start with nothing
  // skipped.
  EXPECT_EQ(m.Position(game), 0);
  EXPECT_NEAR(m.Position(ui), 0.25, 1e-6);
  m.SetGroupHeld(engine::SoundGroup::Game, false);
  Mix(m, kRate / 4);
  EXPECT_NEAR(m.Position(game), 0.25, 1e-6);
}

TEST(AudioMixer, MutingSilencesTheOutputWhileVoicesRunOn) {
  engine::AudioMixer m(kRate);
  const auto id = m.Play(Sine(441, 0.5), 1, 1, false, engine::SoundGroup::Music);
  m.SetMuted(true);
  const auto out = Mix(m, kRate / 5);
  for (float v : out) ASSERT_EQ(v, 0.0f);
  EXPECT_NEAR(m.Position(id), 0.2, 1e-6);
  m.SetMuted(false);
  // The first 0.2 s of the clip went by unheard; the next 0.2 s holds about 88 cycles, well over
  // the 50 asked for.
  EXPECT_GT(Listen(Mix(m, kRate / 5)).crossings, 50);
}

TEST(AudioMixer, AnEndedVoicesIdNeverReachesTheVoiceInItsSlot) {
  engine::AudioMixer m(kRate);
  const auto first = m.Play(Sine(441, 0.01), 1, 1, false, engine::SoundGroup::Game);
  // 4410 frames run far past the clip's 441, so the voice ends by itself and gives up its slot.
  Mix(m, kRate / 10);
  ASSERT_FALSE(m.IsPlaying(first));
  const auto second = m.Play(Sine(441, 1.0), 1, 1, false, engine::SoundGroup::Game);
  EXPECT_EQ(second.index, first.index);  // the slot is reused...
  m.Stop(first);                         // ...but the old id stops nothing
  m.SetPitch(first, 3);
  EXPECT_TRUE(m.IsPlaying(second));
  EXPECT_FLOAT_EQ(m.Pitch(second), 1);
  EXPECT_FALSE(m.Play(nullptr, 1, 1, false, engine::SoundGroup::Game));
}

TEST(AudioMixer, ALoopWrapsAndTheSumNeverLeavesFullScale) {
  engine::AudioMixer m(kRate);
  const auto loop = m.Play(Sine(441, 0.1, 0.9f), 1, 1, true, engine::SoundGroup::Music);
  for (int i = 0; i < 3; ++i) m.Play(Sine(441, 0.5, 0.9f), 1, 1, false, engine::SoundGroup::Game);
  // Half a second is five passes of the 0.1 s loop and just the length of the one-shots, so a wrap
  // and their end both fall at the end of this pull.
  const auto out = Mix(m, kRate / 2);
  float peak = 0;
  for (float v : out) peak = std::max(peak, std::abs(v));
  // Unclamped, the crests would add up to 4 * 0.9 = 3.6.
  EXPECT_EQ(peak, 1.0f);  // four loud voices in phase: clamped, not wrapped round
  EXPECT_TRUE(m.IsPlaying(loop));
  // The tolerance is one clip length, so a position just before or just after the wrap passes,
  // while one that ran on to 0.5 s fails.
  EXPECT_NEAR(m.Position(loop), 0.0, 0.1);
  m.StopGroup(engine::SoundGroup::Music);
  EXPECT_FALSE(m.IsPlaying(loop));
  EXPECT_EQ(m.PlayingCount(), 0u);  // the one-shots ended at 0.5 s too
}

}  // namespace
