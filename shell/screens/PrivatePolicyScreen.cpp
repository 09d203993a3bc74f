/*
 * A bus signal starts an asynchronous read of the stored consent, and the clock and the screen are
 * touched once that answer is in. Init must run before a signal or a click arrives, since it
 * supplies the bus and the save service. _timeScale and _holdsTime carry the interrupted time
 * scale from CheckConsent to AgreeWithTermOfService. The terms link runs beside this and changes
 * neither of them.
 */
#include "shell/screens/PrivatePolicyScreen.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/UrlOpener.h"
#include "framework/localization/Localizable.h"
#include "framework/localization/TextFormat.h"
#include "framework/saves/ISaveManager.h"
#include "shell/screens/ScreenWiring.h"
#include "signals/CommonSignals.h"

namespace TavrinDemo::BasicScreens {

using namespace TavrinDemo::Signals::Common;

void PrivatePolicyScreen::Inject(engine::di::Container& container) {
  // The opener may be absent, so it is checked before each use; the bus and the save service are
  // required.
  _urlOpener = container.TryResolve<engine::IUrlOpener>();
  Init(container.Resolve<engine::di::SignalBus>(), container.Resolve<Tavrin::Services::Saves::ISaveManager>());
}

void PrivatePolicyScreen::Init(engine::di::SignalBus& bus, Tavrin::Services::Saves::ISaveManager& saveManager) {
  _bus = &bus;
  _saveManager = &saveManager;
  _bus->Subscribe<OpenPrivacyScreenSignal>(this, &PrivatePolicyScreen::OnSignal);
}

void PrivatePolicyScreen::OnCreate() {
  CanvasScreen::OnCreate();
  // The screen starts down; CheckConsent brings it up once a request finds no consent.
  Close();
  AddClick(termOfServiceButton, this, &PrivatePolicyScreen::OpenTermOfServiceLink, "termOfServiceButton");
  AddClick(agreeWithTermButton, this, &PrivatePolicyScreen::AgreeWithTermOfService, "agreeWithTermButton");
}

void PrivatePolicyScreen::OnDisable() {
  RemoveClick(termOfServiceButton, this, &PrivatePolicyScreen::OpenTermOfServiceLink);
  RemoveClick(agreeWithTermButton, this, &PrivatePolicyScreen::AgreeWithTermOfService);
  if (_bus) _bus->Unsubscribe<OpenPrivacyScreenSignal>(this, &PrivatePolicyScreen::OnSignal);
}

void PrivatePolicyScreen::OnSignal() { (void)CheckConsent(); }

// A read that throws is logged and leaves `agreed` false, so the player is asked again.
engine::Task<> PrivatePolicyScreen::CheckConsent() {
  const engine::Handle<PrivatePolicyScreen> self = this;
  Tavrin::Services::Saves::ISaveManager* saves = _saveManager;
  bool agreed = false;
  try {
    agreed = co_await saves->GetAsync<bool>(playerAgreeWithTermKey);
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
  // The screen may have been destroyed during the wait, so from here on members are reached
  // through the handle.
  PrivatePolicyScreen* screen = self.Get();
  if (!screen || agreed) co_return;
  engine::Time& time = screen->time();
  // Asked again while up (the start-up and the level flow both ask): time already stands
  // still, and agreeing must bring back the scale from before the first request.
  if (!screen->_holdsTime) {
    screen->_timeScale = time.TimeScale();
    screen->_holdsTime = true;
  }
  time.SetTimeScale(0);
  screen->Open();
}

void PrivatePolicyScreen::OpenTermOfServiceLink() {
  ShowOpenFailed(false);
  if (!_urlOpener) {
    engine::Log::Error("screen '{}' cannot open {}: no address opener is installed", gameObject().Name(), termOfServiceUrl);
    ShowOpenFailed(true);
    return;
  }
  const engine::Handle<PrivatePolicyScreen> self = this;
  // The answer can come after the screen is gone, so the callback holds a handle instead of a bare
  // `this`.
  _urlOpener->OpenUrlThen(termOfServiceUrl, [self](bool opened) {
    if (PrivatePolicyScreen* screen = self.Get()) screen->ShowOpenFailed(!opened);
  });
}

// The opener hears from the platform between frames; asking each frame also reaps its
// finished children.
void PrivatePolicyScreen::OnFrame() {
  if (_urlOpener) _urlOpener->Poll();
}

void PrivatePolicyScreen::ShowOpenFailed(bool shown) {
  engine::TextLabel* notice = openFailedNotice.Get();
  if (!notice) return;
  // Shown first: a hidden label's Localizable has no service until its object is live.
  notice->gameObject().SetActive(shown);
  if (!shown) return;
  const Tavrin::Services::Localization::FormatArgs args{engine::Value(termOfServiceUrl)};
  // A Localizable puts the address into its own text; a plain label gets the built-in English
  // sentence.
  if (auto* localized = notice->GetComponent<Tavrin::Services::Localization::Localizable>())
    localized->UpdateParams(args);
  else
    notice->SetText(Tavrin::Services::Localization::FormatText(kOpenFailedText, args));
}

void PrivatePolicyScreen::AgreeWithTermOfService() {
  (void)_saveManager->SetAsync<bool>(playerAgreeWithTermKey, true);
  // Without a hold the scale is left alone. Clearing the flag lets a later request save the scale
  // afresh.
  if (_holdsTime) time().SetTimeScale(_timeScale);
  _holdsTime = false;
  Close();
}

}  // namespace TavrinDemo::BasicScreens
