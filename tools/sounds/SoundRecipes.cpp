/*
 * Turns a JSON sound book into recipes, and a recipe into normalised 16-bit samples.
 * ParseSoundBook checks the whole text first, going from book to sound to layer, and the first bad
 * field stops it with an exception that carries the field's path. Synthesize does no checks of its
 * own and leans on the ranges set while parsing, such as positive durations and non-zero seeds. It
 * adds each strike of each layer into one buffer of doubles, and scales and rounds only once the
 * sum is complete. Drift then compares two such results sample by sample.
 */
#include "tools/sounds/SoundRecipes.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/Quote.h"

namespace tools::sounds {

namespace {

using nlohmann::json;

struct Reader {
  std::string file;

  // Never returns, which is what lets callers go straight on to use the value they have just
  // tested, and lets WaveOf end without a return.
  [[noreturn]] void Fail(const std::string& field, const std::string& expected) const {
    throw std::runtime_error(file + ": " + field + ": expected " + expected);
  }
  // An absent key gives the fallback, which is not held to min and max; a key that is present must
  // be a number in range, so an explicit null is refused. The negated test also turns away NaN,
  // which compares false with everything.
  double Number(const json& obj, const std::string& path, const char* key, double fallback, double min, double max) const {
    if (!obj.contains(key)) return fallback;
    const json& v = obj[key];
    const std::string field = path + "." + key;
    if (!v.is_number()) Fail(field, "a number");
    const double d = v.get<double>();
    if (!(d >= min && d <= max)) {
      std::ostringstream range;
      range << "a number from " << min << " to " << max;
      Fail(field, range.str());
    }
    return d;
  }
};

Wave WaveOf(const Reader& r, const json& layer, const std::string& path) {
  if (!layer.contains("wave")) r.Fail(path + ".wave", "one of sine, square, saw, triangle, noise");
  const json& w = layer["wave"];
  // Anything but a string becomes an empty name, which matches no wave and so ends in the same
  // error as an unknown one.
  const std::string s = w.is_string() ? w.get<std::string>() : "";
  if (s == "sine") return Wave::Sine;
  if (s == "square") return Wave::Square;
  if (s == "saw") return Wave::Saw;
  if (s == "triangle") return Wave::Triangle;
  if (s == "noise") return Wave::Noise;
  r.Fail(path + ".wave", "one of sine, square, saw, triangle, noise");
}

// Equal temperament from note 69 at 440 Hz: 12 notes up doubles it, so 81 gives 880 Hz and 60
// about 261.6 Hz.
double MidiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Times are stored as written. Synthesize later scales start, length and strike times by the
// tempo, but takes attack, decay and release as seconds whatever the bpm.
Layer ParseLayer(const Reader& r, const json& j, const std::string& path) {
  if (!j.is_object()) r.Fail(path, "an object");
  Layer l;
  l.wave = WaveOf(r, j, path);
  l.freq = r.Number(j, path, "freq", l.freq, 1, 20000);
  l.freqEnd = r.Number(j, path, "freqEnd", 0, 0, 20000);
  l.length = r.Number(j, path, "length", 0, 0, 600);
  l.start = r.Number(j, path, "start", 0, 0, 600);
  l.attack = r.Number(j, path, "attack", l.attack, 0, 60);
  l.decay = r.Number(j, path, "decay", 0, 0, 60);
  l.release = r.Number(j, path, "release", l.release, 0, 60);
  l.gain = r.Number(j, path, "gain", 1, 0, 10);
  l.duty = r.Number(j, path, "duty", 0.5, 0.01, 0.99);
  l.lowpass = r.Number(j, path, "lowpass", 0, 0, 20000);
  l.highpass = r.Number(j, path, "highpass", 0, 0, 20000);
  l.vibratoRate = r.Number(j, path, "vibratoRate", 0, 0, 100);
  l.vibratoDepth = r.Number(j, path, "vibratoDepth", 0, 0, 24);
  l.tremoloRate = r.Number(j, path, "tremoloRate", 0, 0, 100);
  l.tremoloDepth = r.Number(j, path, "tremoloDepth", 0, 0, 1);
  // Zero is excluded because Noise would never leave it: shifts and xors of 0 stay 0.
  l.seed = std::uint32_t(r.Number(j, path, "seed", 1, 1, 4294967295.0));
  if (j.contains("notes")) {
    // [time, midi note, length] with the last two optional; a note of 0 keeps the layer's pitch.
    const json& notes = j["notes"];
    if (!notes.is_array()) r.Fail(path + ".notes", "a list of [time, note, length]");
    for (std::size_t i = 0; i < notes.size(); ++i) {
      const json& n = notes[i];
      const std::string np = path + ".notes[" + std::to_string(i) + "]";
      // The shape is checked before n[0] is read, so an empty entry is refused here.
      if (!n.is_array() || n.empty() || n.size() > 3 ||
          !std::all_of(n.begin(), n.end(), [](const json& x) { return x.is_number(); }))
        r.Fail(np, "[time, note, length] of numbers");
      Strike s;
      s.time = n[0].get<double>();
      if (n.size() > 1 && n[1].get<double>() > 0) s.freq = MidiToHz(n[1].get<double>());
      if (n.size() > 2) s.length = n[2].get<double>();
      if (s.time < 0 || s.length < 0) r.Fail(np, "a time and length of at least 0");
      l.strikes.push_back(s);
    }
  }
  if (j.contains("repeat")) {
    // Copies the strikes every `every` for `times` in all.
    const json& rep = j["repeat"];
    if (!rep.is_object()) r.Fail(path + ".repeat", "an object with every and times");
    const double every = r.Number(rep, path + ".repeat", "every", 0, 0, 600);
    const auto times = int(r.Number(rep, path + ".repeat", "times", 1, 1, 256));
    // With no notes, the layer's own start becomes the first strike, so there is something to
    // copy; once strikes exist, Synthesize no longer looks at start.
    if (l.strikes.empty()) l.strikes.push_back({l.start, 0, 0});
    // Copying from a snapshot keeps the loop off a vector that is growing. A strike at 0 with
    // every 0.5 and times 3 gives 0, 0.5 and 1.0.
    const std::vector<Strike> once = l.strikes;
    for (int t = 1; t < times; ++t)
      for (Strike s : once) {
        s.time += every * t;
        l.strikes.push_back(s);
      }
  }
  return l;
}

// A sound's name is its WAV file's name: nothing that could lead out of the output folder.
bool IsPlainFileName(const std::string& name) {
  // Separators are not in the allowed set, and refusing a leading dot also rules out "." and "..".
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
  });
}

SoundRecipe ParseRecipe(const Reader& r, const std::string& name, const json& j) {
  if (!IsPlainFileName(name))
    r.Fail("sounds",
           "sound names that are plain file names (1 to 64 letters, digits, '_', '-' or '.', not starting with '.'), got " +
               engine::QuoteHead(name));
  const std::string path = "sounds." + name;
  if (!j.is_object()) r.Fail(path, "an object");
  SoundRecipe s;
  s.name = name;
  s.bpm = r.Number(j, path, "bpm", 0, 0, 400);
  // Duration is the one required number, so it is tested here before Number could quietly supply
  // its fallback.
  if (!j.contains("duration")) r.Fail(path + ".duration", "a number of seconds (beats with bpm)");
  s.duration = r.Number(j, path, "duration", 1, 0.001, 600);
  s.peak = r.Number(j, path, "peak", s.peak, 0.01, 0.99);
  if (j.contains("loop")) {
    if (!j["loop"].is_boolean()) r.Fail(path + ".loop", "true or false");
    s.loop = j["loop"].get<bool>();
  }
  if (!j.contains("layers") || !j["layers"].is_array() || j["layers"].empty()) r.Fail(path + ".layers", "a list of layers");
  for (std::size_t i = 0; i < j["layers"].size(); ++i)
    s.layers.push_back(ParseLayer(r, j["layers"][i], path + ".layers[" + std::to_string(i) + "]"));
  return s;
}

// A small, fast generator whose output never changes with the compiler or the library.
struct Noise {
  std::uint32_t state;
  // Advances the state and maps it to -1 up to just below 1. The state must start non-zero.
  double Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return double(state) / 2147483648.0 - 1.0;
  }
};

// Phase counts cycles, not radians, and only its fraction matters. With duty 0.25 the square sits
// at 1.5 for a quarter of the cycle and -0.5 for the rest, averaging 0. Noise ignores the phase
// and draws a new value per call.
double Oscillator(Wave wave, double phase, double duty, Noise& noise) {
  const double p = phase - std::floor(phase);
  switch (wave) {
    case Wave::Sine:
      return std::sin(2 * std::numbers::pi * p);
    case Wave::Square:
      return (p < duty ? 1.0 : -1.0) - (2 * duty - 1);  // centred: no thump at a note's ends
    case Wave::Saw:
      return 2 * p - 1;
    case Wave::Triangle:
      return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
    case Wave::Noise:
      return noise.Next();
  }
  return 0;
}

}  // namespace

SoundBook ParseSoundBook(const std::string& text, const std::string& fileName) {
  Reader r{fileName};
  json root;
  try {
    root = json::parse(text);
  } catch (const json::exception& e) {
    // Rethrown as runtime_error so that syntax errors name the file as field errors do.
    throw std::runtime_error(fileName + ": not JSON: " + e.what());
  }
  if (!root.is_object()) r.Fail("(top)", "an object with rate and sounds");
  SoundBook book;
  book.rate = std::int32_t(r.Number(root, "", "rate", book.rate, 8000, 96000));
  if (!root.contains("sounds") || !root["sounds"].is_object() || root["sounds"].empty())
    r.Fail("sounds", "an object of named sounds");
  // This json type keeps object keys sorted, so the sounds come out in name order, not in the
  // order written.
  for (const auto& [name, recipe] : root["sounds"].items()) book.sounds.push_back(ParseRecipe(r, name, recipe));
  return book;
}

SoundBook ReadSoundBook(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error(file.string() + ": cannot open");
  std::stringstream ss;
  ss << in.rdbuf();
  return ParseSoundBook(ss.str(), file.string());
}

Wav Synthesize(const SoundRecipe& recipe, std::int32_t rate) {
  const double unit = recipe.bpm > 0 ? 60.0 / recipe.bpm : 1.0;  // seconds per time unit
  // At 120 bpm a unit is 0.5 s, so 8 beats at 22050 Hz make 88200 samples.
  const auto total = std::size_t(std::llround(recipe.duration * unit * rate));
  // At least one sample, since the loop case takes a remainder by this size.
  std::vector<double> mix(std::max<std::size_t>(total, 1), 0.0);
  const double twoPi = 2 * std::numbers::pi;

  for (const Layer& l : recipe.layers) {
    std::vector<Strike> strikes = l.strikes;
    if (strikes.empty()) strikes.push_back({l.start, 0, 0});
    // One generator per layer, shared by its strikes, so repeated noise hits differ from each
    // other; reordering strikes changes the samples.
    Noise noise{l.seed};
    for (const Strike& s : strikes) {
      const double f0 = s.freq > 0 ? s.freq : l.freq;
      // Taken from the layer's pitch, not the strike's, so every note sweeps by the same interval:
      // 1800 to 900 gives 0.5, and a strike at 1000 ends at 500.
      const double ratio = l.freqEnd > 0 ? l.freqEnd / l.freq : 1.0;
      const double length = (s.length > 0 ? s.length : (l.length > 0 ? l.length : recipe.duration)) * unit;
      const auto begin = std::int64_t(std::llround(s.time * unit * rate));
      const auto count = std::int64_t(std::ceil((length + l.release) * rate));
      // One-pole smoothing factor: 6000 Hz at a rate of 22050 gives about 0.82. The value 1.0
      // passes the input through unchanged.
      const double lpA = l.lowpass > 0 ? 1 - std::exp(-twoPi * l.lowpass / rate) : 1.0;
      const double hpA = l.highpass > 0 ? 1 - std::exp(-twoPi * l.highpass / rate) : 0.0;
      // A tone held through a whole loop runs once round before it is written, so its
      // filters are settled where the loop joins and the seam does not click.
      const bool held = recipe.loop && length * rate >= double(total);
      double phase = 0, low = 0, high = 0;
      // Negative n is the extra round for a held tone. Time stays clamped at 0 there, while phase,
      // noise and filters advance.
      for (std::int64_t n = held ? -std::int64_t(total) : 0; n < count; ++n) {
        const double t = std::max(0.0, double(n) / rate);
        // The sweep reaches its end at length and stays there through the release.
        double f = f0 * std::pow(ratio, std::min(t / length, 1.0));
        if (l.vibratoDepth > 0) f *= std::pow(2.0, l.vibratoDepth / 12 * std::sin(twoPi * l.vibratoRate * t));
        // Adding up the phase keeps the wave continuous while sweep and vibrato change the pitch;
        // computing it from f * t would make it jump.
        phase += f / rate;
        double x = Oscillator(l.wave, phase, l.duty, noise);
        low += lpA * (x - low);
        x = low;
        if (hpA > 0) {
          // The high-pass is the signal minus its own low-passed copy.
          high += hpA * (x - high);
          x -= high;
        }
        double env = l.attack > 0 && t < l.attack ? t / l.attack : 1.0;
        // Decay is a time constant: the level drops to about 37% after that many seconds past the
        // attack.
        if (l.decay > 0 && t > l.attack) env *= std::exp(-(t - l.attack) / l.decay);
        if (t > length) env *= l.release > 0 ? std::max(0.0, 1 - (t - length) / l.release) : 0.0;
        if (l.tremoloDepth > 0) env *= 1 - l.tremoloDepth * (0.5 + 0.5 * std::sin(twoPi * l.tremoloRate * t));
        // Skipped only here, after the oscillator and filters have been updated, as that is the
        // point of the extra round.
        if (n < 0) continue;
        std::int64_t at = begin + n;
        if (recipe.loop)
          at %= std::int64_t(mix.size());
        else if (at >= std::int64_t(mix.size()))
          break;
        // Strikes overlap by addition, and the sum may pass 1 because the final scaling brings it
        // back.
        mix[std::size_t(at)] += l.gain * env * x;
      }
    }
  }

  // A short fade at the very end, so a one-shot never stops on a click.
  if (!recipe.loop) {
    // 5 ms, or 110 samples at 22050 Hz, and never more than the sound itself. The last sample is
    // multiplied by 0.
    const auto fade = std::min<std::size_t>(mix.size(), std::size_t(rate / 200));
    for (std::size_t i = 0; i < fade; ++i) mix[mix.size() - 1 - i] *= double(i) / double(fade);
  }
  double peak = 0;
  for (double v : mix) peak = std::max(peak, std::abs(v));
  // Measured after the fade, so the peak is that of the finished sound. Silence gets scale 0
  // instead of a division by zero.
  const double scale = peak > 0 ? recipe.peak / peak : 0.0;
  Wav wav;
  wav.rate = rate;
  wav.channels = 1;
  wav.samples.reserve(mix.size());
  // A peak of 0.7 lands on 22937.
  for (double v : mix) wav.samples.push_back(std::int16_t(std::lround(std::clamp(v * scale, -1.0, 1.0) * 32767)));
  return wav;
}

std::int32_t Drift(const Wav& made, const Wav& stored) {
  if (made.rate != stored.rate || made.channels != stored.channels || made.samples.size() != stored.samples.size()) return -1;
  std::int32_t worst = 0;
  for (std::size_t i = 0; i < made.samples.size(); ++i)
    worst = std::max(worst, std::abs(std::int32_t(made.samples[i]) - std::int32_t(stored.samples[i])));
  return worst;
}

}  // namespace tools::sounds
