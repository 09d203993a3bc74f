#pragma once
// Lazy component lookup behind a cached field.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace Tavrin::Utility {

class GetComponentLazyExtension {
 public:
  // When `backingField` holds no live component, sets it to the first T on `component`'s
  // object; returns the (possibly new) value, null when the object has none.
  template <class T>
  static T* GetComponentLazy(const engine::Component& component, engine::Handle<T>& backingField) {
    if (!backingField) backingField = component.GetComponent<T>();
    return backingField.Get();
  }
};

}  // namespace Tavrin::Utility
