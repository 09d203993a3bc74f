/*
 * Scrolls a content rectangle behind a viewport, turns such a view into snapping pages, and adds
 * pages at run time. The scroll position is not stored while content overflows: ScrollRect derives
 * it from the two screen rectangles and changes it by moving the content's anchoredPosition.
 * PagedScrollView drives the ScrollRect on its own object; Refresh lays out pages and toggles,
 * GoToPage picks a page, and OnFrame eases towards it unless a drag is under way. DynamicContent
 * instantiates a page and, in a paged view, its toggle, then wires and refreshes them.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine {

// --- ScrollRect ---------------------------------------------------------------------------

RectTransform* ScrollRect::Viewport() const {
  if (RectTransform* v = _viewport.Get()) return v;
  return GetComponent<RectTransform>();
}

// Gives the overflow in screen pixels and the position per axis: 0 with the left or bottom edges
// aligned, 1 with the right or top ones. A viewport 100 wide at x 0 and content 300 wide at x -50
// give hidden 200 and position 50 / 200 = 0.25. An axis that fits reports _fitPosition, which also
// avoids dividing by about zero.
void ScrollRect::Measure(glm::vec2& hidden, glm::vec2& position) const {
  hidden = glm::vec2(0);
  position = _fitPosition;
  RectTransform* content = Content();
  RectTransform* view = Viewport();
  if (!content || !view) return;
  // Lines added this frame count at once (a console scrolls to its newest line).
  RebuildLayout(content->gameObject());
  const UiRect c = content->ScreenRect(), v = view->ScreenRect();
  hidden = c.size - v.size;
  for (int i = 0; i < 2; ++i)
    if (hidden[i] > 0.01f) position[i] = (v.min[i] - c.min[i]) / hidden[i];
}

glm::vec2 ScrollRect::NormalizedPosition() const {
  glm::vec2 hidden, pos;
  Measure(hidden, pos);
  return pos;
}

void ScrollRect::SetNormalizedPosition(glm::vec2 p) {
  RectTransform* content = Content();
  if (!content) return;
  glm::vec2 hidden, pos;
  Measure(hidden, pos);
  UiRect pr, r;
  UiMapping m;
  content->Resolve(pr, r, m);
  bool changed = false;
  for (int i = 0; i < 2; ++i) {
    // Raising the position moves the content the other way: from 0.25 to 0.75 with 200 hidden
    // pixels gives -100. At a mapping scale of 2 that is -50 in anchoredPosition.
    if (hidden[i] > 0.01f) {
      // pixels the content must move, turned into the units of its parent's frame
      const float deltaPx = (pos[i] - p[i]) * hidden[i];
      if (std::abs(deltaPx) > 1e-4f && m.scale[i] != 0) {
        content->anchoredPosition[i] += deltaPx / m.scale[i];
        changed = true;
      }
    } else if (_fitPosition[i] != p[i]) {
      changed = true;
    }
    // Stored on overflowing axes too, so that an axis whose content later fits reports the last
    // position asked for.
    _fitPosition[i] = p[i];
  }
  // Fires after the move with a fresh measurement, so listeners get the position actually reached.
  if (changed) onValueChanged.Invoke(NormalizedPosition());
}

void ScrollRect::OnDrag(const PointerEventData& e) {
  RectTransform* content = Content();
  if (!content) return;
  glm::vec2 hidden, pos;
  Measure(hidden, pos);
  glm::vec2 next = pos;
  // Dragging the content up by d pixels shows what lies below: the position falls.
  for (int i = 0; i < 2; ++i) {
    const bool axisOn = i == 0 ? horizontal : vertical;
    // Both values are screen pixels: a 20 pixel drag over 200 hidden ones shifts the position by
    // 0.1. The clamp stops dragging at the content's ends; SetNormalizedPosition itself does not
    // clamp.
    if (axisOn && hidden[i] > 0.01f) next[i] = std::clamp(pos[i] - e.delta[i] / hidden[i], 0.0f, 1.0f);
  }
  if (next != pos) SetNormalizedPosition(next);
}

// --- PagedScrollView ------------------------------------------------------------------------

ScrollRect* PagedScrollView::Scroll() const { return GetComponent<ScrollRect>(); }

namespace {
// Into `out`, which the caller keeps from frame to frame: paging is refreshed every frame.
void ActiveChildRects(const RectTransform& parent, std::vector<RectTransform*>& out) {
  out.clear();
  for (Transform* c : parent.transform().Children()) {
    GameObject& g = c->gameObject();
    if (!g.ActiveSelf()) continue;
    if (auto* r = g.GetComponent<RectTransform>()) out.push_back(r);
  }
}
// Must filter exactly as ActiveChildRects does, or PageCount would disagree with the pages Refresh
// lays out.
std::size_t ActiveChildRectCount(const RectTransform& parent) {
  std::size_t n = 0;
  for (Transform* c : parent.transform().Children())
    if (c->gameObject().ActiveSelf() && c->gameObject().GetComponent<RectTransform>()) ++n;
  return n;
}
void PaginationToggles(RectTransform* pagination, std::vector<Toggle*>& out) {
  out.clear();
  if (!pagination) return;
  for (Transform* c : pagination->transform().Children())
    if (c->gameObject().ActiveSelf())
      if (Toggle* t = c->gameObject().GetComponentInChildren<Toggle>(true)) out.push_back(t);
}
// Returns a separate list for callers that go on to GoToPage, since that refills the shared
// _toggles.
std::vector<Toggle*> PaginationToggles(RectTransform* pagination) {
  std::vector<Toggle*> out;
  PaginationToggles(pagination, out);
  return out;
}
}  // namespace

std::int32_t PagedScrollView::PageCount() const {
  ScrollRect* s = Scroll();
  if (!s || !s->Content()) return 0;
  return static_cast<std::int32_t>(ActiveChildRectCount(*s->Content()));
}

float PagedScrollView::PageTarget(std::int32_t page) const {
  const std::int32_t n = PageCount();
  // n pages hide n - 1 page widths, so the targets are evenly spaced: page 2 of 5, counted from 0,
  // is at 2 / 4 = 0.5. A single page has nothing to scroll and would divide by zero.
  return n > 1 ? static_cast<float>(page) / static_cast<float>(n - 1) : 0.0f;
}

void PagedScrollView::OnCreate() {
  if (ScrollRect* s = Scroll()) {
    s->horizontal = true;
    s->vertical = false;
  }
  for (Toggle* t : PaginationToggles(_pagination.Get())) WireToggle(*t);
  Refresh();
  GoToPage(_currentPage, true);
}

void PagedScrollView::WireToggle(Toggle& t) {
  t.onValueChanged.AddListener(
      [this, handle = Handle<Toggle>(&t)](bool on) {
        // Switching off is ignored. The index is looked up at the time of the change rather than
        // captured, so it stays right when toggles are added or removed.
        if (!on || !handle) return;
        const auto toggles = PaginationToggles(_pagination.Get());
        auto it = std::find(toggles.begin(), toggles.end(), handle.Get());
        if (it != toggles.end()) GoToPage(static_cast<std::int32_t>(it - toggles.begin()));
      },
      this);
}

void PagedScrollView::Refresh() {
  ScrollRect* s = Scroll();
  RectTransform* content = s ? s->Content() : nullptr;
  RectTransform* view = s ? s->Viewport() : nullptr;
  if (!content || !view) return;
  const float w = view->LocalRect().size.x;
  std::vector<RectTransform*>& pages = _pages;
  ActiveChildRects(*content, pages);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    RectTransform* p = pages[i];
    p->anchorMin = {0, 0};
    p->anchorMax = {0, 1};
    p->pivot = {0, 0.5f};
    p->sizeDelta = {w, 0};
    // Pages stand edge to edge: three in a viewport 800 wide start at 0, 800 and 1600, in content
    // 2400 wide.
    p->anchoredPosition = {w * static_cast<float>(i), 0};
  }
  content->anchorMin = {0, 0};
  content->anchorMax = {0, 1};
  content->pivot = {0, 0.5f};
  content->sizeDelta = {w * static_cast<float>(pages.size()), 0};
  // x is left alone because it holds the scroll offset; resetting it here would undo scrolling
  // every frame.
  content->anchoredPosition.y = 0;

  // Pagination toggles side by side, centred, one and a half toggle widths apart.
  std::vector<Toggle*>& toggles = _toggles;
  PaginationToggles(_pagination.Get(), toggles);
  for (std::size_t i = 0; i < toggles.size(); ++i) {
    RectTransform* tr = toggles[i]->GetComponent<RectTransform>();
    if (!tr) continue;
    const float step = std::max(tr->sizeDelta.x, 1.0f) * 1.5f;
    // Puts the middle of the row at 0: three toggles 20 wide have step 30 and stand at -30, 0 and
    // 30.
    const float first = -step * static_cast<float>(toggles.size() - 1) * 0.5f;
    tr->anchorMin = tr->anchorMax = {0.5f, 0.5f};
    tr->anchoredPosition = {first + step * static_cast<float>(i), 0};
  }
  // Keeps the index valid after pages are removed, without firing onPageChanged. With no pages the
  // upper bound would be -1, which std::clamp does not allow.
  if (!pages.empty()) _currentPage = std::clamp(_currentPage, 0, static_cast<std::int32_t>(pages.size()) - 1);
  SyncToggles();
}

void PagedScrollView::SyncToggles() {
  std::vector<Toggle*>& toggles = _toggles;
  PaginationToggles(_pagination.Get(), toggles);
  // Notifying here would run the WireToggle listener and lead back into GoToPage.
  for (std::size_t i = 0; i < toggles.size(); ++i) toggles[i]->SetIsOnWithoutNotify(static_cast<std::int32_t>(i) == _currentPage);
}

// Expects a page already in range. The index and toggles are updated before the event, so
// listeners see the new state.
void PagedScrollView::SetPage(std::int32_t page) {
  const bool changed = page != _currentPage;
  _currentPage = page;
  SyncToggles();
  if (changed) onPageChanged.Invoke(page);
}

void PagedScrollView::GoToPage(std::int32_t page, bool instant) {
  const std::int32_t n = PageCount();
  if (n == 0) return;
  Refresh();
  SetPage(std::clamp(page, 0, n - 1));
  if (instant) {
    if (ScrollRect* s = Scroll()) s->SetHorizontalNormalizedPosition(PageTarget(_currentPage));
    _snapping = false;
  } else {
    // Nothing moves yet; OnFrame does the easing.
    _snapping = true;
  }
}

void PagedScrollView::OnFrame() {
  ScrollRect* s = Scroll();
  if (!s) return;
  // Runs even when idle, so page widths follow a resized viewport.
  Refresh();
  if (!_snapping || _dragging) return;
  const float target = PageTarget(_currentPage);
  const float current = s->HorizontalNormalizedPosition();
  const std::int32_t n = PageCount();
  const float remaining = target - current;
  // Close enough to be under a tenth of a unit on screen: land exactly.
  const float pageWidth = s->Viewport() ? s->Viewport()->LocalRect().size.x : 1.0f;
  // The whole 0 to 1 range spans n - 1 page widths: with three pages of 800, a remainder of 0.0001
  // is 0.16 units, so easing goes on.
  if (std::abs(remaining) * pageWidth * static_cast<float>(std::max(n - 1, 1)) < 0.1f) {
    s->SetHorizontalNormalizedPosition(target);
    _snapping = false;
    return;
  }
  const float dt = time().UnscaledDeltaTime();
  // snapSpeed is the share of the remaining distance covered in 1/60 s, and the power keeps this
  // independent of frame rate: 0.2 gives 0.2 at 60 frames a second and 1 - 0.8 * 0.8 = 0.36 at 30.
  const float k = 1.0f - std::pow(1.0f - std::clamp(snapSpeed, 0.01f, 1.0f), dt * 60.0f);
  s->SetHorizontalNormalizedPosition(current + remaining * k);
}

void PagedScrollView::OnBeginDrag(const PointerEventData&) {
  _dragging = true;
  _snapping = false;
  if (ScrollRect* s = Scroll()) _dragStartPosition = s->HorizontalNormalizedPosition();
}

void PagedScrollView::OnEndDrag(const PointerEventData&) {
  _dragging = false;
  ScrollRect* s = Scroll();
  const std::int32_t n = PageCount();
  if (!s || n == 0) return;
  const float span = static_cast<float>(std::max(n - 1, 1));
  const float now = s->HorizontalNormalizedPosition();
  std::int32_t page = static_cast<std::int32_t>(std::lround(now * span));
  const float moved = (now - _dragStartPosition) * span;  // in pages
  // A short swipe still turns the page. With 4 pages, a drag from page 1 to 0.45 is 1.35 pages,
  // which rounds back to 1; having moved 0.35, it goes on to page 2 if swipeThreshold is 0.2.
  // GoToPage clamps a step past either end.
  if (page == _currentPage && std::abs(moved) >= swipeThreshold) page += moved > 0 ? 1 : -1;
  GoToPage(page);
}

// --- DynamicContent ---------------------------------------------------------------------------

GameObject& DynamicContent::AppendPanel(const GameObject& pageTemplate) {
  PagedScrollView* view = GetComponent<PagedScrollView>();
  ScrollRect* scroll = view ? view->Scroll() : GetComponent<ScrollRect>();
  if (!scroll || !scroll->Content())
    throw std::logic_error("DynamicContent on '" + gameObject().Name() + "' needs a scroll view with a content object");
  GameObject& page = world().Instantiate(pageTemplate, scroll->Content()->transform());
  // Must come before Refresh, which skips inactive pages, as a copy of an inactive template might
  // be.
  page.SetActive(true);
  if (view) {
    GameObject* toggleTemplate = _toggleTemplate.Get();
    RectTransform* pagination = view->Pagination();
    if (toggleTemplate && pagination) {
      GameObject& toggleObject = world().Instantiate(*toggleTemplate, pagination->transform());
      toggleObject.SetActive(true);
      // OnCreate wired just the toggles that existed then, so a new one has to be connected here.
      if (Toggle* t = toggleObject.GetComponentInChildren<Toggle>(true)) view->WireToggle(*t);
    }
    view->Refresh();
  }
  return page;
}

}  // namespace engine
