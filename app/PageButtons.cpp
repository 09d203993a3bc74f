#include <fmt/format.h>

#include "app/PageHooks.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "framework/ui/CanvasScreen.h"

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
  for (engine::GameObject* root : world.RootObjects()) {
    for (const Tavrin::UI::CanvasScreen* s : root->GetComponentsInChildren<Tavrin::UI::CanvasScreen>()) {
      if (!s->IsOpened()) continue;
      for (const engine::Button* b : s->gameObject().GetComponentsInChildren<engine::Button>()) {
        const auto* rect = b->gameObject().GetComponent<engine::RectTransform>();
        if (!rect || !b->IsInteractable()) continue;
        const engine::UiRect r = rect->ScreenRect();
        if (r.size.x <= 0 || r.size.y <= 0) continue;
        const auto* label = b->gameObject().GetComponentInChildren<engine::TextLabel>();
        if (!buttons.empty()) buttons += ',';
        buttons += fmt::format(R"({{"screen":{},"name":{},"text":{},"x":{},"y":{},"w":{},"h":{}}})", Quoted(s->gameObject().Name()),
                               Quoted(b->gameObject().Name()), Quoted(label ? label->Text() : std::string()), r.min.x,
                               screen.y - (r.min.y + r.size.y), r.size.x, r.size.y);
      }
    }
  }
  return fmt::format(R"({{"width":{},"height":{},"buttons":[{}]}})", screen.x, screen.y, buttons);
}

}  // namespace app
