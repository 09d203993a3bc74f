/*
 * Keeps a screen's open state in step with the enabled flag of its canvas. OnCreate copies that
 * flag into the base class without raising events. Later, ScreenBase's Open, Close and SetOpened
 * arrive in SetOpenedInternal, which switches the canvas and raises Opened or Closed.
 */
#include "framework/ui/CanvasScreen.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/MethodTable.h"
#include "framework/ui/GetComponentLazyExtension.h"

namespace Tavrin::UI {

using Tavrin::Utility::GetComponentLazyExtension;

engine::Canvas* CanvasScreen::Canvas() const { return GetComponentLazyExtension::GetComponentLazy(*this, _canvas); }

engine::RectTransform* CanvasScreen::RectTransform() const {
  return GetComponentLazyExtension::GetComponentLazy(*this, _rectTransform);
}

void CanvasScreen::OnCreate() {
  engine::Canvas* canvas = Canvas();
  // A screen without its canvas is a scene mistake: say which, and stay closed.
  if (!canvas) {
    engine::Log::Error("screen '{}' has no canvas on its object", gameObject().Name());
    SetIsOpened(false);
    return;
  }
  SetIsOpened(canvas->Enabled());
}

void CanvasScreen::SetOpenedInternal(bool value) {
  engine::Canvas* canvas = Canvas();
  if (!canvas) {
    engine::Log::Error("screen '{}' has no canvas on its object", gameObject().Name());
    return;
  }
  // A canvas that already agrees raises no event, though the base class still records the new
  // state.
  if (canvas->Enabled() == value) return;
  canvas->SetEnabled(value);
  if (value)
    Opened.Invoke();
  else
    Closed.Invoke();
}

void RegisterScreenTypes() {
  // The static initializer runs the registration once, however often this function is called.
  static const bool once = [] {
    engine::TypeRegistry::Instance().Register<CanvasScreen>("CanvasScreen");
    auto& m = engine::MethodTable::Instance();
    m.Register<ScreenBase>("Open", &ScreenBase::Open);
    m.Register<ScreenBase>("Close", &ScreenBase::Close);
    return true;
  }();
  (void)once;
}

}  // namespace Tavrin::UI
