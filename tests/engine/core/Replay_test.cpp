// Replay bytes: every record kind reads back as written, cut and damaged files are told apart
// from good ones, and the input journal hands each feeding call to the frame that takes it in,
// so that feeding the journal again gives the same input state.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Replay.h"

namespace {

using engine::InputEntry;
using engine::Replay;
using engine::ReplayError;
using engine::ReplayRecord;
using Kind = ReplayRecord::Kind;

ReplayRecord InputAt(std::int64_t frame, InputEntry e) {
  ReplayRecord r;
  r.frame = frame;
  r.input = std::move(e);
  return r;
}

Replay Sample() {
  Replay r;
  r.header.buildId = "abc123+0badf00d";
  r.header.seed = 0xfedcba9876543210ull;
  r.header.level = 7;
  r.header.score = -3;  // signed values survive
  r.header.levelsCompleted = 21;
  r.header.agreedToTerms = true;
  r.header.frameDelta = 1.0f / 60;
  r.header.clocks = {86.42, 86.4, 90.1, 88.0, 0.01, 0.5f};
  r.header.screenSize = {540, 960};
  r.records.push_back(
      InputAt(3, {InputEntry::Kind::Pointer, engine::Key::Unknown, {engine::PointerEvent::Kind::Down, {270.25f, 480.5f}, 2}, {}}));
  r.records.push_back(InputAt(3, {InputEntry::Kind::KeyTap, engine::Key::Escape, {}, {}}));
  r.records.push_back(InputAt(4, {InputEntry::Kind::Text, engine::Key::Unknown, {}, "replay save"}));
  ReplayRecord start;
  start.kind = Kind::PlayStart;
  start.frame = 9;
  start.gun = "Shotgun";
  r.records.push_back(start);
  ReplayRecord hash;
  hash.kind = Kind::Hash;
  hash.frame = 50;
  hash.hash = 0xdeadbeef;
  r.records.push_back(hash);
  ReplayRecord end;
  end.kind = Kind::PlayEnd;
  end.frame = 1000000;  // long gaps between records
  end.won = true;
  end.score = 123456;
  r.records.push_back(end);
  r.finished = true;
  return r;
}

TEST(Replay, EveryRecordReadsBackAsWritten) {
  const Replay a = Sample();
  const Replay b = Replay::Parse(a.Serialize());
  EXPECT_TRUE(b.finished);
  EXPECT_EQ(b.header.buildId, a.header.buildId);
  EXPECT_EQ(b.header.seed, a.header.seed);
  EXPECT_EQ(b.header.level, 7);
  EXPECT_EQ(b.header.score, -3);
  EXPECT_EQ(b.header.levelsCompleted, 21);
  EXPECT_TRUE(b.header.agreedToTerms);
  EXPECT_EQ(b.header.frameDelta, a.header.frameDelta);
  EXPECT_EQ(b.header.clocks.time, 86.42);  // bit for bit: timers compare against these
  EXPECT_EQ(b.header.clocks.stepPhase, 0.01);
  EXPECT_EQ(b.header.clocks.timeScale, 0.5f);
  EXPECT_EQ(b.header.screenSize, a.header.screenSize);
  ASSERT_EQ(b.records.size(), a.records.size());
  for (std::size_t i = 0; i < a.records.size(); ++i) {
    const ReplayRecord &x = a.records[i], &y = b.records[i];
    EXPECT_EQ(y.kind, x.kind) << i;
    EXPECT_EQ(y.frame, x.frame) << i;
    EXPECT_TRUE(y.input == x.input) << i;
    EXPECT_EQ(y.hash, x.hash) << i;
    EXPECT_EQ(y.gun, x.gun) << i;
    EXPECT_EQ(y.won, x.won) << i;
    EXPECT_EQ(y.score, x.score) << i;
  }
  EXPECT_EQ(b.LastFrame(), 1000000);
}

TEST(Replay, RefusesWhatIsNotAWholeReplayOfThisFormat) {
  const std::string good = Sample().Serialize();
  std::string flipped = good;
  flipped[flipped.size() / 2] ^= 0x10;
  std::string newer = good;
  newer[4] = 2;
  std::string trailing = good + "x";
  std::string picture(72, '\0');
  picture.replace(0, 8, "\x89PNG\r\n\x1a\n", 8);
  const struct {
    const char* what;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"nothing", "", "not a Swayshot replay"},
      {"a picture", picture, "not a Swayshot replay"},
      {"a newer format", newer, "format 2"},
      {"a changed byte", flipped, "damaged"},
      {"bytes after the end", trailing, "damaged"},
      {"a cut-off file", good.substr(0, good.size() - 30), "cut short"},
      {"a cut in the header", good.substr(0, 12), "cut short"},
  };
  for (const auto& c : cases) {
    try {
      Replay::Parse(c.bytes);
      ADD_FAILURE() << c.what << " was read";
    } catch (const ReplayError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST(Replay, ACrashRecordsCutBytesReadUpToTheirLastWholeRecord) {
  engine::ReplayWriter w;
  const Replay sample = Sample();
  w.Begin(sample.header);
  for (std::size_t i = 0; i < 4; ++i) w.Add(sample.records[i]);
  const Replay cut = Replay::Parse(w.Bytes(), /*allowCut=*/true);
  EXPECT_FALSE(cut.finished);
  ASSERT_EQ(cut.records.size(), 4u);
  EXPECT_EQ(cut.records.back().gun, "Shotgun");
  EXPECT_THROW(Replay::Parse(w.Bytes()), ReplayError);
  // A record the crash came in the middle of is left out; a cut header is never read.
  EXPECT_EQ(Replay::Parse(w.Bytes().substr(0, w.Bytes().size() - 2), true).records.size(), 3u);
  EXPECT_THROW(Replay::Parse(w.Bytes().substr(0, 20), true), ReplayError);
  // The writer stays open after handing out a finished copy.
  EXPECT_TRUE(Replay::Parse(w.Finished()).finished);
  w.Add(sample.records[4]);
  EXPECT_EQ(Replay::Parse(w.Finished()).records.size(), 5u);
}

TEST(InputJournal, HandsEachCallToTheFrameThatTakesItInAndFeedingItAgainGivesTheSameInput) {
  engine::Input live;
  std::vector<std::vector<InputEntry>> frames;
  int frame = 0;
  live.SetJournal([&](const std::vector<InputEntry>& taken) {
    frames.resize(static_cast<std::size_t>(frame) + 1);
    frames[static_cast<std::size_t>(frame)] = taken;
  });
  // Frame 0 takes a tap of a key and a press; frame 1 nothing; frame 2 a release and text.
  live.TapKey(engine::Key::Escape);
  live.PointerDown({10, 20}, 1);
  ++frame;
  live.BeginFrame();
  ++frame;
  live.BeginFrame();
  live.ReleaseKey(engine::Key::A);
  live.PressKey(engine::Key::A);
  live.Type("hi");
  ++frame;
  live.BeginFrame();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[1].size(), 2u);
  EXPECT_TRUE(frames[2].empty());  // a frame with no input is not reported
  EXPECT_EQ(frames[3].size(), 3u);

  engine::Input again;
  std::vector<bool> escapeHeld;
  for (std::size_t f = 1; f < frames.size(); ++f) {
    for (const InputEntry& e : frames[f]) again.Feed(e);
    again.BeginFrame();
    escapeHeld.push_back(again.GetKey(engine::Key::Escape));
  }
  EXPECT_EQ(escapeHeld, (std::vector<bool>{true, false, false}));  // a tap is down for one frame
  EXPECT_TRUE(again.GetKey(engine::Key::A));
  EXPECT_EQ(again.TextTyped(), "hi");
  // Without a journal nothing is kept.
  engine::Input quiet;
  quiet.TapKey(engine::Key::B);
  quiet.BeginFrame();
  EXPECT_TRUE(quiet.GetKeyDown(engine::Key::B));
}

}  // namespace
