#pragma once
// 16-bit PCM WAV files, the format the sound maker writes and the drift check reads back.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tools::sounds {

struct Wav {
  std::int32_t rate = 0;
  std::int32_t channels = 1;
  std::vector<std::int16_t> samples;  // interleaved
};

// The exact bytes of the file: a 44-byte RIFF header and the samples, little-endian.
std::vector<std::uint8_t> EncodeWav(const Wav& wav);
// Throws std::runtime_error naming the file and what is wrong with it.
Wav ReadWav(const std::filesystem::path& file);
// Writes to a temporary file beside it and renames it over, so a crash leaves the old file.
void WriteWav(const std::filesystem::path& file, const Wav& wav);

}  // namespace tools::sounds
