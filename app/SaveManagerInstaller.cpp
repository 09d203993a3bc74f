/*
 * Maps ISaveManager to PrefsSaveManager, with NonLazy so that it does not wait for a first
 * request.
 */
#include "app/SaveManagerInstaller.h"

#include "framework/saves/PrefsSaveManager.h"

void SaveManagerInstaller::InstallBindings(engine::di::Container& c) {
  using namespace Tavrin::Services::Saves;
  c.Bind<ISaveManager, PrefsSaveManager>().NonLazy();
}
