/*
 * Builds a single JSON object from the live scene: it gathers the open screens, sorts them by
 * canvas order, walks the buttons on each and then reads the duel and level from the level
 * manager. Nothing is cached between calls. The same sorted list feeds both arrays, so buttons,
 * like screens, run from the bottom screen to the top one.
 */
#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "app/PageHooks.h"
#include "app/PlayView.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "engine/di/Context.h"
#include "engine/ui/Canvas.h"
#include "framework/ui/CanvasScreen.h"
#include "game/level/LevelManager.h"

namespace app {

namespace {

// A JSON string: quotes, backslashes and control characters escaped; UTF-8 passes as it is.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\')
      out += {'\\', c};
    else if (static_cast<unsigned char>(c) < 0x20)
      out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
    else
      out += c;
  }
  return out + '"';
}

}  // namespace

std::string VisibleButtonsJson(engine::World& world) {
  const auto* ui = world.GetSystem<engine::UiSystem>();
  const glm::vec2 screen = ui ? ui->ScreenSize() : glm::vec2(0);
  std::string buttons;
  std::vector<const Tavrin::UI::CanvasScreen*> open;
  for (engine::GameObject* root : world.RootObjects())
    for (const Tavrin::UI::CanvasScreen* s : root->GetComponentsInChildren<Tavrin::UI::CanvasScreen>())
      if (s->IsOpened()) open.push_back(s);
  // Top-most last: by canvas order, the scene's order among equals.
  std::stable_sort(open.begin(), open.end(), [](auto* a, auto* b) {
    // A screen without a canvas sorts as order 0.
    return (a->Canvas() ? a->Canvas()->sortingOrder : 0) < (b->Canvas() ? b->Canvas()->sortingOrder : 0);
  });
  std::string screens;
  for (const Tavrin::UI::CanvasScreen* s : open) {
    if (!screens.empty()) screens += ',';
    screens += Quoted(s->gameObject().Name());
  }
  {
    for (const Tavrin::UI::CanvasScreen* s : open) {
      for (const engine::Button* b : s->gameObject().GetComponentsInChildren<engine::Button>()) {
        const auto* rect = b->gameObject().GetComponent<engine::RectTransform>();
        if (!rect || !b->IsInteractable()) continue;
        const engine::UiRect r = rect->ScreenRect();
        if (r.size.x <= 0 || r.size.y <= 0) continue;
        // A button with no label at or under it is still listed, with an empty text.
        const auto* label = b->gameObject().GetComponentInChildren<engine::TextLabel>();
        if (!buttons.empty()) buttons += ',';
        // ScreenRect measures y up from the bottom, the page down from the top. On a screen 800
        // high, a button with min.y 100 and height 50 has its top edge at 150, so its y comes out
        // as 800 - 150 = 650.
        buttons += fmt::format(R"({{"screen":{},"name":{},"text":{},"x":{},"y":{},"w":{},"h":{}}})", Quoted(s->gameObject().Name()),
                               Quoted(b->gameObject().Name()), Quoted(label ? label->Text() : std::string()), r.min.x,
                               screen.y - (r.min.y + r.size.y), r.size.x, r.size.y);
      }
    }
  }
  auto* context = world.GetSystem<engine::di::Context>();
  // With no context or no level manager the text keeps its shape: duel is false and level is -1.
  const LevelManager* manager = context ? context->container().TryResolve<LevelManager>() : nullptr;
  return fmt::format(R"({{"width":{},"height":{},"screens":[{}],"duel":{},"level":{},"buttons":[{}]}})", screen.x, screen.y,
                     screens, manager && DuelSwinging(*manager), manager ? manager->CurrentLevelIndex() : -1, buttons);
}

}  // namespace app
