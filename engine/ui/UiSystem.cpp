#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/Tween.h"
#include "engine/ui/UiComponents.h"

namespace engine {

namespace {

// Stops at the first canvas on each branch and skips inactive branches. A hidden canvas is still
// collected here; DrawList filters it out.
void FindRootCanvases(GameObject& g, std::vector<Canvas*>& out) {
  if (!g.ActiveSelf()) return;
  if (Canvas* c = g.GetComponent<Canvas>()) {
    out.push_back(c);
    return;  // nested canvases draw as part of this one
  }
  for (Transform* t : g.transform().Children()) FindRootCanvases(t->gameObject(), out);
}

struct NestedCanvas {
  GameObject* object;
  std::int32_t order;
  UiRect clip;
};

void CollectTree(GameObject& g, UiRect clip, std::vector<UiDrawItem>& out, std::vector<NestedCanvas>& nested, bool root) {
  if (!g.ActiveSelf()) return;
  bool canvasOff = false;
  g.ForEachComponent<Canvas>([&](Canvas& c) { canvasOff = canvasOff || !c.Enabled(); });
  if (canvasOff) return;
  if (!root)
    if (Canvas* c = g.GetComponent<Canvas>()) {
      nested.push_back({&g, c->sortingOrder, clip});
      return;
    }
  RectTransform* rt = g.GetComponent<RectTransform>();
  if (rt && g.GetComponent<RectMask>()) clip = clip.Intersect(rt->ScreenRect());
  if (rt) {
    g.ForEachComponent<Graphic>([&](Graphic& gr) {
      if (!gr.IsActiveAndEnabled()) return;
      UiDrawItem item;
      item.graphic = &gr;
      UiRect pr, r;
      UiMapping m;
      rt->Resolve(pr, r, m);
      item.rect = rt->ScreenRect();
      item.clip = clip;
      item.scale = std::abs(m.scale.y * g.transform().LocalScale().y);
      out.push_back(item);
    });
  }
  for (Transform* t : g.transform().Children()) CollectTree(t->gameObject(), clip, out, nested, false);
}

// A canvas inside another draws on top of the rest of it (in sortingOrder among the canvases
// nested there), so a popup on one cell of a grid is not covered by the cells after it.
void CollectGraphics(GameObject& g, UiRect clip, std::vector<UiDrawItem>& out) {
  std::vector<NestedCanvas> nested;  // stays without a buffer where nothing is nested
  CollectTree(g, clip, out, nested, true);
  // Stable, by insertion: std::stable_sort would take a buffer every call.
  for (std::size_t i = 1; i < nested.size(); ++i)
    for (std::size_t j = i; j > 0 && nested[j].order < nested[j - 1].order; --j) std::swap(nested[j], nested[j - 1]);
  for (const NestedCanvas& n : nested) CollectGraphics(*n.object, n.clip, out);
}

// Climbs from the hit object to the nearest one, itself included, with a live handler of this
// kind; a press on a button's label thus reaches the button.
template <class I>
GameObject* HandlerObject(GameObject* g) {
  for (; g; g = g->transform().Parent() ? &g->transform().Parent()->gameObject() : nullptr)
    for (auto& c : g->Components())
      if (dynamic_cast<I*>(c.get()) && c->IsActiveAndEnabled()) return g;
  return nullptr;
}

template <class I, class F>
void CallAll(GameObject* g, F&& f) {
  if (!g) return;
  // Handles are gathered first because a handler may add or destroy components. Each is looked up
  // and checked again just before its call, so one disabled by an earlier handler is skipped.
  std::vector<Handle<Component>> comps;
  for (auto& c : g->Components()) comps.emplace_back(c.get());
  for (auto& h : comps) {
    Component* c = h.Get();
    if (!c || !c->IsActiveAndEnabled()) continue;
    if (I* i = dynamic_cast<I*>(c)) f(*i);
  }
}

}  // namespace

const std::vector<UiDrawItem>& UiSystem::DrawList(World& world) const {
  _canvases.clear();
  _roots.clear();
  world.RootObjects(_roots);
  for (GameObject* root : _roots) FindRootCanvases(*root, _canvases);
  // By sorting order, stable; an insertion sort, since std::stable_sort takes a buffer every
  // call and there are only a few canvases.
  for (std::size_t i = 1; i < _canvases.size(); ++i)
    for (std::size_t j = i; j > 0 && _canvases[j]->sortingOrder < _canvases[j - 1]->sortingOrder; --j)
      std::swap(_canvases[j], _canvases[j - 1]);
  _drawList.clear();
  const UiRect screen{{0, 0}, _screenSize};
  for (Canvas* c : _canvases)
    if (c->IsShown()) CollectGraphics(c->gameObject(), screen, _drawList);
  return _drawList;
}

Graphic* UiSystem::Raycast(World& world, glm::vec2 p) const {
  const auto& items = DrawList(world);
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (it->graphic->RaycastTarget() && it->clip.Contains(p) && it->rect.Contains(p)) return it->graphic;
  return nullptr;
}

void UiSystem::AddLayoutController(Component& c) { _layoutControllers.emplace_back(&c); }

void UiSystem::FindLayoutControllers(World& world) {
  _layoutControllersFound = true;
  _layoutControllers.clear();  // the walk finds those that joined already too
  for (GameObject* root : world.RootObjects())
    root->ForEachInHierarchy([&](GameObject& g) {
      for (Component* c : g.GetComponents<LayoutGroup>()) _layoutControllers.emplace_back(c);
      for (Component* c : g.GetComponents<ContentSizeFitter>()) _layoutControllers.emplace_back(c);
    });
}

// Deepest objects first, as a walk of the whole hierarchy would lay them out: a group measures
// children that have already fitted themselves. Objects at one depth do not measure each other.
void UiSystem::UpdateLayout(World& world) {
  if (!_layoutControllersFound) FindLayoutControllers(world);
  // Dead handles go first; the loop below dereferences every remaining one unchecked.
  std::erase_if(_layoutControllers, [](const Handle<Component>& h) { return !h.Get(); });
  _layoutOrder.clear();
  for (std::size_t i = 0; i < _layoutControllers.size(); ++i) {
    GameObject& g = _layoutControllers[i].Get()->gameObject();
    if (g.IsTemplate() || g.IsBeingDestroyed() || !g.ActiveInHierarchy()) continue;
    std::int32_t depth = 0;
    // Depth is the number of ancestors: 0 for a root, 2 for a grandchild.
    for (const Transform* t = g.transform().Parent(); t; t = t->Parent()) ++depth;
    _layoutOrder.push_back({depth, i, &g});
  }
  // An object with a group and a fitter is laid out once, in the place of the first to join.
  std::sort(_layoutOrder.begin(), _layoutOrder.end(), [](const LayoutStep& a, const LayoutStep& b) {
    // Grouping by object puts duplicates side by side, as std::unique needs, with the earliest
    // joined in front. An object whose fitter joined at 0 and group at 3 keeps only the step with
    // order 0.
    return a.object != b.object ? std::less<>()(a.object, b.object) : a.order < b.order;
  });
  _layoutOrder.erase(std::unique(_layoutOrder.begin(), _layoutOrder.end(),
                                 [](const LayoutStep& a, const LayoutStep& b) { return a.object == b.object; }),
                     _layoutOrder.end());
  // Then deepest first; ties go by joining order, never by address, so the result is the same from
  // run to run.
  std::sort(_layoutOrder.begin(), _layoutOrder.end(),
            [](const LayoutStep& a, const LayoutStep& b) { return a.depth != b.depth ? a.depth > b.depth : a.order < b.order; });
  // A group's arranging may end another object's life: each is looked up again by its handle.
  for (const LayoutStep& step : _layoutOrder)
    if (Component* c = _layoutControllers[step.order].Get(); c && !c->gameObject().IsBeingDestroyed())
      ArrangeLayoutOf(c->gameObject());
}

void UiSystem::OnFrameStart(World& world) {
  // Layout precedes routing so that presses are tested against this frame's rectangles.
  UpdateLayout(world);
  for (const PointerEvent& e : world.input().PointerEvents()) Route(world, e);
  InputField* f = _focused.Get();
  if (f && !f->IsActiveAndEnabled()) _focused = nullptr;
  // Read again after routing and the check above, so only a field that is still focused and live
  // receives input.
  if ((f = _focused.Get())) f->ProcessInput(world.input());
}

void UiSystem::Route(World& world, const PointerEvent& ev) {
  PointerEventData d;
  // Flips y, since events count down from the top and the interface counts up: on a 960-pixel-high
  // screen, 100 becomes 860.
  d.position = {ev.position.x, _screenSize.y - ev.position.y};
  d.pointerId = ev.pointerId;
  switch (ev.kind) {
    case PointerEvent::Kind::Down: {
      Graphic* hit = Raycast(world, d.position);
      GameObject* start = hit ? &hit->gameObject() : nullptr;
      Press p;
      p.pressPosition = p.lastPosition = d.pressPosition = d.position;
      // Each target is searched for separately, so one press may pair a button for clicks with an
      // ancestor for drags.
      p.downTarget = HandlerObject<IPointerDownHandler>(start);
      p.clickTarget = HandlerObject<IPointerClickHandler>(start);
      p.dragTarget = HandlerObject<IDragHandler>(start);
      // A press anywhere but the focused field ends its editing.
      if (InputField* f = _focused.Get())
        if (p.clickTarget.Get() != &f->gameObject()) f->DeactivateInputField();
      _presses[ev.pointerId] = p;
      CallAll<IPointerDownHandler>(p.downTarget.Get(), [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
      break;
    }
    case PointerEvent::Kind::Move: {
      auto it = _presses.find(ev.pointerId);
      if (it == _presses.end()) break;
      Press& p = it->second;
      d.pressPosition = p.pressPosition;
      d.delta = d.position - p.lastPosition;
      p.lastPosition = d.position;
      GameObject* drag = p.dragTarget.Get();
      if (!drag) break;
      // A press at (0, 0) moved to (4, 0) is not yet a drag; moved on to (12, 0) it is, with delta
      // (12, 0) instead of the last step's (8, 0). OnDrag then follows OnBeginDrag within the same
      // event.
      if (!p.dragging && glm::length(d.position - p.pressPosition) >= kDragThreshold) {
        p.dragging = true;
        d.delta = d.position - p.pressPosition;  // the drag starts with the whole way moved
        CallAll<IDragHandler>(drag, [&](IDragHandler& h) { h.OnBeginDrag(d); });
      }
      if (p.dragging) CallAll<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(d); });
      break;
    }
    case PointerEvent::Kind::Up: {
      auto it = _presses.find(ev.pointerId);
      if (it == _presses.end()) break;
      // Copied and erased before any handler runs, so the press is already over for whatever the
      // handlers do.
      Press p = it->second;
      _presses.erase(it);
      d.pressPosition = p.pressPosition;
      d.delta = d.position - p.lastPosition;
      // The release goes to the object that took the press, wherever the pointer is now, so a
      // pressed look can be undone.
      CallAll<IPointerUpHandler>(p.downTarget.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
      if (p.dragging) {
        CallAll<IDragHandler>(p.dragTarget.Get(), [&](IDragHandler& h) { h.OnEndDrag(d); });
        // A finished drag never counts as a click.
        break;
      }
      // A click needs the release over the same handler as the press.
      GameObject* clickObj = p.clickTarget.Get();
      if (!clickObj) break;
      Graphic* hit = Raycast(world, d.position);
      if (HandlerObject<IPointerClickHandler>(hit ? &hit->gameObject() : nullptr) != clickObj) break;
      CallAll<IPointerClickHandler>(clickObj, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
      break;
    }
  }
}

void UiSystem::SetFocused(InputField* f) { _focused = f; }

UiSystem& InstallUi(World& world) {
  RegisterUiComponents();
  // Tweens first: one started by a click this frame takes its first step next frame.
  if (!world.GetSystem<TweenSystem>()) world.AddSystem<TweenSystem>();
  // A world that already has the system gets the same one back, with its focus and presses intact.
  if (auto* ui = world.GetSystem<UiSystem>()) return *ui;
  return world.AddSystem<UiSystem>();
}

}  // namespace engine
