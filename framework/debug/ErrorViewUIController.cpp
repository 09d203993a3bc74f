/*
 * Shows one log line in full by filling two labels and enabling the canvas, and hides it by
 * disabling that canvas. The object itself is not switched off, and closing does not clear the
 * labels. The copy buttons read the labels, so the clipboard gets the text they hold.
 */
#include "framework/debug/ErrorViewUIController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/ui/ScrollRect.h"
#include "framework/ui/GetComponentLazyExtension.h"

namespace Tavrin::Debug {

engine::Canvas* ErrorViewUIController::Canvas() const {
  return Tavrin::Utility::GetComponentLazyExtension::GetComponentLazy(*this, _canvas);
}

void ErrorViewUIController::OnCreate() {
  // Only reported here: Open and Close test for the canvas again and do without it.
  if (!Canvas()) engine::Log::Error("the console's detail view '{}' has no canvas on its object", gameObject().Name());
  if (engine::Button* b = copyMessageButton.Get()) b->onClick.AddListener(this, &ErrorViewUIController::CopyMessage);
  if (engine::Button* b = copyStackTraceButton.Get()) b->onClick.AddListener(this, &ErrorViewUIController::CopyStackTrace);
}

void ErrorViewUIController::Open(const std::string& text, const std::string& stackTrace) {
  if (engine::Canvas* c = Canvas()) c->SetEnabled(true);
  if (engine::TextLabel* t = errorMessageText.Get()) t->SetText(text);
  if (engine::TextLabel* t = stackTraceText.Get()) {
    t->SetText(stackTrace);
    // A long trace scrolls; each one is read from its innermost frame.
    if (auto* scroll = t->GetComponentInParent<engine::ScrollRect>(true)) scroll->SetNormalizedPosition({0, 1});
  }
}

void ErrorViewUIController::Close() {
  if (engine::Canvas* c = Canvas()) c->SetEnabled(false);
}

// Shared by both buttons; a label that is not set leaves the clipboard as it was.
void ErrorViewUIController::Copy(const engine::Handle<engine::TextLabel>& text) {
  if (const engine::TextLabel* t = text.Get()) engine::Application::SetClipboard(t->Text());
}

void ErrorViewUIController::CopyMessage() { Copy(errorMessageText); }
void ErrorViewUIController::CopyStackTrace() { Copy(stackTraceText); }

}  // namespace Tavrin::Debug
