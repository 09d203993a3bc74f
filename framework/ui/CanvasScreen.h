#pragma once
// A screen whose visibility is the enabled flag of the canvas on its own object.
// Concrete screens override OnCreate and call CanvasScreen::OnCreate() first.

#include "engine/core/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "framework/ui/ScreenBase.h"

namespace Tavrin::UI {

class CanvasScreen : public ScreenBase {
 public:
  // Stored only; nothing in the game reads or writes it.
  ScreenBase* Parent() const override { return _parent.Get(); }
  void SetParent(ScreenBase* parent) override { _parent = parent; }

  // Looked up on first use and cached.
  engine::Canvas* Canvas() const;
  engine::RectTransform* RectTransform() const;

  static void Describe(engine::TypeBuilder<CanvasScreen>& t) { t.Base<ScreenBase>().Field("Parent", &CanvasScreen::_parent); }

 protected:
  // Counts as open exactly when the canvas starts enabled.
  void OnCreate() override;
  // Shows or hides the canvas and raises Opened or Closed, unless the canvas already agrees.
  void SetOpenedInternal(bool value) override;

 private:
  engine::Handle<ScreenBase> _parent;
  mutable engine::Handle<engine::Canvas> _canvas;
  mutable engine::Handle<engine::RectTransform> _rectTransform;
};

// Registers CanvasScreen for data and copies, and Open/Close of every screen as listener
// methods configurable in data.
void RegisterScreenTypes();

}  // namespace Tavrin::UI
