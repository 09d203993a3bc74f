#pragma once
// The game's sound: named clips loaded from files, effects and one music loop at a time,
// the time scale's bend on the pitch, a hold for the game's sounds (pause), a global mute,
// and a record of what was played and when, for tests and for the debug tools.
//
// The output is SDL's audio device; SDL also reads the WAV files, which stay in memory as
// stored (16-bit, mono or stereo, at their own rate) and are converted while mixed. In Device mode the device pulls the mix on SDL's audio thread, on the driver SDL
// picks (SDL_AUDIODRIVER: "dummy" plays nothing, "disk" writes the output to a file), and
// falls back to the dummy driver when no device opens, so a machine without sound runs the
// same. In Manual mode nothing plays by itself: the caller mixes the next frames with
// Render, which makes the output exact and repeatable in tests.
// One service at a time per process: SDL has one output.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioMixer.h"

namespace engine {

struct PlayOptions {
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  SoundGroup group = SoundGroup::Game;
};

// One sound started: `at` is the output time (seconds of mixed sound) it starts at, `pitch`
// the speed it started at after the time scale's bend.
struct SoundRecord {
  double at = 0;
  std::string sound;
  float volume = 1;
  float pitch = 1;
  SoundGroup group = SoundGroup::Game;
  bool muted = false;
};

class Audio {
 public:
  enum class Output { Device, Manual };
  static constexpr std::int32_t kRate = 44100;
  // Game sounds bend down to this speed at most; below it they only get quieter in time.
  static constexpr float kMinGameBend = 0.25f;
  // Music bends less, so it still reads as music in a headshot's slow motion.
  static constexpr float kMinMusicBend = 0.5f;
  static constexpr float kMaxBend = 2.0f;

  explicit Audio(Output output = Output::Device);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  Output Mode() const { return _output; }
  // The SDL driver in use ("pulseaudio", "dummy", "disk"...), empty when none opened.
  const std::string& DriverName() const { return _driver; }

  // Decodes a file as the clip `name` (replacing one of that name). Logs and returns false
  // when the file is missing or not a sound.
  bool Load(const std::string& name, const std::filesystem::path& file);
  // Every .wav file of the folder, named by its file name without extension.
  std::size_t LoadFolder(const std::filesystem::path& folder);
  std::shared_ptr<const AudioClip> Clip(std::string_view name) const;

  // Starts a sound; an unknown name is logged once and plays nothing.
  VoiceId Play(std::string_view name, const PlayOptions& options = {});
  void Stop(VoiceId id);
  bool IsPlaying(VoiceId id) const;
  void SetVolume(VoiceId id, float volume);
  // The speed the voice plays at now: its pitch times its group's bend.
  float CurrentPitch(VoiceId id) const;

  // Loops `name` in the music group; the same music again keeps playing where it is.
  void PlayMusic(std::string_view name, float volume = 1);
  void StopMusic();
  const std::string& MusicName() const { return _musicName; }

  // Game sounds and music play at this speed (within their bounds); at 0 game sounds hold.
  void SetTimeScale(float scale);
  float TimeScale() const { return _timeScale; }
  // Pause: game sounds hold where they are until released; music and interface sounds go on.
  void SetHeld(bool held);
  bool Held() const { return _held; }
  void SetMuted(bool muted);
  bool Muted() const;

  // Manual mode: mixes the next frames (interleaved stereo). Throws std::logic_error in
  // Device mode, where the device pulls the mix itself.
  void Render(float* out, std::size_t frames);
  std::vector<float> Render(double seconds);
  // Seconds of sound mixed so far.
  double OutputTime() const;
  std::size_t PlayingCount() const;

  void SetRecording(bool on) { _recording = on; }
  const std::vector<SoundRecord>& Records() const { return _records; }
  void ClearRecords() { _records.clear(); }

 private:
  struct Device;
  void ApplyBends();

  Output _output;
  std::string _driver;
  std::unique_ptr<Device> _device;  // owns the mixer and its lock
  std::unordered_map<std::string, std::shared_ptr<const AudioClip>> _clips;
  std::vector<std::string> _unknownLogged;
  VoiceId _music;
  std::string _musicName;
  float _timeScale = 1;
  bool _held = false;
  bool _recording = false;
  std::vector<SoundRecord> _records;
};

}  // namespace engine
