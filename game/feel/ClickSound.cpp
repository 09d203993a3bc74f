/*
 * Hooks the button on its own object to the scene's SoundEffects, which it looks up at the first
 * click and keeps, searching again if that one is gone.
 */
#include "game/feel/ClickSound.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Selectable.h"
#include "game/feel/SoundEffects.h"

void ClickSound::OnCreate() {
  if (engine::Button* b = GetComponent<engine::Button>()) b->onClick.AddListener(this, &ClickSound::Click);
}

void ClickSound::Click() {
  if (!_sound)
    for (engine::GameObject* root : world().RootObjects())
      if (SoundEffects* s = root->GetComponentInChildren<SoundEffects>()) {
        _sound = s;
        break;
      }
  if (SoundEffects* s = _sound.Get()) s->PlayClick();
}
