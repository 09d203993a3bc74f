/*
 * Turns WAV files into named clips and plays them as voices of one mixer, whose output is pulled
 * by SDL's audio thread or, in manual mode, by the caller through Render. The mixer is the only
 * state both threads touch, so each method that reaches it takes the device's lock first. That
 * lock is not recursive: code holding it calls the mixer directly, not the public methods here.
 * Clips, the music name, the time scale and the records stay outside the lock and belong to the
 * calling thread.
 */
#include "engine/audio/Audio.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include "engine/core/Log.h"

namespace engine {

namespace {
std::atomic<bool> g_serviceAlive{false};
constexpr Uint16 kChunkFrames = 1024;  // about 23 ms of latency at 44.1 kHz
// SDL's dummy driver sleeps a chunk's length between pulls, and closing it waits for that
// sleep: a short chunk keeps the exit of a headless run from waiting 23 ms for nothing.
constexpr Uint16 kDummyChunkFrames = 128;
}  // namespace

// Exists in every mode, even with nothing open, so the methods below can use the mixer and its
// lock without checking for a device.
struct Audio::Device {
  AudioMixer mixer{kRate};
  mutable std::mutex lock;
  bool sdlAudio = false;  // the audio subsystem is ours to quit
  SDL_AudioDeviceID id = 0;

  // SDL's audio thread asks for the next chunk: the mix, float stereo at kRate.
  static void Pull(void* self, Uint8* stream, int bytes) {
    auto* d = static_cast<Device*>(self);
    std::lock_guard g(d->lock);
    // A stereo float frame is 8 bytes, so a request for 8192 bytes mixes 1024 frames.
    d->mixer.Mix(reinterpret_cast<float*>(stream), std::size_t(bytes) / (2 * sizeof(float)));
  }

  // Opens SDL's audio on `driver` (null: SDL's choice). Asks for our format exactly, so
  // SDL converts for the hardware and the mix always sees float stereo at kRate.
  bool Open(const char* driver, std::string& error) {
    // Override priority beats an SDL_AUDIODRIVER set in the environment, which the fallback to
    // "dummy" relies on. The hint is reset right after the init, the step that picks the driver.
    if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
    const int init = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (init < 0) {
      error = SDL_GetError();
      return false;
    }
    sdlAudio = true;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // The driver is known only once the subsystem is up, so the chunk length is chosen here.
    const char* current = SDL_GetCurrentAudioDriver();
    want.samples = current && std::string_view(current) == "dummy" ? kDummyChunkFrames : kChunkFrames;
    want.callback = &Device::Pull;
    want.userdata = this;
    id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (id == 0) {
      // Copied before Close, whose own SDL calls could replace the message. Close also undoes the
      // init, so a second Open starts afresh.
      error = SDL_GetError();
      Close();
      return false;
    }
    // SDL opens a device paused; Pull is first called after this.
    SDL_PauseAudioDevice(id, 0);
    return true;
  }

  // The device goes before the subsystem it belongs to. Closing waits for a running Pull, so the
  // caller must not hold the lock, or both would wait forever. Cleared fields make a second call
  // do nothing.
  void Close() {
    if (id != 0) {
      SDL_CloseAudioDevice(id);
      id = 0;
    }
    if (sdlAudio) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      sdlAudio = false;
    }
  }
};

Audio::Audio(Output output) : _output(output), _device(std::make_unique<Device>()) {
  // A throwing constructor runs no destructor, so the flag stays set for the service that already
  // holds it.
  if (g_serviceAlive.exchange(true)) throw std::logic_error("Audio: one audio service at a time (SDL has one output)");
  // Manual mode mixes on the caller's demand: no device, no audio thread.
  if (output == Output::Manual) return;
  std::string error;
  bool open = _device->Open(nullptr, error);
  if (!open) {
    Log::Warning("No audio device ({}): the game plays silently", error);
    open = _device->Open("dummy", error);
  }
  if (!open) {
    // Clips still load and voices still run; nothing pulls the mix.
    Log::Error("Audio could not open even SDL's dummy driver: {}", error);
    return;
  }
  if (const char* name = SDL_GetCurrentAudioDriver()) _driver = name;
}

Audio::~Audio() {
  // Stops the audio thread while the mixer still exists; the flag is released last, so a new
  // service cannot start before the output is free.
  _device->Close();
  g_serviceAlive = false;
}

bool Audio::Load(const std::string& name, const std::filesystem::path& file) {
  std::error_code ec;
  // The error_code overload makes an unreadable path count as missing instead of throwing.
  if (!std::filesystem::is_regular_file(file, ec)) {
    Log::Error("Sound {}: no file {}", name, file.string());
    return false;
  }
  // SDL reads the WAV as it is stored; only a format other than 16-bit mono or stereo is
  // converted (to 16-bit, at the file's rate, more than two channels down to stereo).
  SDL_AudioSpec stored{};
  Uint8* data = nullptr;
  Uint32 bytes = 0;
  if (!SDL_LoadWAV(file.string().c_str(), &stored, &data, &bytes)) {
    Log::Error("Sound {}: {} is not a WAV file SDL reads: {}", name, file.string(), SDL_GetError());
    return false;
  }
  const int channels = stored.channels == 1 ? 1 : 2;
  SDL_AudioCVT cvt{};
  // Returns 0 when the data already fits, 1 when it needs converting and a negative number on
  // failure. The rate is the same on both sides, so nothing is resampled here.
  const int built = SDL_BuildAudioCVT(&cvt, stored.format, stored.channels, stored.freq, AUDIO_S16SYS, Uint8(channels),
                                      stored.freq);
  if (built < 0 || stored.freq <= 0) {
    Log::Error("Sound {}: {} has a sample format SDL cannot convert: {}", name, file.string(), SDL_GetError());
    SDL_FreeWAV(data);
    return false;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->rate = stored.freq;
  clip->channels = channels;
  if (built == 0) {
    clip->samples.resize(bytes / sizeof(std::int16_t));
    std::memcpy(clip->samples.data(), data, clip->samples.size() * sizeof(std::int16_t));
  } else {
    // SDL converts in place, so the buffer needs room for the largest intermediate size, len_mult
    // times the input. The result's real length is len_cvt: 1000 bytes of 8-bit mono become 2000
    // bytes, or 1000 samples.
    std::vector<Uint8> work(std::size_t(bytes) * std::size_t(cvt.len_mult));
    std::memcpy(work.data(), data, bytes);
    cvt.buf = work.data();
    cvt.len = int(bytes);
    if (SDL_ConvertAudio(&cvt) < 0) {
      Log::Error("Sound {}: converting {} failed: {}", name, file.string(), SDL_GetError());
      SDL_FreeWAV(data);
      return false;
    }
    clip->samples.resize(std::size_t(cvt.len_cvt) / sizeof(std::int16_t));
    std::memcpy(clip->samples.data(), work.data(), clip->samples.size() * sizeof(std::int16_t));
  }
  SDL_FreeWAV(data);
  // A torn last frame of a stereo file is dropped.
  clip->samples.resize(clip->FrameCount() * std::size_t(channels));
  clip->samples.shrink_to_fit();
  // Voices share ownership of their clip, so replacing a name leaves those already playing on the
  // old samples.
  _clips[name] = std::move(clip);
  return true;
}

std::size_t Audio::LoadFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  // A folder that cannot be opened yields an empty loop and sets ec, so the result is 0 and one
  // log line.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const auto ext = entry.path().extension();
    if (entry.is_regular_file() && ext == ".wav") files.push_back(entry.path());
  }
  if (ec) Log::Error("Sounds: cannot read the folder {}: {}", folder.string(), ec.message());
  // Directory order is unspecified; sorting makes the loading and logging order repeatable.
  std::sort(files.begin(), files.end());
  std::size_t loaded = 0;
  for (const auto& f : files) loaded += Load(f.stem().string(), f) ? 1 : 0;
  return loaded;
}

std::shared_ptr<const AudioClip> Audio::Clip(std::string_view name) const {
  auto it = _clips.find(std::string(name));
  return it == _clips.end() ? nullptr : it->second;
}

VoiceId Audio::Play(std::string_view name, const PlayOptions& options) {
  auto clip = Clip(name);
  if (!clip) {
    if (std::find(_unknownLogged.begin(), _unknownLogged.end(), name) == _unknownLogged.end()) {
      _unknownLogged.emplace_back(name);
      Log::Warning("No sound named {}", name);
    }
    return {};
  }
  std::lock_guard g(_device->lock);
  AudioMixer& m = _device->mixer;
  const VoiceId id = m.Play(std::move(clip), options.volume, options.pitch, options.loop, options.group);
  // The voice is first heard in the next mix, so the frames mixed so far give its start: 22050
  // frames is 0.5 s. Reading them under the same lock as the start keeps the audio thread from
  // mixing a chunk in between.
  if (_recording)
    _records.push_back({double(m.FramesMixed()) / kRate, std::string(name), options.volume,
                        options.pitch * m.GroupBend(options.group), options.group, m.Muted()});
  return id;
}

void Audio::Stop(VoiceId id) {
  std::lock_guard g(_device->lock);
  _device->mixer.Stop(id);
}
bool Audio::IsPlaying(VoiceId id) const {
  std::lock_guard g(_device->lock);
  return _device->mixer.IsPlaying(id);
}
void Audio::SetVolume(VoiceId id, float volume) {
  std::lock_guard g(_device->lock);
  _device->mixer.SetVolume(id, volume);
}
float Audio::CurrentPitch(VoiceId id) const {
  std::lock_guard g(_device->lock);
  return _device->mixer.Speed(id);
}

void Audio::PlayMusic(std::string_view name, float volume) {
  // A matching name is not enough: the voice must still be sounding, or the music starts again
  // from the beginning.
  if (name == _musicName && IsPlaying(_music)) {
    SetVolume(_music, volume);
    return;
  }
  StopMusic();
  _music = Play(name, {volume, 1, true, SoundGroup::Music});
  // With an unknown name the old music has already stopped and the name stays empty.
  if (_music) _musicName = name;
}

void Audio::StopMusic() {
  Stop(_music);
  _music = {};
  _musicName.clear();
}

// Recomputes both groups from _timeScale and _held, so pause and a zero scale can overlap and
// lifting one does not undo the other. At scale 0.1 game sounds run at 0.25 and music at 0.5; at 0
// the game group holds while music stays at 0.5. The interface group is left at its normal speed.
void Audio::ApplyBends() {
  std::lock_guard g(_device->lock);
  AudioMixer& m = _device->mixer;
  m.SetGroupBend(SoundGroup::Game, std::clamp(_timeScale, kMinGameBend, kMaxBend));
  m.SetGroupBend(SoundGroup::Music, std::clamp(_timeScale, kMinMusicBend, kMaxBend));
  m.SetGroupHeld(SoundGroup::Game, _held || _timeScale <= 0);
}

void Audio::SetTimeScale(float scale) {
  // NaN and infinity fall back to normal speed, and negative scales count as 0.
  _timeScale = std::isfinite(scale) ? std::max(scale, 0.0f) : 1.0f;
  ApplyBends();
}
void Audio::SetHeld(bool held) {
  _held = held;
  ApplyBends();
}
void Audio::SetMuted(bool muted) {
  std::lock_guard g(_device->lock);
  _device->mixer.SetMuted(muted);
}
bool Audio::Muted() const {
  std::lock_guard g(_device->lock);
  return _device->mixer.Muted();
}

void Audio::Render(float* out, std::size_t frames) {
  // A second reader would take frames away from the device and advance the voices twice.
  if (_output != Output::Manual) throw std::logic_error("Audio::Render: the device pulls the mix itself");
  std::lock_guard g(_device->lock);
  _device->mixer.Mix(out, frames);
}
std::vector<float> Audio::Render(double seconds) {
  // Two floats per frame: 0.5 s gives 22050 frames and 44100 floats. Negative lengths give an
  // empty result.
  std::vector<float> out(std::size_t(std::max(0.0, seconds) * kRate) * 2);
  Render(out.data(), out.size() / 2);
  return out;
}
double Audio::OutputTime() const {
  std::lock_guard g(_device->lock);
  return double(_device->mixer.FramesMixed()) / kRate;
}
std::size_t Audio::PlayingCount() const {
  std::lock_guard g(_device->lock);
  return _device->mixer.PlayingCount();
}

}  // namespace engine
