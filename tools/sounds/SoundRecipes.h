#pragma once
// The game's sounds as written parameters (assets/sounds/sounds.params, JSON text; not named
// .json, which the asset checker would read as an asset) and the synthesizer
// that turns them into samples. Every sound is a sum of layers; a layer is an oscillator
// (sine, square, saw, triangle or noise) with a pitch sweep, an envelope, filters, vibrato
// and tremolo, struck once or at a list of times (with notes, for music). A sound is
// normalised to its peak, so nothing clips; a loop wraps its tails to its start so it
// repeats without a seam. Noise comes from a seeded generator: the same parameters always
// give the same samples.
//
//   {"rate": 22050, "sounds": {"click": {"duration": 0.06, "peak": 0.5, "layers": [
//     {"wave": "square", "freq": 1800, "freqEnd": 900, "decay": 0.012, "lowpass": 6000}]}}}

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/sounds/WavFile.h"

namespace tools::sounds {

enum class Wave { Sine, Square, Saw, Triangle, Noise };

struct Strike {
  double time = 0;    // seconds (beats when the sound has a tempo)
  double freq = 0;    // 0: the layer's own frequency
  double length = 0;  // 0: the layer's own length
};

struct Layer {
  Wave wave = Wave::Sine;
  double freq = 440, freqEnd = 0;  // freqEnd 0: no sweep; else exponential over the length
  double length = 0;               // 0: the sound's duration
  double attack = 0.002, decay = 0, release = 0.01;
  double gain = 1;
  double duty = 0.5;
  double lowpass = 0, highpass = 0;          // Hz; 0: off
  double vibratoRate = 0, vibratoDepth = 0;  // Hz, semitones
  double tremoloRate = 0, tremoloDepth = 0;  // Hz, 0..1
  std::uint32_t seed = 1;
  std::vector<Strike> strikes;  // empty: one strike at `start`
  double start = 0;
};

struct SoundRecipe {
  std::string name;
  double duration = 1;  // seconds (beats with a tempo)
  double bpm = 0;       // 0: times in seconds
  double peak = 0.7;    // of full scale
  bool loop = false;
  std::vector<Layer> layers;
};

struct SoundBook {
  std::int32_t rate = 22050;
  std::vector<SoundRecipe> sounds;
};

// Throws std::runtime_error naming the file, the field and what was expected.
SoundBook ReadSoundBook(const std::filesystem::path& file);
SoundBook ParseSoundBook(const std::string& text, const std::string& fileName);

// Mono 16-bit samples at the book's rate.
Wav Synthesize(const SoundRecipe& recipe, std::int32_t rate);

// The largest sample difference between a file and what its recipe makes now, or -1 when
// their rate or length differ.
std::int32_t Drift(const Wav& made, const Wav& stored);

}  // namespace tools::sounds
