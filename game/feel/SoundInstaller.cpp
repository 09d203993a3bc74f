/*
 * Opens the output device, fills the audio service from the configured folder and binds it in the
 * container. If construction throws a logic_error nothing is bound; a folder that fails to load is
 * logged and the service is bound all the same.
 */
#include "game/feel/SoundInstaller.h"

#include <memory>
#include <stdexcept>

#include "engine/assets/AssetPaths.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"

void SoundInstaller::InstallBindings(engine::di::Container& c) {
  // Must come before the device is opened, so a service that is already bound keeps its place.
  if (c.HasBinding<engine::Audio>()) return;
  std::shared_ptr<engine::Audio> audio;
  try {
    audio = std::make_shared<engine::Audio>(engine::Audio::Output::Device);
  } catch (const std::logic_error& e) {
    // Another world of this process holds SDL's one mixer (tests running two games at once).
    engine::Log::Error("SoundInstaller: {}; this scene stays silent", e.what());
    return;
  }
  try {
    const auto folder = engine::ResolveAssetPath(engine::FindAssetsRoot(), engine::NormalizeAssetPath(_soundsFolder));
    const std::size_t loaded = audio->LoadFolder(folder);
    engine::Log::Info("Sound: {} sounds from {} on SDL's {} driver", loaded, folder.string(), audio->DriverName());
  } catch (const std::exception& e) {
    engine::Log::Error("SoundInstaller: the sounds folder \"{}\": {}", _soundsFolder, e.what());
  }
  c.BindInstance<engine::Audio, engine::Audio>(std::move(audio));
}
