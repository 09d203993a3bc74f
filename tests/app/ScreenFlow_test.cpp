// The screens around play as a player and a tester meet them in the shipped game scene: the
// back key on every screen, the screens a level load leaves up, the level counter after a
// jump, and the debug console's hold on the keyboard.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Font.h"
#include "engine/ui/Graphic.h"
#include "framework/debug/DebugConsole.h"
#include "framework/localization/ILocalizationManager.h"
#include "framework/localization/Localizable.h"
#include "framework/localization/LocalizationManagerSO.h"
#include "tests/app/GameDriver.h"

namespace {

using testing_support::GameDriver;
using State = LevelManager::LevelState;

class ScreenFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    world.Frames(3);
    game.AgreeToTerms();
    world.Frames(2);
  }
  void Key(engine::Key k) {
    world.input().TapKey(k);
    world.Frame();
  }
  std::string Counter() const { return game.Object("Level counter").GetComponent<engine::TextLabel>()->Text(); }
  // Plays the street through its duels to its win screen.
  void WinTheStreet() {
    game.Play();
    LevelManager& manager = game.Manager();
    while (manager.State() != State::Won) {
      ASSERT_TRUE(game.RunUntil([&] { return manager.State() == State::Won || game.Swinging(); }, 20)) << "stalled";
      if (manager.State() == State::Won) break;
      Enemy* next = game.WinNextDuel();
      ASSERT_TRUE(next && game.RunUntil([&] { return next->Dead(); }, 2)) << "a duel was not won";
    }
    ASSERT_TRUE(game.RunUntil([&] { return game.Open("Win screen"); }, 2));
  }
  void JumpTo(std::size_t index) {
    if (!game.Shown("Debug panel")) Key(engine::Key::F1);
    game.PressTool("Levels button");
    world.Frame();
    std::vector<engine::GameObject*> cells;
    for (engine::Transform* t : game.Object("Level grid").transform().Children()) cells.push_back(&t->gameObject());
    ASSERT_LT(index, cells.size());
    game.Tap(cells[index]->GetComponent<engine::RectTransform>()->ScreenRect().Center());
    world.Frames(3);
    ASSERT_EQ(game.Manager().CurrentLevelIndex(), static_cast<std::int32_t>(index));
  }

  std::shared_ptr<testing_support::MemoryStore> store = [] {
    auto s = std::make_shared<testing_support::MemoryStore>();
    s->SetString(LevelManager::LevelsCompletedKey, "1");  // past the tutorial: play starts on the street
    return s;
  }();
  testing_support::TestWorld world;
  GameDriver game{world, store};
};

// Escape on the win and lost screens opens nothing behind them, and Next or Restart bring the
// next level's inventory up clear of any pause.
TEST_F(ScreenFlow, TheBackKeyOnTheWinAndLostScreensLeavesNoPauseForTheNextLevel) {
  WinTheStreet();
  Key(engine::Key::Escape);
  EXPECT_FALSE(game.Open("Pause screen"));
  EXPECT_TRUE(game.Open("Win screen"));
  EXPECT_EQ(world.time().TimeScale(), 1.0f);
  game.Press("Win screen", "Next button");
  world.Frames(3);
  ASSERT_TRUE(game.Open("Inventory screen"));
  EXPECT_FALSE(game.Open("Pause screen"));

  game.Play();
  ASSERT_NE(game.MissNextDuel(), nullptr);
  ASSERT_TRUE(game.RunUntil([&] { return game.Open("Lost screen"); }, 10)) << "the miss did not lose";
  Key(engine::Key::Escape);
  EXPECT_FALSE(game.Open("Pause screen"));
  EXPECT_TRUE(game.Open("Lost screen"));
  game.Press("Lost screen", "Restart button");
  world.Frames(3);
  EXPECT_TRUE(game.Open("Inventory screen"));
  EXPECT_FALSE(game.Open("Pause screen"));
}

// A pause left up when a level comes in another way (the tester's R, a jump) is gone with the
// time it stopped: the new level's inventory is on top and time runs.
TEST_F(ScreenFlow, ALevelLoadClearsAPauseAndTheResultScreens) {
  game.Play();
  world.Frames(10);
  Key(engine::Key::Escape);
  ASSERT_TRUE(game.Open("Pause screen"));
  ASSERT_EQ(world.time().TimeScale(), 0.0f);
  Key(engine::Key::R);
  world.Frames(3);
  EXPECT_TRUE(game.Open("Inventory screen"));
  EXPECT_FALSE(game.Open("Pause screen"));
  EXPECT_EQ(world.time().TimeScale(), 1.0f);

  game.Play();
  world.Frames(10);
  game.Press("Game screen", "Pause button");
  ASSERT_TRUE(game.Open("Pause screen"));
  JumpTo(3);
  EXPECT_FALSE(game.Open("Pause screen"));
  EXPECT_EQ(world.time().TimeScale(), 1.0f);
}

// A jump from the win screen brings the chosen level in at its inventory with the win screen
// gone, and the counter reads as that level reads when play reaches it; a win there counts
// from the saved count again.
TEST_F(ScreenFlow, AJumpFromTheWinScreenClosesItAndTheCounterFollowsTheJump) {
  EXPECT_EQ(Counter(), "LEVEL 1");
  WinTheStreet();
  JumpTo(5);
  EXPECT_FALSE(game.Open("Win screen"));
  EXPECT_TRUE(game.Open("Inventory screen"));
  EXPECT_EQ(Counter(), "LEVEL 5");
  JumpTo(2);  // the level the saved count (2) chooses reads the count
  EXPECT_EQ(Counter(), "LEVEL 2");
  Key(engine::Key::F1);
  game.Play();
  world.Frames(5);
  Key(engine::Key::F1);
  game.PressTool("Win button");
  world.Frames(2);
  ASSERT_TRUE(game.Open("Win screen"));
  Key(engine::Key::F1);
  game.Press("Win screen", "Next button");
  world.Frames(3);
  EXPECT_EQ(game.Manager().CurrentLevelIndex(), 3);
  EXPECT_EQ(Counter(), "LEVEL 3");
}

// Typed into the open console, the tester's keys stay in it: R restarts nothing, Space wins no
// duel, Escape closes the console and pauses nothing. It shows what the start logged, before
// it existed.
TEST_F(ScreenFlow, AnOpenConsoleTakesTheKeyboardAndShowsTheLogFromTheStart) {
  game.Play();
  ASSERT_TRUE(game.RunUntil([&] { return game.Swinging(); }, 8)) << "no duel on the street";
  ShootingZone* duel = game.DuelZone();
  Key(engine::Key::BackQuote);
  ASSERT_TRUE(game.Open("Debug screen"));
  const auto* console = game.Object("Debug screen").GetComponent<Tavrin::Debug::DebugConsole>();
  std::vector<std::string> lines;
  for (const auto& m : console->Messages()) lines.push_back(m.line ? m.line->Text() : "");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "CommandsExtenderSO enabled"), lines.end()) << "the start's lines are missing";

  world.input().Type("r ");
  Key(engine::Key::R);
  Key(engine::Key::Space);
  world.Frames(3);
  EXPECT_EQ(game.DuelZone(), duel) << "a key typed into the console reached the duel";
  EXPECT_TRUE(game.Swinging());
  EXPECT_EQ(game.Manager().State(), State::InPlay);
  EXPECT_FALSE(game.Open("Inventory screen")) << "a key typed into the console restarted the level";

  Key(engine::Key::Escape);
  EXPECT_FALSE(game.Open("Debug screen"));
  EXPECT_FALSE(game.Open("Pause screen"));
  // Closed, the keys are the game's again: Escape pauses, and the back-quote opens the console
  // once per press.
  Key(engine::Key::Escape);
  EXPECT_TRUE(game.Open("Pause screen"));
  Key(engine::Key::Escape);
  Key(engine::Key::BackQuote);
  EXPECT_TRUE(game.Open("Debug screen"));
  Key(engine::Key::BackQuote);
  EXPECT_FALSE(game.Open("Debug screen"));
}

// The HUD's counter and the guns' names are read from the localisation table: each language
// shows its own, and every gun of the inventory has its row.
TEST_F(ScreenFlow, TheCounterAndTheGunNamesSpeakThePlayersLanguage) {
  using Tavrin::Services::Localization::LanguageId;
  auto& table = game.Context().container().Resolve<Tavrin::Services::Localization::ILocalizationManager>();
  struct Case {
    LanguageId language;
    const char* counter;
    const char* pistol;
  };
  for (const Case& c : {Case{LanguageId::German, "LEVEL 1", "PISTOLE"}, Case{LanguageId::Russian, "УРОВЕНЬ 1", "ПИСТОЛЕТ"},
                        Case{LanguageId::English, "LEVEL 1", "PISTOL"}}) {
    SCOPED_TRACE(c.pistol);
    table.SetLanguage(c.language);
    world.Frame();
    EXPECT_EQ(Counter(), c.counter);
    const auto name = [&](const char* gun) { return game.GunCell(gun).gameObject().GetComponentsInChildren<engine::TextLabel>(); };
    bool found = false;
    for (const engine::TextLabel* label : name("Pistol")) found = found || label->Text() == c.pistol;
    EXPECT_TRUE(found) << "the pistol's cell does not read " << c.pistol;
    for (InventoryItemCell* cell : game.Screen("Inventory screen").gameObject().GetComponentsInChildren<InventoryItemCell>())
      for (const engine::TextLabel* label : cell->gameObject().GetComponentsInChildren<engine::TextLabel>())
        EXPECT_EQ(label->Text().find(Tavrin::Services::Localization::LocalizationManagerSO::kNoKey), std::string::npos)
            << label->Text();
  }
}

// All thirteen levels of the testers' grid can be reached: a cell outside the grid's view is
// dragged into it, and a tap on it loads its level.
TEST_F(ScreenFlow, EveryLevelOfTheDebugGridCanBeScrolledToAndChosen) {
  const float height = world.GetSystem<engine::UiSystem>()->ScreenSize().y;
  const auto window = [&](glm::vec2 p) { return glm::vec2(p.x, height - p.y); };
  const auto drag = [&](glm::vec2 from, glm::vec2 to) {
    world.input().PointerDown(window(from));
    world.Frame();
    for (int i = 1; i <= 6; ++i) {
      world.input().Pointer({engine::PointerEvent::Kind::Move, window(glm::mix(from, to, static_cast<float>(i) / 6)), 0});
      world.Frame();
    }
    world.input().PointerUp(window(to));
    world.Frame();
  };
  // Where the grid's cells can be seen and pressed: inside every mask above them and the screen.
  const auto visible = [&](const engine::GameObject& cell) {
    engine::UiRect shown{{0, 0}, world.GetSystem<engine::UiSystem>()->ScreenSize()};
    for (const engine::Transform* t = cell.transform().Parent(); t; t = t->Parent())
      if (t->gameObject().GetComponent<engine::RectMask>())
        shown = shown.Intersect(t->gameObject().GetComponent<engine::RectTransform>()->ScreenRect());
    const engine::UiRect r = cell.GetComponent<engine::RectTransform>()->ScreenRect();
    return shown.Contains(r.min + glm::vec2(1)) && shown.Contains(r.Max() - glm::vec2(1));
  };
  Key(engine::Key::F1);
  for (std::size_t index = 0; index < 13; ++index) {
    SCOPED_TRACE("level " + std::to_string(index + 1));
    game.PressTool("Levels button");
    world.Frame();
    ASSERT_TRUE(game.Shown("Level grid"));
    std::vector<engine::GameObject*> cells;
    for (engine::Transform* t : game.Object("Level grid").transform().Children()) cells.push_back(&t->gameObject());
    ASSERT_EQ(cells.size(), 13u);
    engine::GameObject& cell = *cells[index];
    for (int tries = 0; tries < 8 && !visible(cell); ++tries) {
      const engine::UiRect r = cell.GetComponent<engine::RectTransform>()->ScreenRect();
      const engine::UiRect view =
          game.Object("Level grid").transform().Parent()->gameObject().GetComponent<engine::RectTransform>()->ScreenRect();
      const glm::vec2 from = view.Center();
      drag(from, from + glm::vec2(0, glm::clamp(view.Center().y - r.Center().y, -view.size.y * 0.4f, view.size.y * 0.4f)));
    }
    ASSERT_TRUE(visible(cell)) << "the cell cannot be brought into view";
    game.Tap(cell.GetComponent<engine::RectTransform>()->ScreenRect().Center());
    world.Frames(3);
    EXPECT_EQ(game.Manager().CurrentLevelIndex(), static_cast<std::int32_t>(index));
    EXPECT_FALSE(game.Shown("Level grid"));
  }
}

// The price of a locked gun pops up beside its cell, inside the inventory's page: it neither
// covers the cell tapped nor runs past the panel, in any column or row.
TEST_F(ScreenFlow, ALockedGunsPricePopsUpBesideItsCellInsideThePage) {
  const engine::UiRect page = game.On("Inventory screen", "Pages").GetComponent<engine::RectTransform>()->ScreenRect();
  int checked = 0;
  for (InventoryItemCell* cell : game.Screen("Inventory screen").gameObject().GetComponentsInChildren<InventoryItemCell>()) {
    if (!cell->Equipable() || cell->Equipable()->IsUnlocked()) continue;
    const engine::UiRect c = cell->GetComponent<engine::RectTransform>()->ScreenRect();
    if (!page.Contains(c.Center())) continue;  // on a later page
    SCOPED_TRACE(cell->Equipable()->GetName());
    game.PressGun(cell->Equipable()->GetName());
    world.Frames(15);  // grown
    const engine::RectTransform* popup = cell->InfoPopup();
    ASSERT_TRUE(popup && popup->gameObject().ActiveInHierarchy());
    const engine::UiRect p = popup->ScreenRect();
    EXPECT_TRUE(page.Contains(p.min) && page.Contains(p.Max()))
        << "the popup runs past the page: " << p.min.x << "," << p.min.y << " " << p.size.x << "x" << p.size.y << " in "
        << page.min.x << "," << page.min.y << " " << page.size.x << "x" << page.size.y << " cell " << c.min.x << "," << c.min.y
        << " " << c.size.x << "x" << c.size.y;
    const engine::UiRect overlap = p.Intersect(c);
    EXPECT_TRUE(overlap.size.x <= 0 || overlap.size.y <= 0) << "the popup covers the cell tapped";
    world.Frames(100);  // gone again
    ++checked;
  }
  EXPECT_GE(checked, 5);
}

// In every language each localised text fits its box as the shipped font draws it (a caption
// keeps its button's margin), and stays inside the screen: the menus, the HUD, the inventory
// and the testers' tools.
TEST_F(ScreenFlow, EveryLocalisedTextFitsItsBoxInEveryLanguage) {
  using namespace Tavrin::Services::Localization;
  std::string error;
  const std::unique_ptr<engine::Font> font = engine::Font::LoadDefault(SWAYSHOT_SOURCE_DIR "/assets", error);
  ASSERT_TRUE(font) << error;
  const engine::Font* f = font.get();
  engine::TextLabel::SetMeasure([f](const std::string& t, float size, float wrap) { return f->Measure(t, size, wrap); });
  Key(engine::Key::F1);  // the testers' panel, with its captions
  auto& table = game.Context().container().Resolve<ILocalizationManager>();
  const glm::vec2 screen = world.GetSystem<engine::UiSystem>()->ScreenSize();
  for (const LanguageId language : {LanguageId::English, LanguageId::German, LanguageId::Russian}) {
    table.SetLanguage(language);
    world.Frame();
    int checked = 0;
    for (engine::GameObject* root : world.RootObjects())
      for (const Localizable* text : root->GetComponentsInChildren<Localizable>()) {
        const engine::GameObject& o = text->gameObject();
        const auto* label = o.GetComponent<engine::TextLabel>();
        const auto* rect = o.GetComponent<engine::RectTransform>();
        if (!label || !rect || !o.ActiveInHierarchy() || label->Text().empty()) continue;
        SCOPED_TRACE(std::string(LanguageName(language)) + ": " + o.Name() + " \"" + label->Text() + "\"");
        const glm::vec2 box = rect->Size();
        const glm::vec2 need = label->PreferredSize(label->Wrap() ? box.x : 0);
        EXPECT_LE(need.x, box.x + 0.5f) << "wider than its box";
        EXPECT_LE(need.y, box.y + 0.5f) << "taller than its box";
        bool masked = false;
        for (const engine::Transform* t = o.transform().Parent(); t; t = t->Parent())
          masked = masked || t->gameObject().GetComponent<engine::RectMask>() != nullptr;
        if (!masked) {
          const engine::UiRect r = rect->ScreenRect();
          EXPECT_TRUE(r.min.x >= -0.5f && r.min.y >= -0.5f && r.Max().x <= screen.x + 0.5f && r.Max().y <= screen.y + 0.5f)
              << "outside the screen";
        }
        ++checked;
      }
    EXPECT_GT(checked, 20);
  }
  engine::TextLabel::SetMeasure({});
}

}  // namespace
