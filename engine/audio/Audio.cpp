/*
 * Decodes sound files into shared clips and starts them as voices in a mixer that either SDL's
 * audio thread or the caller's Render drains. The mixer is the state shared between threads, so
 * each access to it after construction takes the device's lock; clips, music name, time scale and
 * records are outside that lock and belong to the calling side. The lock is not recursive: a
 * method holding it must not call another that takes it, which is why PlayMusic and StopMusic take
 * none themselves.
 */
#include "engine/audio/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include "engine/core/Log.h"

namespace engine {

namespace {
std::atomic<bool> g_serviceAlive{false};
constexpr int kChunkFrames = 1024;  // about 23 ms of latency at 44.1 kHz
}  // namespace

struct Audio::Device {
  AudioMixer mixer{kRate};
  mutable std::mutex lock;
  bool sdlAudio = false;  // the audio subsystem is ours to quit
  bool mixerOpen = false;

  // SDL's audio thread: the mix replaces SDL2_mixer's music stream, which we do not use.
  static void Pull(void* self, Uint8* stream, int bytes) {
    auto* d = static_cast<Device*>(self);
    std::lock_guard g(d->lock);
    // A stereo float frame is 8 bytes, so a request of 8192 bytes mixes 1024 frames.
    d->mixer.Mix(reinterpret_cast<float*>(stream), std::size_t(bytes) / (2 * sizeof(float)));
  }

  // Opens SDL's audio on `driver` (null: SDL's choice). Asks for our format exactly, so
  // SDL converts for the hardware and the mix always sees float stereo at kRate.
  bool Open(const char* driver, std::string& error) {
    // Override priority beats the SDL_AUDIODRIVER environment variable. The hint is reset right
    // after the init, whether it worked or not, so that it does not leak into a later open.
    if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
    const int init = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (init < 0) {
      error = SDL_GetError();
      return false;
    }
    sdlAudio = true;
    if (Mix_OpenAudioDevice(kRate, AUDIO_F32SYS, 2, kChunkFrames, nullptr, 0) < 0) {
      error = Mix_GetError();
      Close();
      return false;
    }
    mixerOpen = true;
    Mix_Init(MIX_INIT_OGG);
    return true;
  }

  // Undoes only what the two flags say was opened, so it serves a half-finished Open and may be
  // called twice.
  void Close() {
    if (mixerOpen) {
      // Unhooked first, so that the audio thread no longer calls Pull with this device while the
      // rest shuts down.
      Mix_HookMusic(nullptr, nullptr);
      Mix_CloseAudio();
      Mix_Quit();
      mixerOpen = false;
    }
    if (sdlAudio) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      sdlAudio = false;
    }
  }
};

Audio::Audio(Output output) : _output(output), _device(std::make_unique<Device>()) {
  // The exchange tests and claims in one step, so two threads cannot both pass. When it throws,
  // the destructor does not run and the first service keeps its claim.
  if (g_serviceAlive.exchange(true)) throw std::logic_error("Audio: one audio service at a time (SDL has one mixer)");
  std::string error;
  bool open = false;
  // Manual mode needs an open mixer too, for decoding; the dummy driver gives one without
  // hardware.
  if (output == Output::Manual) {
    open = _device->Open("dummy", error);
  } else {
    open = _device->Open(nullptr, error);
    if (!open) {
      Log::Warning("No audio device ({}): the game plays silently", error);
      open = _device->Open("dummy", error);
    }
  }
  if (!open) {
    // Decoding needs an open mixer: without one every load fails and says why.
    Log::Error("Audio could not open even SDL's dummy driver: {}", error);
    return;
  }
  if (const char* name = SDL_GetCurrentAudioDriver()) _driver = name;
  // Hooked last, once the device is ready. The raw pointer stays valid because the destructor
  // calls Close before the device is freed.
  if (output == Output::Device) Mix_HookMusic(&Device::Pull, _device.get());
}

Audio::~Audio() {
  _device->Close();
  // Released only after SDL is closed, so a new service cannot open while this one is still
  // shutting down.
  g_serviceAlive = false;
}

bool Audio::Load(const std::string& name, const std::filesystem::path& file) {
  if (!_device->mixerOpen) {
    Log::Error("Sound {}: no audio mixer to decode {}", name, file.string());
    return false;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    Log::Error("Sound {}: no file {}", name, file.string());
    return false;
  }
  Mix_Chunk* chunk = Mix_LoadWAV(file.string().c_str());
  if (!chunk) {
    Log::Error("Sound {}: {} is not a sound file SDL2_mixer reads: {}", name, file.string(), Mix_GetError());
    return false;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->rate = kRate;
  // Mix_LoadWAV converts to the format the mixer was opened with, so the bytes are already float
  // stereo at kRate. The cast and the clip's rate both depend on Open allowing no other format.
  const auto* data = reinterpret_cast<const float*>(chunk->abuf);
  clip->samples.assign(data, data + chunk->alen / sizeof(float));
  // Keeps whole left and right pairs: 5 samples become 4.
  if (clip->samples.size() % 2) clip->samples.pop_back();
  Mix_FreeChunk(chunk);
  // Voices hold their own share of a clip, so one still playing the replaced clip goes on with the
  // old samples.
  _clips[name] = std::move(clip);
  return true;
}

std::size_t Audio::LoadFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const auto ext = entry.path().extension();
    if (entry.is_regular_file() && (ext == ".wav" || ext == ".ogg")) files.push_back(entry.path());
  }
  if (ec) Log::Error("Sounds: cannot read the folder {}: {}", folder.string(), ec.message());
  // Fixes which file wins when two share a stem: step.ogg loads before step.wav, so the name
  // "step" ends up with the WAV. Both count as loaded.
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
  // Held until the record is written, so no mix can run between starting the voice and reading the
  // frame count: 22050 frames mixed gives a start time of 0.5 s.
  std::lock_guard g(_device->lock);
  AudioMixer& m = _device->mixer;
  const VoiceId id = m.Play(std::move(clip), options.volume, options.pitch, options.loop, options.group);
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
  // The playing check matters as well as the name: music whose voice has ended must start again.
  if (name == _musicName && IsPlaying(_music)) {
    SetVolume(_music, volume);
    return;
  }
  // The old music stops before the new name is looked up, so an unknown name leaves silence and an
  // empty music name.
  StopMusic();
  _music = Play(name, {volume, 1, true, SoundGroup::Music});
  if (_music) _musicName = name;
}

void Audio::StopMusic() {
  Stop(_music);
  _music = {};
  _musicName.clear();
}

// Derives the group settings from both _timeScale and _held, so either setter can change its own
// value without undoing the other's. A scale of 0.1 gives game sounds 0.25 and music 0.5; a scale
// of 3 gives both 2. At 0 the game group is held while music goes on at 0.5. Interface sounds are
// not touched and keep a bend of 1.
void Audio::ApplyBends() {
  std::lock_guard g(_device->lock);
  AudioMixer& m = _device->mixer;
  m.SetGroupBend(SoundGroup::Game, std::clamp(_timeScale, kMinGameBend, kMaxBend));
  m.SetGroupBend(SoundGroup::Music, std::clamp(_timeScale, kMinMusicBend, kMaxBend));
  m.SetGroupHeld(SoundGroup::Game, _held || _timeScale <= 0);
}

void Audio::SetTimeScale(float scale) {
  // NaN and infinity count as normal speed, negative scales as 0.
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
  if (_output != Output::Manual) throw std::logic_error("Audio::Render: the device pulls the mix itself");
  std::lock_guard g(_device->lock);
  _device->mixer.Mix(out, frames);
}
std::vector<float> Audio::Render(double seconds) {
  // Two floats per frame: 0.5 s gives 22050 frames and 44100 floats. A part of a frame is dropped,
  // and negative time gives an empty result.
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
