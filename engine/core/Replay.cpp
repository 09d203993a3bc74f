/*
 * Turns a replay into compact bytes and back, checking what it reads. ReplayWriter puts down a
 * header, then records tagged with their kind and the frames passed since the record before, and
 * Finished closes them with an end mark and a checksum. Replay::Parse checks the mark and format
 * version, then ReadBody takes the rest through ReplayReader in exactly the order the writer used.
 * Two failures are kept apart: Cut means the bytes ran out, which a caller may accept once the
 * header is whole, while ReplayError means the content is wrong and is always refused.
 */
#include "engine/core/Replay.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <type_traits>

#include <fmt/format.h>

namespace engine {

namespace {

// std::bit_cast, which libc++ 13 (the web build's toolchain) lacks.
template <class To, class From>
To BitCast(const From& from) {
  // Copying the bytes is the defined way to reinterpret a value; a pointer cast would break the
  // aliasing rules.
  static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

// Lies outside the record kinds 1 to 5, so the reader can tell the end mark from a record by its
// first byte.
constexpr std::uint8_t kFooterTag = 0x7f;
// A text typed in one frame longer than this is not something a player typed.
constexpr std::uint64_t kMostText = 4096;
constexpr std::uint64_t kMostString = 256;

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xac 0x02.
// Zero still takes one byte.
void PutVarint(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}
// Interleaves the signs so that small negative numbers stay short as varints: 0, -1, 1, -2 become
// 0, 1, 2, 3. Cast directly, -1 would take ten bytes.
std::uint64_t ZigZag(std::int64_t v) { return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63); }
std::int64_t UnZigZag(std::uint64_t v) { return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1); }
// Lowest byte first by shifting, so the file is the same whatever the byte order of the machine.
void PutFixed32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void PutFloat(std::string& out, float f) { PutFixed32(out, BitCast<std::uint32_t>(f)); }
void PutDouble(std::string& out, double d) {
  const auto bits = BitCast<std::uint64_t>(d);
  PutFixed32(out, static_cast<std::uint32_t>(bits));
  PutFixed32(out, static_cast<std::uint32_t>(bits >> 32));
}
void PutString(std::string& out, std::string_view s) {
  PutVarint(out, s.size());
  out.append(s);
}

}  // namespace

// Reads what the writer wrote; every out-of-range value is a damaged file.
class ReplayReader {
 public:
  // The bytes end inside a record: a file cut short, or a crash record's replay whose last
  // record was being written.
  struct Cut {};

  // Holds a view, not a copy: the bytes must outlive the reader.
  explicit ReplayReader(std::string_view bytes) : _b(bytes) {}
  bool AtEnd() const { return _at >= _b.size(); }
  std::size_t Offset() const { return _at; }
  std::uint8_t Byte() {
    Need(1);
    return static_cast<std::uint8_t>(_b[_at++]);
  }
  std::uint64_t Varint() {
    std::uint64_t v = 0;
    // Ten bytes of seven bits cover 64 bits, so a tenth byte that still asks for more is damage.
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = Byte();
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    throw Damaged("a number runs on");
  }
  std::int64_t Signed() { return UnZigZag(Varint()); }
  std::int32_t Int32() {
    const std::int64_t v = Signed();
    if (v < INT32_MIN || v > INT32_MAX) throw Damaged("a number is out of range");
    return static_cast<std::int32_t>(v);
  }
  std::uint32_t Fixed32() {
    Need(4);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(_b[_at++])) << (8 * i);
    return v;
  }
  float Float() { return BitCast<float>(Fixed32()); }
  double Double() {
    // Read in its own statement because the operands of | have no fixed order, and the low half
    // comes first in the file.
    const std::uint64_t low = Fixed32();
    return BitCast<double>(low | (static_cast<std::uint64_t>(Fixed32()) << 32));
  }
  std::string String(std::uint64_t most) {
    const std::uint64_t n = Varint();
    // The limit comes before Need, so an absurd length is reported as damage and not mistaken for
    // a file cut short.
    if (n > most) throw Damaged("a text is too long");
    Need(n);
    std::string s(_b.substr(_at, static_cast<std::size_t>(n)));
    _at += static_cast<std::size_t>(n);
    return s;
  }
  // Returns the error instead of throwing it, so that the throw stands at the place of the check.
  ReplayError Damaged(std::string_view what) const {
    return ReplayError(fmt::format("the replay is damaged: {} (at byte {} of {})", what, _at, _b.size()));
  }

 private:
  void Need(std::uint64_t n) const {
    // Compares with what is left, since _at + n could overflow for a huge n. _at never passes the
    // end, so the subtraction cannot wrap.
    if (n > _b.size() - _at) throw Cut{};
  }
  std::string_view _b;
  std::size_t _at = 0;
};

namespace {

// The kind goes first and decides what follows. ReadInput must take the same parts in the same
// order, and the enumerators' numbers are part of the file format.
void PutInput(std::string& out, const InputEntry& e) {
  out.push_back(static_cast<char>(e.kind));
  switch (e.kind) {
    case InputEntry::Kind::KeyDown:
    case InputEntry::Kind::KeyUp:
    case InputEntry::Kind::KeyTap:
      PutVarint(out, static_cast<std::uint64_t>(e.key));
      break;
    case InputEntry::Kind::Pointer:
      out.push_back(static_cast<char>(e.pointer.kind));
      PutVarint(out, ZigZag(e.pointer.pointerId));
      PutFloat(out, e.pointer.position.x);
      PutFloat(out, e.pointer.position.y);
      break;
    case InputEntry::Kind::Text:
      PutString(out, e.text);
      break;
  }
}

InputEntry ReadInput(ReplayReader& r) {
  InputEntry e;
  const std::uint8_t kind = r.Byte();
  // Checked before the cast, because the switch below has no default and would let an unknown kind
  // through as an empty input.
  if (kind < 1 || kind > 5) throw r.Damaged("an input of unknown kind");
  e.kind = static_cast<InputEntry::Kind>(kind);
  switch (e.kind) {
    case InputEntry::Kind::KeyDown:
    case InputEntry::Kind::KeyUp:
    case InputEntry::Kind::KeyTap: {
      const std::uint64_t key = r.Varint();
      // RightShift is the upper bound of accepted keys: a key numbered after it would be refused
      // until this line follows.
      if (key > static_cast<std::uint64_t>(Key::RightShift)) throw r.Damaged("an unknown key");
      e.key = static_cast<Key>(key);
      break;
    }
    case InputEntry::Kind::Pointer: {
      const std::uint8_t pk = r.Byte();
      if (pk > static_cast<std::uint8_t>(PointerEvent::Kind::Move)) throw r.Damaged("a pointer event of unknown kind");
      e.pointer.kind = static_cast<PointerEvent::Kind>(pk);
      e.pointer.pointerId = r.Int32();
      e.pointer.position.x = r.Float();
      e.pointer.position.y = r.Float();
      break;
    }
    case InputEntry::Kind::Text:
      e.text = r.String(kMostText);
      break;
  }
  return e;
}

}  // namespace

// The common CRC-32 of zip and PNG, with the table built on the first call. The text "123456789"
// gives 0xcbf43926, and no bytes at all give 0.
std::uint32_t Crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xff] ^ (crc >> 8);
  return crc ^ 0xffffffffu;
}

// Starts over, so one writer can serve several replays. ReadBody reads these fields in this order;
// a change to either needs the same change in the other, and a new format version to keep older
// files from being misread.
void ReplayWriter::Begin(const ReplayHeader& h) {
  _bytes.clear();
  _lastFrame = 0;
  _bytes.append(Replay::kMark, sizeof Replay::kMark);
  _bytes.push_back(static_cast<char>(Replay::kFormatVersion));
  PutString(_bytes, h.buildId);
  PutVarint(_bytes, h.seed);
  PutVarint(_bytes, ZigZag(h.level));
  PutVarint(_bytes, ZigZag(h.score));
  PutVarint(_bytes, ZigZag(h.levelsCompleted));
  _bytes.push_back(h.agreedToTerms ? 1 : 0);
  PutFloat(_bytes, h.frameDelta);
  for (double d : {h.clocks.time, h.clocks.fixedTime, h.clocks.realTime, h.clocks.unscaledTime, h.clocks.stepPhase})
    PutDouble(_bytes, d);
  PutFloat(_bytes, h.clocks.timeScale);
  PutFloat(_bytes, h.screenSize.x);
  PutFloat(_bytes, h.screenSize.y);
}

void ReplayWriter::Add(const ReplayRecord& r) {
  // The difference is stored unsigned, so a frame may not go back. Frames 100, 160, 150 are stored
  // as 100, 60, 0, and the third reads back as 160.
  const std::int64_t frame = std::max(r.frame, _lastFrame);
  _bytes.push_back(static_cast<char>(r.kind));
  PutVarint(_bytes, static_cast<std::uint64_t>(frame - _lastFrame));
  _lastFrame = frame;
  switch (r.kind) {
    case ReplayRecord::Kind::Input:
      PutInput(_bytes, r.input);
      break;
    case ReplayRecord::Kind::Hash:
      PutFixed32(_bytes, r.hash);
      break;
    case ReplayRecord::Kind::PlayStart:
      PutString(_bytes, r.gun);
      break;
    case ReplayRecord::Kind::PlayEnd:
      _bytes.push_back(r.won ? 1 : 0);
      PutVarint(_bytes, ZigZag(r.score));
      break;
    case ReplayRecord::Kind::Stop:
      break;
  }
}

// Works on a copy, so the writer itself stays open and can take more records afterwards.
std::string ReplayWriter::Finished() const {
  std::string out = _bytes;
  out.push_back(static_cast<char>(kFooterTag));
  // The checksum is taken before its own four bytes are appended, and covers everything from the
  // replay mark through the end tag.
  PutFixed32(out, Crc32(out));
  return out;
}

std::string Replay::Serialize() const {
  ReplayWriter w;
  w.Begin(header);
  for (const ReplayRecord& r : records) w.Add(r);
  // A replay that was read without its end mark is written without one again, so it does not pass
  // for a complete run.
  return finished ? w.Finished() : w.Bytes();
}

Replay Replay::Parse(std::string_view bytes, bool allowCut) {
  // Asking for one byte beyond the mark makes the version byte below readable.
  if (bytes.size() < sizeof kMark + 1 || std::memcmp(bytes.data(), kMark, sizeof kMark) != 0)
    throw ReplayError("this is not a Swayshot replay (it does not start with the replay mark)");
  // Comes before any other field, because the layout of the rest depends on the version.
  if (static_cast<std::uint8_t>(bytes[sizeof kMark]) != kFormatVersion)
    throw ReplayError(fmt::format("the replay is in format {}; this program reads format {}",
                                  static_cast<int>(static_cast<std::uint8_t>(bytes[sizeof kMark])), kFormatVersion));
  Replay replay;
  ReplayReader r(bytes.substr(sizeof kMark + 1));
  try {
    ReadBody(r, bytes, replay);
  } catch (const ReplayReader::Cut&) {
    // A record cut off at the end is dropped where a cut replay is welcome; a header never is.
    if (!allowCut || !replay.headerRead) throw ReplayError("the replay is cut short: it ends in the middle of a record");
  }
  // A file that ends exactly between two records raises no Cut, so the missing end mark is the
  // only sign. With allowCut the records read so far are returned and finished stays false.
  if (!replay.finished && !allowCut)
    throw ReplayError("the replay is cut short: it has no end mark (written by a run that did not finish?)");
  return replay;
}

void Replay::ReadBody(ReplayReader& r, std::string_view bytes, Replay& replay) {
  ReplayHeader& h = replay.header;
  h.buildId = r.String(kMostString);
  h.seed = r.Varint();
  h.level = r.Int32();
  h.score = r.Int32();
  h.levelsCompleted = r.Int32();
  const std::uint8_t agreed = r.Byte();
  if (agreed > 1) throw r.Damaged("the consent flag is neither yes nor no");
  h.agreedToTerms = agreed == 1;
  h.frameDelta = r.Float();
  for (double* d : {&h.clocks.time, &h.clocks.fixedTime, &h.clocks.realTime, &h.clocks.unscaledTime, &h.clocks.stepPhase}) {
    *d = r.Double();
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(*d >= 0 && *d < 1e9)) throw r.Damaged("a clock is out of range");
  }
  h.clocks.timeScale = r.Float();
  if (!(h.clocks.timeScale >= 0 && h.clocks.timeScale <= 100)) throw r.Damaged("the time scale is out of range");
  // Braces evaluate left to right, so x is read before y; function arguments would give no such
  // order.
  h.screenSize = {r.Float(), r.Float()};
  if (!(h.frameDelta > 0 && h.frameDelta <= 1)) throw r.Damaged("the frame length is not a length");
  replay.headerRead = true;
  std::int64_t frame = 0;
  while (!r.AtEnd()) {
    // The reader counts from after the mark and version, so both are added back to get a position
    // in the whole file. Taken before the tag is read.
    const std::size_t recordStart = sizeof kMark + 1 + r.Offset();
    const std::uint8_t tag = r.Byte();
    if (tag == kFooterTag) {
      const std::uint32_t crc = r.Fixed32();
      if (!r.AtEnd()) throw r.Damaged("bytes follow the end mark");
      // The extra byte takes in the end tag, matching what Finished sums.
      if (crc != Crc32(bytes.substr(0, recordStart + 1))) throw ReplayError("the replay is damaged: its checksum does not match");
      replay.finished = true;
      return;
    }
    if (tag < 1 || tag > 5) throw r.Damaged("a record of unknown kind");
    ReplayRecord rec;
    rec.kind = static_cast<ReplayRecord::Kind>(tag);
    const std::uint64_t delta = r.Varint();
    // Bounds each step well below the signed range, so the cast cannot turn it negative and frames
    // never run backwards.
    if (delta > (std::uint64_t{1} << 40)) throw r.Damaged("a frame number is out of range");
    frame += static_cast<std::int64_t>(delta);
    rec.frame = frame;
    switch (rec.kind) {
      case ReplayRecord::Kind::Input:
        rec.input = ReadInput(r);
        break;
      case ReplayRecord::Kind::Hash:
        rec.hash = r.Fixed32();
        // Hashes belong only to frames that are multiples of kHashEvery, so one elsewhere means
        // the frame count or the record is wrong.
        if (frame % kHashEvery != 0) throw r.Damaged("a state hash off its frames");
        break;
      case ReplayRecord::Kind::PlayStart:
        rec.gun = r.String(kMostString);
        break;
      case ReplayRecord::Kind::PlayEnd: {
        const std::uint8_t won = r.Byte();
        if (won > 1) throw r.Damaged("an outcome that is neither won nor lost");
        rec.won = won == 1;
        rec.score = r.Int32();
        break;
      }
      case ReplayRecord::Kind::Stop:
        break;
    }
    // Reached only when the record was read whole, so a Cut partway through loses that record and
    // keeps the ones before it.
    replay.records.push_back(std::move(rec));
  }
}

}  // namespace engine
