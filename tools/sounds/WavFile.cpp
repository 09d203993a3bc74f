/*
 * Converts between samples in memory and 16-bit PCM WAV bytes. EncodeWav builds the whole file in
 * a buffer, which WriteWav puts on disk; ReadWav loads a file and walks its chunks until it
 * reaches the samples. The Put and Get helpers fix the byte order by shifting, so the result does
 * not depend on the machine.
 */
#include "tools/sounds/WavFile.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace tools::sounds {

namespace {
// Lowest byte first: 0x01020304 is stored as 04 03 02 01.
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void PutTag(std::vector<std::uint8_t>& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(tag[i]));
}
// The top byte is widened to unsigned before its shift, since 24 places could reach the sign bit
// of an int.
std::uint32_t Get32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t Get16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
}  // namespace

std::vector<std::uint8_t> EncodeWav(const Wav& wav) {
  const auto dataBytes = std::uint32_t(wav.samples.size() * 2);
  std::vector<std::uint8_t> b;
  b.reserve(44 + dataBytes);
  PutTag(b, "RIFF");
  // This size leaves out the first 8 bytes, the tag and the size itself: 44 - 8 = 36.
  Put32(b, 36 + dataBytes);
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put32(b, 16);
  Put16(b, 1);  // PCM
  Put16(b, std::uint16_t(wav.channels));
  Put32(b, std::uint32_t(wav.rate));
  // Bytes per second: 22050 mono gives 44100.
  Put32(b, std::uint32_t(wav.rate * wav.channels * 2));
  Put16(b, std::uint16_t(wav.channels * 2));
  Put16(b, 16);
  PutTag(b, "data");
  Put32(b, dataBytes);
  for (std::int16_t s : wav.samples) Put16(b, std::uint16_t(s));
  return b;
}

Wav ReadWav(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": cannot open");
  const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), {}};
  auto fail = [&](const std::string& what) { return std::runtime_error(file.string() + ": " + what); };
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    throw fail("not a RIFF WAVE file");
  Wav wav;
  bool haveFormat = false;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::uint32_t size = Get32(b.data() + at + 4);
    const std::uint8_t* body = b.data() + at + 8;
    // Must come before any use of body, which may otherwise point past the buffer.
    if (at + 8 + size > b.size()) throw fail("chunk runs past the end of the file");
    if (!std::memcmp(b.data() + at, "fmt ", 4)) {
      // A longer format chunk is accepted and its extra bytes are ignored.
      if (size < 16 || Get16(body) != 1 || Get16(body + 14) != 16) throw fail("expected 16-bit PCM");
      wav.channels = Get16(body + 2);
      wav.rate = std::int32_t(Get32(body + 4));
      haveFormat = true;
    } else if (!std::memcmp(b.data() + at, "data", 4)) {
      if (!haveFormat) throw fail("data before the format chunk");
      wav.samples.resize(size / 2);
      for (std::size_t i = 0; i < wav.samples.size(); ++i) wav.samples[i] = std::int16_t(Get16(body + 2 * i));
      // Stops at the first data chunk; whatever follows is not examined.
      return wav;
    }
    // Chunks are padded to an even size, so one of 5 bytes advances by 8 + 5 + 1 = 14. Unknown
    // chunks are skipped this way too.
    at += 8 + size + (size & 1);
  }
  throw fail("no data chunk");
}

void WriteWav(const std::filesystem::path& file, const Wav& wav) {
  const auto bytes = EncodeWav(wav);
  const auto tmp = std::filesystem::path(file.string() + ".tmp");
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error(tmp.string() + ": cannot write");
  }
  // The inner block has closed the stream by now, so buffered bytes are flushed before the file
  // takes its final name.
  std::filesystem::rename(tmp, file);
}

}  // namespace tools::sounds
