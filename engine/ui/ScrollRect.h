#pragma once
// Scroll views. ScrollRect moves its content inside its viewport; its normalised position is
// (0, 0) at the bottom-left of the content and (1, 1) at the top-right. PagedScrollView turns a
// horizontal scroll view into pages one viewport wide that snap into place, with a toggle per
// page for pagination; DynamicContent appends pages made from a template.

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ConfigurableEvent.h"
#include "engine/ui/Pointer.h"

namespace engine {

class RectTransform;
class GameObject;
class Toggle;

class ScrollRect : public Component, public IDragHandler {
 public:
  ConfigurableEvent<glm::vec2> onValueChanged;

  RectTransform* Content() const { return _content.Get(); }
  void SetContent(RectTransform* c) { _content = c; }
  // The viewport; its own rectangle when none is set.
  RectTransform* Viewport() const;
  void SetViewport(RectTransform* v) { _viewport = v; }
  bool horizontal = false;
  bool vertical = true;

  glm::vec2 NormalizedPosition() const;
  void SetNormalizedPosition(glm::vec2 p);
  float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
  void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition({NormalizedPosition().x, v}); }
  float HorizontalNormalizedPosition() const { return NormalizedPosition().x; }
  void SetHorizontalNormalizedPosition(float h) { SetNormalizedPosition({h, NormalizedPosition().y}); }

  void OnDrag(const PointerEventData& e) override;

  static void Describe(TypeBuilder<ScrollRect>& t) {
    t.Field("content", &ScrollRect::_content)
        .Field("viewport", &ScrollRect::_viewport)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("onValueChanged", &ScrollRect::onValueChanged);
  }

 private:
  // Content extent beyond the viewport per axis (canvas units), and where it stands.
  void Measure(glm::vec2& hidden, glm::vec2& position) const;
  Handle<RectTransform> _content;
  Handle<RectTransform> _viewport;
  glm::vec2 _fitPosition{0, 1};  // reported while the content fits inside the viewport
};

class PagedScrollView : public Component, public IDragHandler {
 public:
  ConfigurableEvent<std::int32_t> onPageChanged;

  std::int32_t PageCount() const;
  std::int32_t CurrentPage() const { return _currentPage; }
  // Scrolls to a page (snapping over the next frames; at once when `instant`).
  void GoToPage(std::int32_t page, bool instant = false);
  void NextPage() { GoToPage(_currentPage + 1); }
  void PreviousPage() { GoToPage(_currentPage - 1); }
  RectTransform* Pagination() const { return _pagination.Get(); }
  void SetPagination(RectTransform* p) { _pagination = p; }
  // Lays the pages out side by side, one viewport each, and matches the toggles.
  void Refresh();
  // Fraction of a page a swipe must cover to turn it.
  float swipeThreshold = 0.15f;
  // Snap speed: fraction of the remaining way covered per 1/60 s.
  float snapSpeed = 0.25f;

  void OnBeginDrag(const PointerEventData& e) override;
  void OnDrag(const PointerEventData&) override {}
  void OnEndDrag(const PointerEventData& e) override;

  static void Describe(TypeBuilder<PagedScrollView>& t) {
    t.Field("pagination", &PagedScrollView::_pagination)
        .Field("swipeThreshold", &PagedScrollView::swipeThreshold)
        .Field("snapSpeed", &PagedScrollView::snapSpeed)
        .Field("startingPage", &PagedScrollView::_currentPage)
        .Field("onPageChanged", &PagedScrollView::onPageChanged);
  }

 protected:
  void OnCreate() override;
  void OnFrame() override;

 private:
  std::vector<RectTransform*> _pages;  // scratch of Refresh
  std::vector<Toggle*> _toggles;       // scratch of Refresh and SyncToggles
  friend class DynamicContent;
  ScrollRect* Scroll() const;
  float PageTarget(std::int32_t page) const;  // horizontal normalised position of a page
  void SetPage(std::int32_t page);
  void SyncToggles();
  void WireToggle(Toggle& t);
  std::int32_t _currentPage = 0;
  bool _snapping = false;
  bool _dragging = false;
  float _dragStartPosition = 0;
  Handle<RectTransform> _pagination;
};

// Appends pages to the paged scroll view on the same object.
class DynamicContent : public Component {
 public:
  // Creates a page from `pageTemplate` as the last child of the scroll view's content and a
  // pagination toggle from the toggle template under the pagination object; returns the page.
  GameObject& AppendPanel(const GameObject& pageTemplate);
  void SetToggleTemplate(GameObject* t) { _toggleTemplate = t; }

  static void Describe(TypeBuilder<DynamicContent>& t) { t.Field("toggleTemplate", &DynamicContent::_toggleTemplate); }

 private:
  Handle<GameObject> _toggleTemplate;
};

}  // namespace engine
