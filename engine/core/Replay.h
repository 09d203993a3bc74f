#pragma once
// A replay: what a play of a level starts from and every input fed to the world, each with the
// frame that took it in, plus check points (a state hash every kHashEvery frames, the start of a
// play with its gun, the end of a play with its outcome). Frames count from the frame in which
// the level came in (frame 0).
//
// The bytes are a header, then records in frame order, each a tag, the frames since the record
// before it and its payload; a finished file ends in a footer with a CRC-32 of everything before
// it. A file cut short (a crash) is the same bytes without the footer, so the recorder keeps
// them in one buffer that the crash handler can write as they stand.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Input.h"
#include "engine/core/Time.h"

namespace engine {

// Not a replay, a damaged one, or one this program cannot read.
class ReplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ReplayHeader {
  std::string buildId;
  std::uint64_t seed = 0;  // the random generator's seed as the level came in
  std::int32_t level = 0;  // index in the level list
  std::int32_t score = 0;  // saved progress as the level came in
  std::int32_t levelsCompleted = 0;
  bool agreedToTerms = false;
  float frameDelta = 0.02f;  // seconds each frame stepped
  Time::Clocks clocks;       // the world's clocks as the level came in
  glm::vec2 screenSize{0};   // the user interface's size in pixels, which taps are placed in
};

struct ReplayRecord {
  enum class Kind : std::uint8_t { Input = 1, Hash = 2, PlayStart = 3, PlayEnd = 4, Stop = 5 };
  Kind kind = Kind::Input;
  std::int64_t frame = 0;
  InputEntry input;        // Input
  std::uint32_t hash = 0;  // Hash
  std::string gun;         // PlayStart
  bool won = false;        // PlayEnd
  std::int32_t score = 0;  // PlayEnd: the saved score once the play ended
};

struct Replay {
  static constexpr std::int64_t kHashEvery = 50;
  static constexpr std::uint8_t kFormatVersion = 1;
  static constexpr char kMark[4] = {'S', 'W', 'R', 'P'};

  ReplayHeader header;
  std::vector<ReplayRecord> records;
  bool finished = false;  // had its footer (false: cut short, as by a crash)

  // The last frame any record names: where a playback stops.
  std::int64_t LastFrame() const { return records.empty() ? 0 : records.back().frame; }

  // Reads `bytes`. Throws ReplayError naming what is wrong; `allowCut` accepts bytes without a
  // footer (a crash record's replay).
  static Replay Parse(std::string_view bytes, bool allowCut = false);
  std::string Serialize() const;

 private:
  static void ReadBody(class ReplayReader& r, std::string_view bytes, Replay& replay);
  bool headerRead = false;
};

// Builds replay bytes record by record, in frame order, without a footer until Finish.
class ReplayWriter {
 public:
  explicit ReplayWriter(std::size_t reserve = 0) { _bytes.reserve(reserve); }
  void Begin(const ReplayHeader& header);
  void Add(const ReplayRecord& record);
  // The bytes with a footer, ready for a file; the writer itself stays open for more records.
  std::string Finished() const;
  const std::string& Bytes() const { return _bytes; }
  std::int64_t LastFrame() const { return _lastFrame; }

 private:
  std::string _bytes;
  std::int64_t _lastFrame = 0;
};

std::uint32_t Crc32(std::string_view bytes);

}  // namespace engine
