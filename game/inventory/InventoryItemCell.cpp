/*
 * Ties one gun entry and the score to the widgets of its cell. Init fills picture, name and price
 * and subscribes TryUnlockItem, which locks or unlocks the entry at a score change and then
 * recolours the cell. A tap only raises Selected; ShowSelection is a separate call that picks the
 * border or the popup by the lock state. The popup runs as a routine, with _tween doubling as its
 * running flag.
 */
#include "game/inventory/InventoryItemCell.h"

#include <algorithm>
#include <cctype>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "framework/localization/Localizable.h"
#include "framework/localization/TextFormat.h"
#include "game/level/Score.h"

namespace {
constexpr glm::vec4 kOpen{1, 1, 1, 1};
constexpr glm::vec4 kGreyed{0.5f, 0.5f, 0.5f, 0.5f};
}  // namespace

void InventoryItemCell::OnCreate() {
  _button = GetComponent<engine::Button>();
  if (engine::TextLabel* name = _itemName.Get()) _textColor = name->Color();
}

// The score may outlive the cell, so its event must drop this listener. The handle is empty when
// Init never ran or the score went first.
void InventoryItemCell::OnDestroy() {
  if (Score* score = _score.Get()) score->Modified.Unsubscribe(this, &InventoryItemCell::TryUnlockItem);
}

void InventoryItemCell::Init(std::shared_ptr<IEquipable> equipable, Score& currency) {
  _score = &currency;
  _equipable = std::move(equipable);
  if (engine::Image* image = _itemImage.Get()) image->SetSprite(_equipable->GetSprite());
  if (engine::TextLabel* name = _itemName.Get()) {
    std::string text = _equipable->GetName();
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (auto* localized = name->GetComponent<Tavrin::Services::Localization::Localizable>()) {
      localized->SetFallback(std::move(text));
      localized->UpdateKey(NameKey(_equipable->GetName()));
    } else {
      name->SetText(std::move(text));
    }
  }
  ShowCount(_priceText, "{0}", _equipable->GetCost());
  currency.Modified.Subscribe(this, &InventoryItemCell::TryUnlockItem);
  UpdateVisuals();
  TryUnlockItem(currency);
  if (engine::Button* button = _button.Get())
    button->onClick.AddListener(this, &InventoryItemCell::OnSelection);
  else
    engine::Log::Error("inventory cell '{}' has no button on its object", gameObject().Name());
}

std::string InventoryItemCell::NameKey(const std::string& gunName) {
  std::string key = "gun_";
  for (char c : gunName) key.push_back(c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return key;
}

// The fallback pattern counts only for a label without a Localizable: "{0}" with 300 shows 300.
// With one, just the parameter is replaced.
void InventoryItemCell::ShowCount(const engine::Handle<engine::TextLabel>& label, const char* fallback, std::int32_t value) {
  engine::TextLabel* text = label.Get();
  if (!text) return;
  const Tavrin::Services::Localization::FormatArgs args{engine::Value(value)};
  if (auto* localized = text->GetComponent<Tavrin::Services::Localization::Localizable>())
    localized->UpdateParams(args);
  else
    text->SetText(Tavrin::Services::Localization::FormatText(fallback, args));
}

// Works in both directions: at a cost of 100 a score of 99 locks the gun and 100 unlocks it, so a
// falling score locks it again.
void InventoryItemCell::TryUnlockItem(Score& currency) {
  if (!_equipable) return;
  if (currency.Amount() < _equipable->GetCost())
    _equipable->Lock();
  else
    _equipable->Unlock();
  UpdateVisuals();
}

void InventoryItemCell::UpdateVisuals() {
  const bool open = _equipable && _equipable->IsUnlocked();
  if (engine::Image* image = _itemImage.Get()) image->SetColor(open ? kOpen : kGreyed);
  if (engine::Image* frame = _frameImage.Get()) frame->SetColor(open ? kOpen : kGreyed);
  // Greyed from the colour saved in OnCreate, not from the label's current one, so repeated calls
  // do not darken it further. White becomes 0.5 in all four channels.
  if (engine::TextLabel* name = _itemName.Get()) name->SetColor(open ? _textColor : glm::vec4(glm::vec3(_textColor) * 0.5f, 0.5f));
}

void InventoryItemCell::OnSelection() {
  if (_equipable) Selected.Invoke(*this, *_equipable);
}

void InventoryItemCell::HideSelection() {
  if (engine::RectTransform* popup = _infoPopup.Get()) popup->gameObject().SetActive(false);
  if (engine::Image* border = _selectedBorder.Get()) border->SetEnabled(false);
  _isActive = false;
}

void InventoryItemCell::ShowSelection() {
  if (_equipable && _equipable->IsUnlocked()) {
    if (engine::Image* border = _selectedBorder.Get()) border->SetEnabled(true);
    _isActive = true;
    return;
  }
  PopupAnimation();
}

// Beside the cell, never over it: above it when there is room inside the page (the nearest
// masking view above the cell), else below, else on the roomier side; moved in from the
// page's sides.
void InventoryItemCell::PlacePopup(engine::RectTransform& popup) {
  const auto* cellRect = GetComponent<engine::RectTransform>();
  if (!cellRect) return;
  popup.anchorMin = popup.anchorMax = popup.pivot = glm::vec2(0.5f);
  popup.anchoredPosition = glm::vec2(0);
  const engine::UiRect cell = cellRect->ScreenRect();
  // A cell without width would divide by zero below; the popup then stays centred.
  if (cellRect->Size().x <= 0) return;
  // Screen pixels per canvas unit, from the cell: the popup itself may be scaled by its tween.
  const float scale = cell.size.x / cellRect->Size().x;
  engine::UiRect bounds{{0, 0}, engine::UiScreenSize(world())};
  // The walk ends at the first mask; if that has no RectTransform, the whole screen stays the
  // bounds.
  for (const engine::Transform* t = transform().Parent(); t; t = t->Parent())
    if (t->gameObject().GetComponent<engine::RectMask>()) {
      if (const auto* r = t->gameObject().GetComponent<engine::RectTransform>()) bounds = r->ScreenRect();
      break;
    }
  // Room for the punch that follows the grow (a tenth larger at its peak).
  const glm::vec2 half = popup.Size() * scale * 0.5f * 1.1f;
  const float gap = 4 * scale;
  // Centres of the two candidate places, y growing upwards. For a cell from y 100 to 200, scale 1
  // and a popup 60 high, half.y is 33: above is 237 and reaches up to 270, below is 63 and reaches
  // down to 30.
  const float above = cell.Max().y + gap + half.y, below = cell.min.y - gap - half.y;
  const bool fitsAbove = above + half.y <= bounds.Max().y, fitsBelow = below - half.y >= bounds.min.y;
  const bool roomierBelow = bounds.Max().y - cell.Max().y < cell.min.y - bounds.min.y;
  float y = !fitsAbove && (fitsBelow || roomierBelow) ? below : above;
  // The inner max keeps the upper limit from dropping under the lower one, which std::clamp does
  // not allow. A popup taller than the bounds is lined up with their lower edge.
  y = std::clamp(y, bounds.min.y + half.y, std::max(bounds.min.y + half.y, bounds.Max().y - half.y));
  const float x = std::clamp(cell.Center().x, bounds.min.x + half.x, std::max(bounds.min.x + half.x, bounds.Max().x - half.x));
  popup.anchoredPosition = (glm::vec2(x, y) - cell.Center()) / scale;
}

engine::RoutineHandle InventoryItemCell::PopupAnimation() {
  if (_tween) return {};
  return StartRoutine(Popup());
}

engine::Routine InventoryItemCell::Popup() {
  engine::RectTransform* popup = _infoPopup.Get();
  if (!popup || !_equipable) co_return;
  popup->gameObject().SetActive(true);
  PlacePopup(*popup);
  ShowCount(_infoPopupText, kRequiredScore, _equipable->GetCost());
  engine::Transform& scale = popup->transform();
  scale.SetLocalScale(glm::vec3(0));
  engine::TweenHandle grow = engine::TweenScale(scale, 1, 0.2f);
  // The punch starts from the grown popup; nobody waits for it.
  const engine::Handle<engine::RectTransform> target = popup;
  grow->OnComplete([target] {
    if (engine::RectTransform* p = target.Get()) engine::PunchScale(p->transform(), glm::vec3(0.1f), 0.5f, 2, 1);
  });
  // Stays set through the one second wait, though the grow is finished by then: PopupAnimation
  // refuses a new popup while _tween is set, and a second one would be hidden by the end of this
  // routine.
  _tween = grow;
  // Named, not a temporary: g++ 12 destroys a temporary awaiter's function twice.
  const engine::Until grown{[grow] { return !grow->IsActive(); }};
  co_await grown;
  co_await engine::RealSeconds{1.0};
  // The popup may have been destroyed during the waits, so the handle is asked again.
  popup = _infoPopup.Get();
  if (!popup) {
    _tween = nullptr;
    co_return;
  }
  engine::TweenHandle shrink = engine::TweenScale(popup->transform(), 0, 0.2f);
  _tween = shrink;
  const engine::Until shrunk{[shrink] { return !shrink->IsActive(); }};
  co_await shrunk;
  if ((popup = _infoPopup.Get())) popup->gameObject().SetActive(false);
  _tween = nullptr;
}
