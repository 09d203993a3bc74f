/*
 * Polls the save manager on each render call and, at the first failed write it reports, builds a
 * banner in the given world: a canvas holding a coloured band, which holds the text. A latch then
 * makes later calls return at once.
 */
#include "app/SaveFailureNotice.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/di/Context.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "framework/saves/PrefsSaveManager.h"

namespace app {

void SaveFailureNotice::OnRender(engine::World& world) {
  if (_shown) return;
  auto* context = world.GetSystem<engine::di::Context>();
  // No context, no bound save manager, or one that isn't a PrefsSaveManager all end as null here;
  // the latch stays unset, so the next frame looks again.
  const auto* saves = context ? dynamic_cast<const Tavrin::Services::Saves::PrefsSaveManager*>(
                                    context->container().TryResolve<Tavrin::Services::Saves::ISaveManager>())
                              : nullptr;
  if (!saves || saves->FailedWrites() == 0) return;
  // Nothing resets this, so the banner isn't rebuilt even if its objects are destroyed later.
  _shown = true;
  const std::string& why = saves->LastWriteError();
  // The advice hangs on this exact wording in the error text; any other message gets the data
  // folder line.
  const std::string advice = why.find("disk is full") != std::string::npos ? "The disk is full: free some space and restart."
                                                                           : "The game's data folder cannot be written.";
  engine::GameObject& canvas = world.CreateObject(kObjectName);
  canvas.AddComponent<engine::RectTransform>().Stretch();
  canvas.AddComponent<engine::Canvas>().sortingOrder = 1000;  // over every screen
  engine::GameObject& band = world.CreateObject("Save failure band", &canvas.transform());
  band.AddComponent<engine::RectTransform>().Place({0.5F, 1.0F}, {0, -20}, {520, 120});
  band.AddComponent<engine::Image>().SetColor({0.55F, 0.05F, 0.05F, 0.9F});
  engine::GameObject& text = world.CreateObject("Save failure text", &band.transform());
  text.AddComponent<engine::RectTransform>().Stretch();
  auto& label = text.AddComponent<engine::TextLabel>();
  label.SetText(std::string(kText) + "\n" + advice);
  label.SetFontSize(26);
  label.SetWrap(true);
  label.SetAlignment(engine::TextAnchor::MiddleCenter);
  label.SetColor({1, 1, 1, 1});
}

}  // namespace app
