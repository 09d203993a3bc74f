#pragma once
// The voices that are sounding and the sum of them: interleaved stereo float at one rate.
// Clips keep their own rate and channel count; a mono clip plays on both sides.
// Each voice reads its clip at its own pitch (a pitch of 0.5 plays an octave lower and
// twice as long), so slow motion can bend what is already playing. A held group keeps its
// voices where they are; muting silences the output while every voice runs on.
// Not thread-safe by itself: the audio service locks around it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A sound as its file holds it: 16-bit samples, mono or interleaved stereo, at the file's
// own rate. The mixer converts while it mixes, so a clip costs what its file does (a second
// of mono at 22 kHz is 43 KB, where float stereo at the output's rate would be 353 KB).
struct AudioClip {
  std::string name;
  std::vector<std::int16_t> samples;
  std::int32_t channels = 2;  // 1 or 2
  std::int32_t rate = 44100;

  std::size_t FrameCount() const { return channels > 0 ? samples.size() / std::size_t(channels) : 0; }
  double Duration() const { return rate > 0 ? double(FrameCount()) / rate : 0.0; }
};

// Game sounds stop with the game and bend with its time scale; interface sounds do
// neither; music bends but never holds.
enum class SoundGroup : std::uint8_t { Game = 0, Ui = 1, Music = 2 };
inline constexpr std::size_t kSoundGroupCount = 3;

// A playing voice. Generation-checked: an id of a voice that has ended (and whose slot was
// reused) refers to nothing.
struct VoiceId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;  // 0: no voice
  explicit operator bool() const { return generation != 0; }
  friend bool operator==(const VoiceId&, const VoiceId&) = default;
};

class AudioMixer {
 public:
  explicit AudioMixer(std::int32_t rate) : _rate(rate) {}

  std::int32_t Rate() const { return _rate; }

  VoiceId Play(std::shared_ptr<const AudioClip> clip, float volume, float pitch, bool loop, SoundGroup group);
  void Stop(VoiceId id);
  void StopGroup(SoundGroup group);
  bool IsPlaying(VoiceId id) const { return Find(id) != nullptr; }
  std::size_t PlayingCount() const;

  void SetVolume(VoiceId id, float volume);
  void SetPitch(VoiceId id, float pitch);
  // The voice's playback speed before its group's bend; 0 for no voice.
  float Pitch(VoiceId id) const;
  // The speed it plays at now: its pitch times its group's bend; 0 for no voice.
  float Speed(VoiceId id) const;
  // Seconds of the clip the voice has played.
  double Position(VoiceId id) const;

  // Multiplies the pitch of every voice of the group (the time scale's bend).
  void SetGroupBend(SoundGroup group, float bend);
  float GroupBend(SoundGroup group) const { return _groups[std::size_t(group)].bend; }
  void SetGroupHeld(SoundGroup group, bool held) { _groups[std::size_t(group)].held = held; }
  bool GroupHeld(SoundGroup group) const { return _groups[std::size_t(group)].held; }

  void SetMuted(bool muted) { _muted = muted; }
  bool Muted() const { return _muted; }

  // Mixes `frames` stereo frames into `out` (overwriting it) and advances every voice.
  void Mix(float* out, std::size_t frames);
  // Frames mixed since the start.
  std::uint64_t FramesMixed() const { return _framesMixed; }

 private:
  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    double position = 0;  // in clip frames
    float volume = 1, pitch = 1;
    bool loop = false;
    SoundGroup group = SoundGroup::Game;
    std::uint32_t generation = 0;
    bool active = false;
  };
  struct Group {
    float bend = 1;
    bool held = false;
  };

  Voice* Find(VoiceId id);
  const Voice* Find(VoiceId id) const;
  // Adds the voice into out; false when it has reached its end.
  bool MixVoice(Voice& v, float* out, std::size_t frames, float speed);

  std::int32_t _rate;
  std::vector<Voice> _voices;
  std::array<Group, kSoundGroupCount> _groups{};
  std::uint32_t _nextGeneration = 1;
  bool _muted = false;
  std::uint64_t _framesMixed = 0;
};

}  // namespace engine
