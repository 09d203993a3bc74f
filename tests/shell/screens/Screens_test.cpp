// The screens around play, copied from their shipped templates into a scene of the game's
// installers and driven by the real signals on the real bus, with taps at the buttons.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/ui/Selectable.h"
#include "framework/localization/Localizable.h"
#include "shell/screens/BackKeyHandler.h"
#include "shell/screens/GameScreen.h"
#include "shell/screens/LastChanceScreen.h"
#include "shell/screens/LoadingScreen.h"
#include "shell/screens/LostScreen.h"
#include "shell/screens/MainMenuScreen.h"
#include "shell/screens/PauseScreen.h"
#include "shell/screens/PrivatePolicyScreen.h"
#include "shell/screens/SettingsScreen.h"
#include "shell/screens/WinScreen.h"
#include "signals/CommonSignals.h"
#include "tests/shell/screens/ShellFixture.h"

namespace {

using namespace TavrinDemo::BasicScreens;
using namespace TavrinDemo::Signals::Common;
using Tavrin::Services::Localization::LanguageId;
using testing_support::ShellWorld;

// Puts all nine screens into one world, so that a signal meant for one can be seen to leave the
// others alone. It holds references into that world and must not be used after it. The members are
// declared in the order in which the constructor adds the screens.
struct Screens {
  explicit Screens(ShellWorld& w)
      : menu(w.AddScreen<MainMenuScreen>("prefabs/screens/main_menu.json")),
        game(w.AddScreen<GameScreen>("prefabs/screens/game.json")),
        pause(w.AddScreen<PauseScreen>("prefabs/screens/pause.json")),
        win(w.AddScreen<WinScreen>("prefabs/screens/win.json")),
        lost(w.AddScreen<LostScreen>("prefabs/screens/lost.json")),
        lastChance(w.AddScreen<LastChanceScreen>("prefabs/screens/last_chance.json")),
        loading(w.AddScreen<LoadingScreen>("prefabs/screens/loading.json")),
        settings(w.AddScreen<SettingsScreen>("prefabs/screens/settings.json")),
        consent(w.AddScreen<PrivatePolicyScreen>("prefabs/screens/consent.json")) {
    // The screens get one frame before a test sends its first signal.
    w.Frame();
  }
  // The order here is the order of names in Open and of texts in the language test; the expected
  // strings below rely on it.
  std::vector<Tavrin::UI::CanvasScreen*> All() const {
    return {&menu, &game, &pause, &win, &lost, &lastChance, &loading, &settings, &consent};
  }
  // The names of the open screens, joined by single spaces, or an empty string when all are
  // closed. They come in All's order, not in the order of opening: with the game and the win
  // screen up it gives "Game screen Win screen".
  std::string Open() const {
    std::string s;
    for (auto* screen : All())
      if (screen->IsOpened()) s += (s.empty() ? "" : " ") + screen->gameObject().Name();
    return s;
  }
  MainMenuScreen& menu;
  GameScreen& game;
  PauseScreen& pause;
  WinScreen& win;
  LostScreen& lost;
  LastChanceScreen& lastChance;
  LoadingScreen& loading;
  SettingsScreen& settings;
  PrivatePolicyScreen& consent;
};

// Keeps the signals in the order they arrive, so a test can compare a whole run of taps at once.
// An entry into play is told apart by its source: Restart is noted as "enter(restart)", any other
// source as "enter". Wins and losses are not listened to and leave no entry.
struct Heard {
  std::vector<std::string> seen;
  void Enter(const EnterGameSignal& s) { seen.push_back(s.Source() == CallSource::Restart ? "enter(restart)" : "enter"); }
  void Menu() { seen.push_back("menu"); }
  void Pause() { seen.push_back("pause"); }
  void Unpause() { seen.push_back("unpause"); }
  void Settings() { seen.push_back("settings"); }
  // The bus is handed this object's address, so it must not be moved or copied elsewhere while
  // signals are expected.
  void Listen(engine::di::SignalBus& bus) {
    bus.Subscribe<EnterGameSignal>(this, &Heard::Enter);
    bus.Subscribe<ToMainMenuSignal>(this, &Heard::Menu);
    bus.Subscribe<PauseSignal>(this, &Heard::Pause);
    bus.Subscribe<UnpauseSignal>(this, &Heard::Unpause);
    bus.Subscribe<SettingsSignal>(this, &Heard::Settings);
  }
};

TEST(Screens, EveryScreenStartsClosedAndTheSignalsOpenAndCloseTheRightOnes) {
  ShellWorld w;
  Screens s(w);
  EXPECT_EQ(s.Open(), "");
  w.bus->Broadcast<ToMainMenuSignal>();
  EXPECT_EQ(s.Open(), "Main menu screen");
  w.bus->Broadcast<EnterGameSignal>();
  EXPECT_EQ(s.Open(), "Game screen");
  // A win opens its screen over the game screen, which stays open; the next entry into play closes
  // only the win screen.
  w.bus->Broadcast<WinSignal>();
  EXPECT_EQ(s.Open(), "Game screen Win screen");
  w.bus->Broadcast(EnterGameSignal(CallSource::Default));
  EXPECT_EQ(s.Open(), "Game screen");
  w.bus->Broadcast<LostSignal>();
  w.RunFor(1.2);  // the runner's fall first
  EXPECT_EQ(s.Open(), "Game screen Lost screen");
  w.bus->Broadcast(EnterGameSignal(CallSource::Restart));
  EXPECT_EQ(s.Open(), "Game screen");
  // Pause, win and loss do not close one another, so all three pile up over the game screen. That
  // gives the way back to the menu the most to close.
  w.bus->Broadcast<PauseSignal>();
  w.bus->Broadcast<WinSignal>();
  w.bus->Broadcast<LostSignal>();
  w.RunFor(1.2);
  EXPECT_EQ(s.Open(), "Game screen Pause screen Win screen Lost screen");
  // Back to the menu closes everything of play.
  w.bus->Broadcast<ToMainMenuSignal>();
  EXPECT_EQ(s.Open(), "Main menu screen");
  w.bus->Broadcast<SettingsSignal>();
  EXPECT_EQ(s.Open(), "Main menu screen Settings screen");
}

TEST(Screens, ALossOpensTheLostOrTheLastChanceScreenByItsFlag) {
  ShellWorld w;
  Screens s(w);
  // With the flag set the screen is up at once; only the plain loss further down needs time to
  // pass.
  w.bus->Broadcast(LostSignal(true));
  EXPECT_EQ(s.Open(), "Last chance screen");
  // Nothing closes it in code; its close button is bound to Close in the layout.
  w.bus->Broadcast<EnterGameSignal>();
  EXPECT_TRUE(s.lastChance.IsOpened());
  w.TapChild(s.lastChance.gameObject(), "Close button");
  EXPECT_FALSE(s.lastChance.IsOpened());
  // Without an argument the flag is false, and the loss goes to the lost screen instead.
  w.bus->Broadcast<LostSignal>();
  w.RunFor(1.2);
  EXPECT_TRUE(s.lost.IsOpened());
  EXPECT_FALSE(s.lastChance.IsOpened());
}

// It comes up once the runner has fallen; a restart or the way to the menu before that keeps
// it down.
TEST(Screens, TheLostScreenWaitsForTheRunnersFall) {
  ShellWorld w;
  Screens s(w);
  w.bus->Broadcast<EnterGameSignal>();
  w.bus->Broadcast<LostSignal>();
  // The two checks bracket the delay: still closed after 0.8 s, open after 0.8 + 0.4 = 1.2 s. The
  // 1.2 s waits in the other tests rest on this.
  w.RunFor(0.8);
  EXPECT_FALSE(s.lost.IsOpened());
  w.RunFor(0.4);
  EXPECT_TRUE(s.lost.IsOpened());
  for (bool toMenu : {false, true}) {
    w.bus->Broadcast<EnterGameSignal>();
    w.bus->Broadcast<LostSignal>();
    // Half a second is inside the delay, so the opening is still pending when the restart or the
    // menu signal arrives.
    w.RunFor(0.5);
    if (toMenu)
      w.bus->Broadcast<ToMainMenuSignal>();
    else
      w.bus->Broadcast(EnterGameSignal(CallSource::Restart));
    // This makes 2.0 s since the loss, well past the 1.2 s by which the screen would be up. A
    // pending opening that was not called off would show here.
    w.RunFor(1.5);
    EXPECT_FALSE(s.lost.IsOpened()) << (toMenu ? "after the way to the menu" : "after a restart");
  }
}

TEST(Screens, TheLoadingScreenFollowsItsSignalAndAFalseOnAClosedOneDoesNothing) {
  ShellWorld w;
  Screens s(w);
  int opened = 0, closed = 0;
  // The events are counted because IsOpened alone cannot tell a repeated opening from a single
  // one. The signals false, true, true, false must give one Opened and one Closed.
  s.loading.Opened.AddListener([&] { ++opened; });
  s.loading.Closed.AddListener([&] { ++closed; });
  w.bus->Broadcast(LoadingScreenSignal(false));
  EXPECT_EQ(closed, 0);
  w.bus->Broadcast(LoadingScreenSignal(true));
  w.bus->Broadcast(LoadingScreenSignal(true));
  EXPECT_TRUE(s.loading.IsOpened());
  w.bus->Broadcast(LoadingScreenSignal(false));
  EXPECT_FALSE(s.loading.IsOpened());
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(closed, 1);
}

TEST(Screens, TappedButtonsFireTheirSignals) {
  ShellWorld w;
  Screens s(w);
  Heard heard;
  // Listening starts before the first broadcast, which is why the expected list begins with the
  // test's own "menu".
  heard.Listen(*w.bus);
  w.bus->Broadcast<ToMainMenuSignal>();
  w.TapChild(s.menu.gameObject(), "Settings button");
  // Closing the settings sends none of the signals listened to: in the list "settings" is followed
  // directly by "enter".
  w.TapChild(s.settings.gameObject(), "Close button");
  EXPECT_FALSE(s.settings.IsOpened());
  w.TapChild(s.menu.gameObject(), "Play button");
  EXPECT_EQ(s.Open(), "Game screen");
  // Taken in play before the pause, to be compared once play goes on.
  const float scale = w.time().TimeScale();
  w.TapChild(s.game.gameObject(), "Pause button");
  EXPECT_TRUE(s.pause.IsOpened());
  w.TapChild(s.pause.gameObject(), "Continue button");
  EXPECT_FALSE(s.pause.IsOpened());
  EXPECT_EQ(w.time().TimeScale(), scale);  // pausing is a screen, not a stop of time
  w.TapChild(s.game.gameObject(), "Pause button");
  w.TapChild(s.pause.gameObject(), "Menu button");
  // The game is back at the menu by now, but the win screen opens on its signal all the same,
  // which is enough to reach its buttons. The loss below is used in the same way.
  w.bus->Broadcast<WinSignal>();
  w.TapChild(s.win.gameObject(), "Next button");
  w.bus->Broadcast<WinSignal>();
  w.TapChild(s.win.gameObject(), "Menu button");
  w.bus->Broadcast<LostSignal>();
  // The lost screen has to be up before its button can be tapped, so the delay must run out first.
  w.RunFor(1.2);
  w.TapChild(s.lost.gameObject(), "Restart button");
  w.bus->Broadcast<LostSignal>();
  w.RunFor(1.2);
  w.TapChild(s.lost.gameObject(), "Menu button");
  // The first "menu" is the test's own broadcast; the rest are the taps.
  const std::vector<std::string> want{"menu", "settings", "enter", "pause",          "unpause", "pause",
                                      "menu", "enter",    "menu",  "enter(restart)", "menu"};
  // Next on the win screen gives a plain "enter" and Restart on the lost screen "enter(restart)";
  // swapping the two sources would show only here.
  EXPECT_EQ(heard.seen, want);
  EXPECT_EQ(s.Open(), "Main menu screen");
}

TEST(Screens, BackClosesTheTopMostClosableScreenAndPausesInPlay) {
  ShellWorld w;
  Screens s(w);
  auto& back = w.CreateObject("Back key").AddComponent<BackKeyHandler>();
  // The handler knows only the screens it is given: the one that means play, those that back may
  // close, and those that stop it altogether.
  back.gameScreen = &s.game;
  // Pause comes before settings in this list, yet with both open the settings must go first, as
  // checked below.
  back.closableScreens = {&s.pause, &s.settings, &s.lastChance};
  back.modalScreens = {&s.consent};
  // The key takes effect only as frames run, so each press is followed by two before the screens
  // are looked at.
  auto press = [&] {
    w.input().TapKey(engine::Key::Escape);
    w.Frames(2);
  };
  w.bus->Broadcast<ToMainMenuSignal>();
  press();  // nothing to close, not in play
  EXPECT_EQ(s.Open(), "Main menu screen");
  w.bus->Broadcast<SettingsSignal>();
  press();
  EXPECT_EQ(s.Open(), "Main menu screen");
  w.bus->Broadcast<EnterGameSignal>();
  press();
  EXPECT_EQ(s.Open(), "Game screen Pause screen");
  w.bus->Broadcast<SettingsSignal>();  // above the pause screen
  press();
  EXPECT_EQ(s.Open(), "Game screen Pause screen");
  press();  // unpauses: the pause screen closes on its own signal
  EXPECT_EQ(s.Open(), "Game screen");
  // Nothing gets past the consent screen: it stays, and play is not paused under it.
  w.bus->Broadcast<OpenPrivacyScreenSignal>();
  w.Frame();
  // The same press opened the pause screen earlier in this test; with a modal screen up it must do
  // nothing.
  press();
  EXPECT_EQ(s.Open(), "Game screen Consent screen");
}

TEST(Consent, AFreshInstallStopsTimeUntilThePlayerAgreesAndThenNeverAsksAgain) {
  // The store outlives the first world and is handed to the second, standing for what a device
  // keeps between two starts.
  auto store = std::make_shared<testing_support::MemoryStore>();
  {
    ShellWorld w(store);
    Screens s(w);
    // A scale other than the usual 1 shows that agreeing brings back the saved value and does not
    // simply set 1.
    w.time().SetTimeScale(0.5f);
    w.bus->Broadcast<OpenPrivacyScreenSignal>();
    w.Frame();
    EXPECT_TRUE(s.consent.IsOpened());
    EXPECT_EQ(w.time().TimeScale(), 0);
    // The start-up and the level flow both ask: the second request keeps the first scale.
    w.bus->Broadcast<OpenPrivacyScreenSignal>();
    w.Frame();
    // Time already stands at 0 when the second request comes. Saving the scale again would keep
    // that 0, and agreeing would then leave the game stopped.
    EXPECT_EQ(s.consent.SavedTimeScale(), 0.5f);
    // Reading the terms leaves the screen up and time stopped.
    w.TapChild(s.consent.gameObject(), "Terms button");
    ASSERT_EQ(w.opener->opened.size(), 1u);
    EXPECT_EQ(w.opener->opened[0], s.consent.termOfServiceUrl);
    EXPECT_TRUE(s.consent.IsOpened());
    EXPECT_EQ(w.time().TimeScale(), 0);
    w.TapChild(s.consent.gameObject(), "Agree button");
    EXPECT_FALSE(s.consent.IsOpened());
    EXPECT_EQ(w.time().TimeScale(), 0.5f);
    EXPECT_EQ(store->GetString(PrivatePolicyScreen::playerAgreeWithTermKey), "true");
    // The answer counts within the same run too, not only after the store is read at a new start.
    w.bus->Broadcast<OpenPrivacyScreenSignal>();
    w.Frame();
    EXPECT_FALSE(s.consent.IsOpened());
  }
  // The next start asks nothing.
  ShellWorld again(store);
  Screens s(again);
  again.bus->Broadcast<OpenPrivacyScreenSignal>();
  again.Frame();
  EXPECT_FALSE(s.consent.IsOpened());
  // A consent that is not shown must not touch time either, since no button would be there to
  // start it again.
  EXPECT_EQ(again.time().TimeScale(), 1);
}

// When no browser takes the terms page the screen says so, with the address, and the next try
// that opens it takes the notice away.
TEST(Consent, ATermsPageNoBrowserOpensIsSaidOnTheScreen) {
  ShellWorld w;
  Screens s(w);
  w.bus->Broadcast<OpenPrivacyScreenSignal>();
  w.Frame();
  // The notice is part of the template from the start and is only switched on and off, so this
  // reference holds through both taps.
  engine::GameObject& notice = *w.Find(s.consent.gameObject(), "Open failed notice");
  EXPECT_FALSE(notice.ActiveInHierarchy());
  w.opener->browser = false;
  w.TapChild(s.consent.gameObject(), "Terms button");
  w.Frame();
  ASSERT_TRUE(notice.ActiveInHierarchy());
  EXPECT_EQ(notice.GetComponent<engine::TextLabel>()->Text(), "No browser opened. The terms are at " + s.consent.termOfServiceUrl);
  EXPECT_TRUE(s.consent.IsOpened());
  w.opener->browser = true;
  w.TapChild(s.consent.gameObject(), "Terms button");
  EXPECT_FALSE(notice.ActiveInHierarchy());
}

TEST(Consent, ADisabledScreenNoLongerAnswers) {
  ShellWorld w;
  Screens s(w);
  // Only the component is switched off, before any signal is sent. It must neither open nor stop
  // time.
  s.consent.SetEnabled(false);
  w.bus->Broadcast<OpenPrivacyScreenSignal>();
  w.Frame();
  EXPECT_FALSE(s.consent.IsOpened());
  EXPECT_EQ(w.time().TimeScale(), 1);
}

TEST(Settings, ALanguageChangeReachesEveryVisibleTextAndIsStored) {
  auto store = std::make_shared<testing_support::MemoryStore>();
  {
    ShellWorld w(store);
    Screens s(w);
    w.bus->Broadcast<ToMainMenuSignal>();
    w.bus->Broadcast<SettingsSignal>();
    w.Frame();
    // Gathers the visible texts of all nine screens, so a text left in the old language on the
    // menu behind the settings is found as well.
    auto texts = [&] {
      std::vector<std::string> all;
      for (auto* screen : s.All())
        for (auto& t : w.VisibleTexts(screen->gameObject())) all.push_back(t);
      return all;
    };
    const auto english = texts();
    ASSERT_FALSE(english.empty());
    EXPECT_NE(std::find(english.begin(), english.end(), "PLAY"), english.end());
    EXPECT_NE(std::find(english.begin(), english.end(), "ENGLISH"), english.end());
    // This is the order the button steps through, so a single tap leads from English to German.
    ASSERT_EQ(s.settings.Languages(), (std::vector<LanguageId>{LanguageId::English, LanguageId::German, LanguageId::Russian}));
    w.TapChild(s.settings.gameObject(), "Language button");
    EXPECT_EQ(w.table->Language(), LanguageId::German);
    const auto german = texts();
    // An equal count means that no text appeared or vanished with the change of language.
    ASSERT_EQ(german.size(), english.size());
    // Every drawn text is its key's German text.
    std::size_t checked = 0;
    for (auto* screen : s.All())
      for (auto* text : screen->gameObject().GetComponentsInChildren<Tavrin::Services::Localization::Localizable>()) {
        const auto* label = text->GetComponent<engine::TextLabel>();
        // Closed screens are walked too; their labels are not drawn and would upset the count
        // below.
        if (!label || !label->IsDrawn()) continue;
        EXPECT_EQ(label->Text(), w.table->Get(text->key)) << text->key;
        ++checked;
      }
    // Equal counts show that each visible text has a key. One written straight into a template
    // would be visible but never checked above.
    EXPECT_EQ(checked, german.size());
    EXPECT_NE(std::find(german.begin(), german.end(), "SPIELEN"), german.end());
    EXPECT_NE(std::find(german.begin(), german.end(), "DEUTSCH"), german.end());
    // The language is stored as a quoted string, so the quotes belong to the value.
    EXPECT_EQ(store->GetString(SettingsScreen::LanguageKey), "\"German\"");
  }
  // Read back and applied at the next start, before anyone opens the settings.
  ShellWorld again(store);
  Screens s(again);
  EXPECT_EQ(again.table->Language(), LanguageId::German);
  // Cycling wraps round to the first language.
  s.settings.NextLanguage();
  // Two steps from German: the first reaches Russian, the last of the three, and the second comes
  // back to English.
  s.settings.NextLanguage();
  EXPECT_EQ(again.table->Language(), LanguageId::English);
}

TEST(Settings, SoundAndVibrationStartOnAndTheirChoicesAreStored) {
  auto store = std::make_shared<testing_support::MemoryStore>();
  {
    ShellWorld w(store);
    Screens s(w);
    // The choices are read from the store, so their values mean something only once loading is
    // done.
    ASSERT_TRUE(s.settings.IsLoaded());
    EXPECT_TRUE(s.settings.SoundOn());
    EXPECT_TRUE(s.settings.VibrationOn());
    w.bus->Broadcast<SettingsSignal>();
    w.TapChild(s.settings.gameObject(), "Sound toggle");
    EXPECT_FALSE(s.settings.SoundOn());
    // The choice and the toggle that shows it are checked separately, as one could change without
    // the other.
    EXPECT_FALSE(s.settings.soundToggle->IsOn());
    EXPECT_TRUE(s.settings.VibrationOn());
  }
  ShellWorld again(store);
  Screens s(again);
  EXPECT_FALSE(s.settings.SoundOn());
  EXPECT_FALSE(s.settings.soundToggle->IsOn());
  EXPECT_TRUE(s.settings.vibrationToggle->IsOn());
  // Set from code this time, not by a tap: the toggle's change must reach the setting either way.
  s.settings.vibrationToggle->SetIsOn(false);
  EXPECT_FALSE(s.settings.VibrationOn());
  // The key stores the off state, so switching vibration off writes "true". A value read the other
  // way round would turn the player's choice over at the next start.
  EXPECT_EQ(store->GetString(SettingsScreen::VibrationOffKey), "true");
}

}  // namespace
