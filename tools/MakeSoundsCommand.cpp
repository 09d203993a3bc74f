// swayshot-tools make-sounds: makes the game's sounds from their written parameters
// (assets/sounds/sounds.params) and writes one WAV file per sound beside it. With --check it
// writes nothing and fails when a file has drifted from its parameters.

#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "app/PathOptions.h"
#include "engine/assets/AssetPaths.h"
#include "tools/sounds/SoundRecipes.h"
#include "tools/sounds/WavFile.h"
#include "tools/ToolCommand.h"

namespace {

// An empty path means that the option was not given, and RunMakeSounds then works out the default.
struct MakeSoundsOptions {
  std::string params;
  std::string out;
  bool check = false;
};

// The logarithm of zero is minus infinity, so silence is shown as -120 instead. Full scale, 1.0,
// gives 0, and 0.5 gives about -6.02.
double Decibels(double v) { return v > 0 ? 20 * std::log10(v) : -120.0; }

int RunMakeSounds(const MakeSoundsOptions& o) {
  namespace fs = std::filesystem;
  const fs::path params = o.params.empty() ? engine::FindAssetsRoot() / "sounds" / "sounds.params" : fs::path(o.params);
  // The output folder follows the parameter file, so --params alone also moves where the WAV files
  // are written or looked for.
  const fs::path out = o.out.empty() ? params.parent_path() : fs::path(o.out);
  const auto book = tools::sounds::ReadSoundBook(params);
  // Skipped with --check, which must leave the disk untouched.
  if (!o.check) fs::create_directories(out);
  int drifted = 0;
  for (const auto& recipe : book.sounds) {
    const auto wav = tools::sounds::Synthesize(recipe, book.rate);
    const fs::path file = out / (recipe.name + ".wav");
    double peak = 0, sum = 0;
    for (auto s : wav.samples) {
      // Dividing by 32768 brings 16-bit samples to the range -1 to 1: 16384 becomes 0.5 and -32768
      // becomes a peak of exactly 1.0.
      peak = std::max(peak, std::abs(s / 32768.0));
      sum += (s / 32768.0) * (s / 32768.0);
    }
    // A sound without samples would divide zero by zero, so its level is taken as 0 and printed as
    // -120.
    const double rms = wav.samples.empty() ? 0 : std::sqrt(sum / double(wav.samples.size()));
    std::cout << recipe.name << ": " << double(wav.samples.size()) / wav.rate << " s, peak " << Decibels(peak) << " dBFS, rms "
              << Decibels(rms) << " dBFS";
    if (o.check) {
      // Stays at -1 when the file cannot be read or compared. The reason is printed, the test
      // below counts the sound as drifted, and the loop goes on to the next one.
      std::int32_t drift = -1;
      try {
        drift = tools::sounds::Drift(wav, tools::sounds::ReadWav(file));
      } catch (const std::exception& e) {
        std::cout << " - " << e.what();
      }
      // One step either way is rounding; more is a changed sound.
      if (drift < 0 || drift > 1) {
        ++drifted;
        std::cout << " - DRIFTED from " << file.string();
      }
      std::cout << "\n";
      continue;
    }
    tools::sounds::WriteWav(file, wav);
    std::cout << " -> " << file.string() << "\n";
  }
  if (drifted) std::cerr << drifted << " sound file(s) differ from " << params.string() << ": run make-sounds\n";
  // Without --check nothing is counted as drifted, so a run that writes all its files returns 0.
  return drifted ? 1 : 0;
}

tools::ToolCommand makeSounds{"make-sounds", "Make the game's sounds from assets/sounds/sounds.params", [](CLI::App& cmd) {
                                // Shared with the returned function, because CLI11 writes into
                                // these fields after this setup function has ended.
                                auto o = std::make_shared<MakeSoundsOptions>();
                                cmd.add_option("--params", o->params, "The parameter file (default: assets/sounds/sounds.params)")
                                    ->check(app::NonEmptyPath("a parameter file"));
                                cmd.add_option("--out", o->out, "Where the WAV files go (default: beside the parameter file)")
                                    ->check(app::NonEmptyPath("a folder for the WAV files"));
                                cmd.add_flag("--check", o->check, "Write nothing; fail when a file differs from its parameters");
                                return [o] { return RunMakeSounds(*o); };
                              }};

}  // namespace
