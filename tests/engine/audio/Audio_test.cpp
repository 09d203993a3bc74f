/*
 * Exercises the audio service above the mixer: loading clips by name, playing them in groups,
 * music, time scale, hold, mute and the record of what was played. The service is opened for
 * manual output, so a test moves time on by calling Render and reads the result from the returned
 * samples, the records or the handles. Most tests write a short sine file into a scratch folder of
 * their own and load it before playing. Recording has to be switched on before the sounds whose
 * records a test reads.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>

#include "engine/audio/Audio.h"
#include "tests/support/TestWorld.h"
#include "tools/sounds/WavFile.h"

namespace fs = std::filesystem;

namespace {

fs::path ScratchDir(const std::string& name) {
  const fs::path dir = fs::path(SWAYSHOT_BINARY_DIR) / "scratch" / "audio" / name;
  // Clears what an earlier run left behind. Two tests using the same name would delete each
  // other's files, so each passes its own.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A mono 16-bit sine file at 22.05 kHz, the shipped sounds' format.
fs::path WriteSine(const fs::path& dir, const std::string& name, double hz, double seconds) {
  // The channel count stays at the Wav type's default. A crest of 12000 is about 0.37 of full
  // scale, so one tone alone has an RMS near 0.26.
  tools::sounds::Wav wav;
  wav.rate = 22050;
  for (int i = 0; i < int(seconds * wav.rate); ++i)
    wav.samples.push_back(std::int16_t(12000 * std::sin(2 * std::numbers::pi * hz * i / wav.rate)));
  const fs::path file = dir / (name + ".wav");
  tools::sounds::WriteWav(file, wav);
  return file;
}

double Rms(const std::vector<float>& out) {
  double sum = 0;
  // Sums in double, so that many small squares are not lost to float rounding; an empty buffer
  // counts as silent instead of dividing by zero.
  for (float v : out) sum += double(v) * v;
  return out.empty() ? 0 : std::sqrt(sum / double(out.size()));
}

// A clip is what its file stores, sample for sample: no conversion to the output's rate and
// channels at load, which would take eight times the memory.
TEST(Audio, KeepsEveryShippedSoundAsItsFileStoresIt) {
  engine::Audio audio(engine::Audio::Output::Manual);
  EXPECT_EQ(audio.DriverName(), "");  // mixing by hand opens no device
  const fs::path sounds = fs::path(SWAYSHOT_SOURCE_DIR) / "assets" / "sounds";
  std::size_t files = 0;
  // Adds the comparison itself, 0 or 1. The folder also holds files that are not sounds, such as
  // sounds.params, and those must not be counted.
  for (const auto& e : fs::directory_iterator(sounds)) files += e.path().extension() == ".wav";
  EXPECT_EQ(audio.LoadFolder(sounds), files);
  const auto shot = audio.Clip("shot_pistol");
  ASSERT_TRUE(shot);
  const auto stored = tools::sounds::ReadWav(sounds / "shot_pistol.wav");
  EXPECT_EQ(shot->rate, stored.rate);
  EXPECT_EQ(shot->channels, stored.channels);
  EXPECT_EQ(shot->samples, stored.samples);
  EXPECT_NEAR(shot->Duration(), double(stored.samples.size()) / stored.channels / stored.rate, 1e-9);
}

TEST(Audio, AFileThatIsNoSoundIsReportedByNameAndPlaysNothing) {
  const fs::path dir = ScratchDir("bad");
  { std::ofstream(dir / "broken.wav") << "not a sound at all"; }
  // Has to exist before the loads, since it is their messages that are checked.
  testing_support::LogCapture log;
  engine::Audio audio(engine::Audio::Output::Manual);
  EXPECT_FALSE(audio.Load("broken", dir / "broken.wav"));
  EXPECT_FALSE(audio.Load("gone", dir / "gone.wav"));
  EXPECT_TRUE(log.Contains((dir / "broken.wav").string()));
  EXPECT_TRUE(log.Contains((dir / "gone.wav").string()));
  // The failed load left nothing under this name, so playing it gives a handle that tests false.
  // The second call is there to show that the message is not repeated.
  EXPECT_FALSE(audio.Play("broken"));
  EXPECT_FALSE(audio.Play("broken"));
  std::size_t unknown = 0;
  for (const auto& l : log.Lines()) unknown += l.find("No sound named broken") != std::string::npos;
  EXPECT_EQ(unknown, 1u);  // once, not every frame
}

TEST(Audio, TheTimeScaleBendsGameSoundsAndMusicButNotTheInterface) {
  const fs::path dir = ScratchDir("bend");
  engine::Audio audio(engine::Audio::Output::Manual);
  ASSERT_TRUE(audio.Load("tone", WriteSine(dir, "tone", 441, 2)));
  audio.SetRecording(true);
  // Started before the time scale changes, to tell a bend applied at the start from one that
  // reaches a running voice.
  const auto early = audio.Play("tone");
  audio.SetTimeScale(0.5f);
  const auto game = audio.Play("tone");
  const auto ui = audio.Play("tone", {.group = engine::SoundGroup::Ui});
  audio.PlayMusic("tone");
  ASSERT_EQ(audio.Records().size(), 4u);
  // A record keeps the pitch the sound started with: this one still reads 1 although the voice
  // itself now runs at 0.5.
  EXPECT_FLOAT_EQ(audio.Records()[0].pitch, 1);
  EXPECT_FLOAT_EQ(audio.Records()[1].pitch, 0.5f);
  EXPECT_FLOAT_EQ(audio.Records()[2].pitch, 1);
  EXPECT_FLOAT_EQ(audio.Records()[3].pitch, 0.5f);
  EXPECT_FLOAT_EQ(audio.CurrentPitch(early), 0.5f);  // already playing: bent as well
  EXPECT_FLOAT_EQ(audio.CurrentPitch(ui), 1);

  // Deep slow motion: game sounds stop at their floor, music at its higher one.
  audio.SetTimeScale(0.05f);
  EXPECT_FLOAT_EQ(audio.CurrentPitch(game), engine::Audio::kMinGameBend);
  EXPECT_FLOAT_EQ(audio.CurrentPitch(audio.Play("tone", {.loop = true, .group = engine::SoundGroup::Music})),
                  engine::Audio::kMinMusicBend);
  audio.SetTimeScale(1);
  // The bend follows the current scale and does not build up, so going back to 1 restores the full
  // pitch after 0.5 and 0.05.
  EXPECT_FLOAT_EQ(audio.CurrentPitch(game), 1);
}

TEST(Audio, TheGameStoppedHoldsItsSoundsWhileMusicAndClicksGoOn) {
  const fs::path dir = ScratchDir("hold");
  engine::Audio audio(engine::Audio::Output::Manual);
  ASSERT_TRUE(audio.Load("tone", WriteSine(dir, "tone", 441, 0.3)));
  // Both ways of stopping the game run on the same service, which is why each pass undoes hold and
  // time scale before it ends.
  for (bool pause : {true, false}) {
    SCOPED_TRACE(pause ? "paused" : "time scale 0");
    const auto game = audio.Play("tone");
    if (pause)
      audio.SetHeld(true);
    else
      audio.SetTimeScale(0);
    const auto click = audio.Play("tone", {.group = engine::SoundGroup::Ui});
    // Longer than the 0.3 s tone: the click runs out, while the game sound could only still be
    // playing if it was held.
    audio.Render(0.5);
    EXPECT_TRUE(audio.IsPlaying(game));
    EXPECT_FALSE(audio.IsPlaying(click));
    audio.SetHeld(false);
    audio.SetTimeScale(1);
    audio.Render(0.5);
    EXPECT_FALSE(audio.IsPlaying(game));
  }
}

TEST(Audio, MutedEverythingIsSilentAndTheRecordSaysSo) {
  const fs::path dir = ScratchDir("mute");
  engine::Audio audio(engine::Audio::Output::Manual);
  ASSERT_TRUE(audio.Load("tone", WriteSine(dir, "tone", 441, 1)));
  audio.SetRecording(true);
  audio.SetMuted(true);
  audio.PlayMusic("tone");
  audio.Play("tone");
  audio.Play("tone", {.group = engine::SoundGroup::Ui});
  EXPECT_EQ(Rms(audio.Render(0.2)), 0.0);
  for (const auto& r : audio.Records()) EXPECT_TRUE(r.muted) << r.sound;
  audio.SetMuted(false);
  // The 1 s tones ran on while muted and have 0.8 s left, so sound returns without playing
  // anything again.
  EXPECT_GT(Rms(audio.Render(0.2)), 0.1);
}

TEST(Audio, MusicLoopsOneAtATime) {
  const fs::path dir = ScratchDir("music");
  engine::Audio audio(engine::Audio::Output::Manual);
  ASSERT_TRUE(audio.Load("menu", WriteSine(dir, "menu", 220, 0.2)));
  ASSERT_TRUE(audio.Load("play", WriteSine(dir, "play", 330, 0.2)));
  audio.SetRecording(true);
  audio.PlayMusic("menu");
  // The tune lasts 0.2 s, so still playing after 0.5 s means that it has looped.
  audio.Render(0.5);
  audio.PlayMusic("menu");  // already playing: goes on, not restarted
  EXPECT_EQ(audio.Records().size(), 1u);
  EXPECT_EQ(audio.MusicName(), "menu");
  audio.PlayMusic("play");
  // The old tune is gone as soon as the new one starts, with no render in between and no overlap
  // of the two.
  EXPECT_EQ(audio.PlayingCount(), 1u);
  EXPECT_EQ(audio.MusicName(), "play");
  // Records are stamped in rendered time: only the 0.5 s pulled above has passed, however long the
  // test took.
  EXPECT_NEAR(audio.Records().back().at, 0.5, 1e-9);
  audio.StopMusic();
  EXPECT_EQ(audio.PlayingCount(), 0u);
}

TEST(Audio, OneServiceAtATimeAndTheDevicePullsItsOwnMix) {
  engine::Audio first(engine::Audio::Output::Manual);
  EXPECT_THROW(engine::Audio second(engine::Audio::Output::Manual), std::logic_error);
  // One stereo frame, left and right: this form of Render fills a buffer the caller owns, two
  // floats for each frame.
  float frame[2];
  // The refused second service must leave the first one working.
  EXPECT_NO_THROW(first.Render(frame, 1));
}

}  // namespace
