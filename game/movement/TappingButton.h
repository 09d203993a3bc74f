#pragma once
// The game's one gameplay input: a press anywhere on this screen element is a tap, which
// fires the gun during a duel. The element can stay invisible (a clear colour); it only needs
// to take presses.

#include "engine/core/Event.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Pointer.h"

class TappingButton : public engine::Graphic, public engine::IPointerDownHandler {
 public:
  // Raised on every press.
  engine::Event<> ButtonTapped;

  void PointerDownHandle() {
    if (!ButtonTapped.Empty()) ButtonTapped.Invoke();
  }
  void OnPointerDown(const engine::PointerEventData&) override { PointerDownHandle(); }

  static void Describe(engine::TypeBuilder<TappingButton>& t) { t.Base<engine::Graphic>(); }
};
