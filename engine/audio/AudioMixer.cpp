/*
 * Sums the active voices into stereo float blocks, resampling each clip by linear interpolation as
 * it goes. Voices live in slots that are reused but never removed, so an index stays in range, and
 * a generation number tells a slot's present voice from earlier ones. Mix is the only place where
 * time passes: it moves positions, ends finished voices and counts frames.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {
// Below this a voice would take minutes to finish; it is held still instead.
constexpr float kMinSpeed = 1e-3f;
}  // namespace

VoiceId AudioMixer::Play(std::shared_ptr<const AudioClip> clip, float volume, float pitch, bool loop, SoundGroup group) {
  if (!clip || clip->FrameCount() == 0) return {};
  // Takes the first free slot: with slot 1 of three ended, the new voice gets index 1 and a new
  // generation, so old ids for that slot stop matching.
  std::size_t index = 0;
  while (index < _voices.size() && _voices[index].active) ++index;
  if (index == _voices.size()) _voices.emplace_back();
  Voice& v = _voices[index];
  v.clip = std::move(clip);
  v.position = 0;
  v.volume = std::max(volume, 0.0f);
  v.pitch = std::max(pitch, 0.0f);
  v.loop = loop;
  v.group = group;
  v.generation = _nextGeneration++;
  // Generation 0 means no voice, so the counter skips it when it wraps.
  if (_nextGeneration == 0) _nextGeneration = 1;
  v.active = true;
  return {std::uint32_t(index), v.generation};
}

AudioMixer::Voice* AudioMixer::Find(VoiceId id) {
  if (!id || id.index >= _voices.size()) return nullptr;
  Voice& v = _voices[id.index];
  return v.active && v.generation == id.generation ? &v : nullptr;
}
const AudioMixer::Voice* AudioMixer::Find(VoiceId id) const { return const_cast<AudioMixer*>(this)->Find(id); }

void AudioMixer::Stop(VoiceId id) {
  if (Voice* v = Find(id)) {
    v->active = false;
    // The slot stays, but its share of the clip is dropped so the samples can be freed.
    v->clip.reset();
  }
}

void AudioMixer::StopGroup(SoundGroup group) {
  for (Voice& v : _voices)
    if (v.active && v.group == group) {
      v.active = false;
      v.clip.reset();
    }
}

std::size_t AudioMixer::PlayingCount() const {
  return std::size_t(std::count_if(_voices.begin(), _voices.end(), [](const Voice& v) { return v.active; }));
}

void AudioMixer::SetVolume(VoiceId id, float volume) {
  if (Voice* v = Find(id)) v->volume = std::max(volume, 0.0f);
}
void AudioMixer::SetPitch(VoiceId id, float pitch) {
  if (Voice* v = Find(id)) v->pitch = std::max(pitch, 0.0f);
}
float AudioMixer::Pitch(VoiceId id) const {
  const Voice* v = Find(id);
  return v ? v->pitch : 0.0f;
}
float AudioMixer::Speed(VoiceId id) const {
  const Voice* v = Find(id);
  // The same product Mix uses; a held group still reports it although its voices stand still.
  return v ? v->pitch * _groups[std::size_t(v->group)].bend : 0.0f;
}
double AudioMixer::Position(VoiceId id) const {
  const Voice* v = Find(id);
  return v && v->clip->rate > 0 ? v->position / v->clip->rate : 0.0;
}

void AudioMixer::SetGroupBend(SoundGroup group, float bend) { _groups[std::size_t(group)].bend = std::max(bend, 0.0f); }

bool AudioMixer::MixVoice(Voice& v, float* out, std::size_t frames, float speed) {
  const std::int16_t* s = v.clip->samples.data();
  const std::size_t n = v.clip->FrameCount();
  // A mono clip reads its one sample for both sides.
  const std::size_t width = v.clip->channels == 1 ? 1 : 2;
  const std::size_t right = width - 1;
  constexpr float kScale = 1.0f / 32768.0f;
  const float gain = v.volume * kScale;
  // Clip frames per output frame: a 22050 Hz clip at speed 1 into 44100 Hz steps by 0.5.
  const double step = double(speed) * v.clip->rate / _rate;
  double p = v.position;
  for (std::size_t f = 0; f < frames; ++f) {
    if (p >= double(n)) {
      if (!v.loop) return false;
      // One step can be longer than a short clip, so the remainder is taken rather than one length
      // subtracted.
      p = std::fmod(p, double(n));
    }
    const std::size_t i = std::size_t(p);
    // At p = 3.25 the output is three quarters of frame 3 and one quarter of frame 4.
    const float t = float(p - double(i));
    // The frame after the last is the first again for a loop, silence otherwise.
    const bool hasNext = i + 1 < n || v.loop;
    const std::size_t j = i + 1 < n ? i + 1 : 0;
    const float l = float(s[width * i]), r = float(s[width * i + right]);
    const float nextL = hasNext ? float(s[width * j]) : 0.0f;
    const float nextR = hasNext ? float(s[width * j + right]) : 0.0f;
    out[2 * f] += gain * (l + (nextL - l) * t);
    out[2 * f + 1] += gain * (r + (nextR - r) * t);
    p += step;
  }
  v.position = p;
  // Ends a voice in the block that used up its clip, not one block later.
  if (!v.loop && p >= double(n)) return false;
  return true;
}

void AudioMixer::Mix(float* out, std::size_t frames) {
  // Voices add to the buffer, so it must start at zero.
  std::memset(out, 0, frames * 2 * sizeof(float));
  for (Voice& v : _voices) {
    if (!v.active) continue;
    const Group& g = _groups[std::size_t(v.group)];
    const float speed = v.pitch * g.bend;
    // Skipped voices keep their position and resume from it.
    if (g.held || speed < kMinSpeed) continue;
    if (!MixVoice(v, out, frames, speed)) {
      v.active = false;
      v.clip.reset();
    }
  }
  // Silenced only after mixing, so muted voices still advance and end on time.
  if (_muted) {
    std::memset(out, 0, frames * 2 * sizeof(float));
  } else {
    // Clamped after the sum, since voices within range can exceed it together: 0.8 and 0.8 give
    // 1.6, cut to 1.
    for (std::size_t i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  }
  // Counts silent and muted blocks too, so it serves as the output clock.
  _framesMixed += frames;
}

}  // namespace engine
