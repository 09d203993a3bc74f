/*
 * Checks the shipped sound files against the parameters they are made from, and the tools that
 * make them. The first two tests read the sound book and the stored WAV files from the source
 * tree, comparing each file with a fresh synthesis and then checking its level, length and ending.
 * The others feed small inputs to the parser, the synthesizer and the WAV reader and writer,
 * including broken ones, whose error must say what is wrong. Changing a recipe or the synthesis
 * without making the files again fails here.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "tools/sounds/SoundRecipes.h"
#include "tools/sounds/WavFile.h"

namespace fs = std::filesystem;
using namespace tools::sounds;

namespace {

const fs::path kSounds = fs::path(SWAYSHOT_SOURCE_DIR) / "assets" / "sounds";

// The shipped files are what their parameters make: edit sounds.params, then run
// `swayshot-tools make-sounds` and commit both.
TEST(SoundFiles, EveryFileIsWhatItsParametersMake) {
  const SoundBook book = ReadSoundBook(kSounds / "sounds.params");
  std::set<std::string> named;
  for (const auto& recipe : book.sounds) {
    SCOPED_TRACE(recipe.name);
    named.insert(recipe.name + ".wav");
    const Wav made = Synthesize(recipe, book.rate);
    const Wav stored = ReadWav(kSounds / (recipe.name + ".wav"));
    // A difference of 1 is let through, so rounding a sample the other way is no drift.
    EXPECT_LE(Drift(made, stored), 1) << "drifted (-1: another length or rate): run swayshot-tools make-sounds";
    // Needed beside the upper limit: the -1 for another length or rate would pass that one.
    EXPECT_GE(Drift(made, stored), 0);
  }
  // The other direction: a WAV file left behind after its recipe was renamed or removed is caught
  // here, since the loop above only visits recipes.
  for (const auto& e : fs::directory_iterator(kSounds))
    if (e.path().extension() == ".wav") {
      EXPECT_TRUE(named.count(e.path().filename().string())) << e.path() << " has no parameters";
    }
}

TEST(SoundFiles, SoundsAreHeardButNeverClipAndLoopsJoinWithoutAClick) {
  const SoundBook book = ReadSoundBook(kSounds / "sounds.params");
  for (const auto& recipe : book.sounds) {
    SCOPED_TRACE(recipe.name);
    const Wav wav = ReadWav(kSounds / (recipe.name + ".wav"));
    int peak = 0, widestStep = 0;
    for (std::size_t i = 0; i < wav.samples.size(); ++i) {
      // Widened to int first, because the magnitude of -32768 does not fit 16 bits.
      peak = std::max(peak, std::abs(int(wav.samples[i])));
      // The largest jump between neighbouring samples inside the sound, the yardstick for the
      // loop's seam below. The first sample has no neighbour before it and is skipped.
      if (i) widestStep = std::max(widestStep, std::abs(wav.samples[i] - wav.samples[i - 1]));
    }
    EXPECT_LT(peak, 32000);      // headroom: below -0.2 dBFS
    EXPECT_GT(peak, 32768 / 4);  // and not lost under the rest: above -12 dBFS
    EXPECT_LT(double(wav.samples.size()) / wav.rate, 12.0);
    if (recipe.loop) {
      // On repeat the last sample is followed by the first, so that jump may be no larger than one
      // the sound already makes: with a widest step of 900, a seam of 700 passes and one of 1500
      // fails.
      EXPECT_LE(std::abs(wav.samples.front() - wav.samples.back()), widestStep);
    } else {
      EXPECT_LT(std::abs(wav.samples.back()), 64);  // one-shots end in silence
    }
  }
}

TEST(SoundFiles, BadParametersNameTheFieldAndWhatWasExpected) {
  // The message is matched as a part of the error text, so a case can give just the field and what
  // was expected there.
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"[1]", "p.json: (top): expected an object"},
      {"{\"sounds\": {}}", "p.json: sounds: expected an object of named sounds"},
      {"{\"sounds\": {\"a\": {\"layers\": [{\"wave\": \"sine\"}]}}}", "sounds.a.duration: expected a number"},
      {"{\"sounds\": {\"a\": {\"duration\": 1, \"layers\": [{\"wave\": \"bell\"}]}}}",
       "sounds.a.layers[0].wave: expected one of sine"},
      {"{\"sounds\": {\"a\": {\"duration\": 1, \"layers\": [{\"wave\": \"sine\", \"freq\": \"high\"}]}}}",
       "sounds.a.layers[0].freq: expected a number"},
      {"{\"sounds\": {\"a\": {\"duration\": 1, \"layers\": [{\"wave\": \"sine\", \"freq\": -3}]}}}",
       "sounds.a.layers[0].freq: expected a number from 1 to 20000"},
      {"{\"sounds\": {\"a\": {\"duration\": 1, \"layers\": [{\"wave\": \"sine\", \"notes\": [[0, \"C\"]]}]}}}",
       "sounds.a.layers[0].notes[0]: expected [time, note, length]"},
      {"{\"sounds\": {\"a\": {\"duration\": 1, \"layers\": []}}}", "sounds.a.layers: expected a list of layers"},
      {"{\"sounds\": ", "p.json: not JSON"},
      // A name is the WAV file's name: nothing that leads out of the output folder.
      {"{\"sounds\": {\"../x\": {\"duration\": 1, \"layers\": [{\"wave\": \"sine\"}]}}}",
       "p.json: sounds: expected sound names that are plain file names (1 to 64 letters, digits, '_', '-' or '.', not starting "
       "with "
       "'.'), got '../x'"},
      {"{\"sounds\": {\"/abs/path\": {\"duration\": 1, \"layers\": [{\"wave\": \"sine\"}]}}}", "got '/abs/path'"},
      {"{\"sounds\": {\"\": {\"duration\": 1, \"layers\": [{\"wave\": \"sine\"}]}}}", "plain file names"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // The text is parsed directly; "p.json" is only the name that errors are to mention, and no
      // such file is needed.
      ParseSoundBook(c.text, "p.json");
      // Reached only if nothing was thrown; without it, a bad text that parses would pass
      // unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(SoundFiles, NotesRepeatsAndTempoPlaceStrikesInTime) {
  // Two clicks a beat apart at 120 bpm: sound at 0 s and 0.5 s, silence between.
  const auto book = ParseSoundBook(
      R"({"rate": 8000, "sounds": {"t": {"duration": 2, "bpm": 120, "peak": 0.5, "layers": [
        {"wave": "square", "notes": [[0, 69, 0.1]], "release": 0, "repeat": {"every": 1, "times": 2}}]}}})",
      "p.json");
  const Wav wav = Synthesize(book.sounds.at(0), book.rate);
  // Durations and note times are in beats when a tempo is given: 2 beats at 120 bpm are 1 s, or
  // 8000 samples at this rate.
  ASSERT_EQ(wav.samples.size(), 8000u);  // two beats at 120 bpm
  // Peak magnitude between two times in seconds, the end excluded; the windows must stay within
  // the 1 s of samples.
  auto loud = [&](double from, double to) {
    int peak = 0;
    for (auto i = std::size_t(from * 8000); i < std::size_t(to * 8000); ++i) peak = std::max(peak, std::abs(int(wav.samples[i])));
    return peak;
  };
  EXPECT_GT(loud(0.0, 0.05), 10000);
  // The strike lasts 0.1 beat, or 0.05 s, so the window opens 0.01 s after its end. With a release
  // of 0 nothing rings on, and exact silence can be asked for.
  EXPECT_EQ(loud(0.06, 0.49), 0);
  EXPECT_GT(loud(0.5, 0.55), 10000);
  EXPECT_EQ(loud(0.56, 1.0), 0);
}

TEST(SoundFiles, AWavFileReadsBackAsWrittenAndABrokenOneIsNamed) {
  const fs::path dir = fs::path(SWAYSHOT_BINARY_DIR) / "scratch" / "audio" / "wav";
  fs::create_directories(dir);
  Wav wav;
  wav.rate = 22050;
  // Covers both ends of the 16-bit range and the values around zero, where a slip in sign or byte
  // order would show.
  wav.samples = {0, 1, -1, 32767, -32768, 1234};
  WriteWav(dir / "w.wav", wav);
  const Wav back = ReadWav(dir / "w.wav");
  EXPECT_EQ(back.rate, 22050);
  EXPECT_EQ(back.samples, wav.samples);
  auto bytes = EncodeWav(wav);
  bytes.resize(50);  // cut inside the samples
  {
    // The inner scope closes the stream, so the bytes are on disk before the file is read back.
    std::ofstream out(dir / "cut.wav", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  try {
    ReadWav(dir / "cut.wav");
    ADD_FAILURE() << "accepted";
  } catch (const std::runtime_error& e) {
    // The message has to name the file as well as the fault, so a broken sound can be found among
    // many.
    EXPECT_NE(std::string(e.what()).find("cut.wav: chunk runs past the end"), std::string::npos) << e.what();
  }
}

}  // namespace
