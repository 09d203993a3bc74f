/*
 * Fills two global tables, the type registry and the method table, with the user-interface
 * components and the methods that listeners can name as text. The work happens on the first call,
 * and later calls do nothing, so every world's set-up can call it freely.
 */
#include "engine/ui/UiComponents.h"

#include "engine/core/Reflection.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/MethodTable.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

namespace engine {

void RegisterUiComponents() {
  // The initialiser of a function-local static runs once, even if several threads arrive together;
  // the returned bool exists only to give it a value.
  static const bool once = [] {
    // These strings are the names data uses, so changing one breaks data that still has the old
    // name.
    auto& r = TypeRegistry::Instance();
    r.Register<RectTransform>("RectTransform");
    r.Register<Canvas>("Canvas");
    r.Register<Image>("Image");
    r.Register<TextLabel>("TextLabel");
    r.Register<RectMask>("RectMask");
    r.Register<Button>("Button");
    r.Register<Toggle>("Toggle");
    r.Register<ToggleGroup>("ToggleGroup");
    r.Register<Slider>("Slider");
    r.Register<InputField>("InputField");
    r.Register<ScrollRect>("ScrollRect");
    r.Register<PagedScrollView>("PagedScrollView");
    r.Register<DynamicContent>("DynamicContent");
    r.Register<LayoutElement>("LayoutElement");
    r.Register<VerticalLayoutGroup>("VerticalLayoutGroup");
    r.Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
    r.Register<GridLayoutGroup>("GridLayoutGroup");
    r.Register<ContentSizeFitter>("ContentSizeFitter");
    r.Register<PointerDownTrigger>("PointerDownTrigger");
    r.Register<Sprite>("Sprite");

    // Entries are registered per component type, which lets Button and Toggle both offer "Click".
    auto& m = MethodTable::Instance();
    m.Register<Button>("Click", &Button::Click);
    m.Register<Toggle>("Click", &Toggle::Click);
    m.Register<InputField>("ActivateInputField", &InputField::ActivateInputField);
    m.Register<InputField>("DeactivateInputField", &InputField::DeactivateInputField);
    m.Register<InputField>("Submit", &InputField::Submit);
    m.Register<PagedScrollView>("NextPage", &PagedScrollView::NextPage);
    m.Register<PagedScrollView>("PreviousPage", &PagedScrollView::PreviousPage);
    return true;
  }();
  (void)once;
}

}  // namespace engine
