// The weapon inventory in the shipped inventory screen: pages, order, lock state against the
// score, selection and equipping on the runner, and the required-score popup.

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "game/inventory/InventoryGun.h"
#include "game/inventory/MaskObject.h"
#include "game/inventory/ShowInventoryButton.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/ScrollRect.h"
#include "tests/game/inventory/InventoryFixture.h"

namespace {

using testing_support::InventoryWorld;
using Entry = InventoryWorld::GunEntry;

// Gun i costs i * 10, so the list is already in ascending price order and sorting leaves it alone.
// That is why the tenth cell can be expected to be "gun 9", which costs 90.
std::vector<Entry> Guns(int n) {
  std::vector<Entry> out;
  for (int i = 0; i < n; ++i) out.push_back({"gun " + std::to_string(i), i * 10});
  return out;
}

TEST(WeaponInventory, NineGunsFillOnePageTenMakeTwoAndNineteenThree) {
  struct Case {
    int guns;
    std::vector<std::size_t> perPage;
  };
  // The counts sit on both sides of a page boundary: 9 just fills a page, 10 spills one gun over,
  // and 19 is 9 + 9 + 1.
  for (const Case& c : {Case{9, {9}}, Case{10, {9, 1}}, Case{19, {9, 9, 1}}, Case{1, {1}}}) {
    InventoryWorld w(0, Guns(c.guns));
    ASSERT_TRUE(w.inventory->IsInitialized()) << c.guns;
    const auto& pages = w.inventory->InventoryPages();
    ASSERT_EQ(pages.size(), c.perPage.size()) << c.guns;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      EXPECT_EQ(pages[i]->Items().size(), c.perPage[i]) << c.guns << " guns, page " << i;
      // Counting the cell components below the page object as well proves that the page's own list
      // and the objects in the scene agree.
      EXPECT_EQ(pages[i]->gameObject().GetComponentsInChildren<InventoryItemCell>().size(), c.perPage[i]);
    }
    // The tenth gun sits on the second page.
    if (c.guns >= 10) {
      EXPECT_EQ(pages[1]->Items()[0]->GetName(), "gun 9");
    }
    // The scroll view has a page dot per page.
    auto* view = w.inventory->GetComponent<engine::PagedScrollView>();
    EXPECT_EQ(view->PageCount(), static_cast<int>(c.perPage.size()));
    EXPECT_EQ(view->Pagination()->transform().Children().size(), c.perPage.size());
  }
}

TEST(WeaponInventory, AnEmptyListMakesNoPagesSelectsNothingAndSaysSo) {
  testing_support::LogCapture log;
  // An explicit empty vector is not the same as leaving the argument out, which gives the world
  // the shipped guns.
  InventoryWorld w(0, std::vector<Entry>{});
  EXPECT_TRUE(w.inventory->IsInitialized());
  EXPECT_TRUE(w.inventory->InventoryPages().empty());
  EXPECT_TRUE(log.Contains("has no guns to offer"));
  // A level load normally selects the cheapest cell. With no cells it has to pass without a
  // selection.
  w.bus->Broadcast(LevelLoadedSignal(0));
  w.Frame();
  EXPECT_EQ(w.inventory->CurrentSelectedEquipable(), nullptr);
}

TEST(WeaponInventory, CellsGoCheapestFirstAndEqualPricesKeepTheirListOrder) {
  // The dearest gun is listed first, so plain list order would fail. The three guns at 100 must
  // keep the order A, B, C, which needs a stable sort.
  InventoryWorld w(0, std::vector<Entry>{{"Third", 300}, {"First", 0}, {"Tie A", 100}, {"Tie B", 100}, {"Tie C", 100}});
  EXPECT_EQ(w.CellNames(), (std::vector<std::string>{"First", "Tie A", "Tie B", "Tie C", "Third"}));
}

TEST(WeaponInventory, GunsUnlockAtTheScoresChangeAndLockAgainWhenItIsReset) {
  InventoryWorld w(150, std::vector<Entry>{{"Free", 0}, {"Hundred", 100}, {"Two hundred", 200}});
  auto cells = w.Cells();
  // Reads the lock state afresh at each call from the cells fetched once above, so the same cells
  // have to follow the score without being rebuilt.
  auto locked = [&] {
    std::vector<bool> out;
    for (auto* c : cells) out.push_back(!c->Equipable()->IsUnlocked());
    return out;
  };
  EXPECT_EQ(locked(), (std::vector<bool>{false, false, true}));
  // 150 + 50 = 200 meets the dearest price exactly, so a price equal to the score counts as
  // unlocked.
  w.score->Modify(50);  // no level load in between
  EXPECT_EQ(locked(), (std::vector<bool>{false, false, false}));
  w.score->ClearPrefsData();
  w.Frames(2);
  // The lock states below mean something only if the score really went back to 0. The gun that
  // costs 0 then stays open while the other two lock again.
  ASSERT_EQ(w.score->Amount(), 0);
  EXPECT_EQ(locked(), (std::vector<bool>{false, true, true}));
}

TEST(InventoryItemCell, ALockedCellIsGreyedAndAPriceMetExactlyRestoresIt) {
  // A score of 249 is one point short of 250, the closest a gun can come to its price and still be
  // locked.
  InventoryWorld w(249, std::vector<Entry>{{"Free", 0}, {"Sawn off", 250}});
  InventoryItemCell& cell = *w.Cells()[1];
  auto* frame = w.Find(cell.gameObject(), "Gun cell")->GetComponent<engine::Image>();
  auto* picture = w.Find(cell.gameObject(), "Picture")->GetComponent<engine::Image>();
  auto* name = w.Find(cell.gameObject(), "Name")->GetComponent<engine::TextLabel>();
  EXPECT_EQ(name->Text(), "SAWN OFF");
  // The shipped colours are white, so the locked look is half of every channel, with the alpha at
  // a half too.
  EXPECT_EQ(frame->Color(), glm::vec4(0.5f, 0.5f, 0.5f, 0.5f));
  EXPECT_EQ(picture->Color(), glm::vec4(0.5f, 0.5f, 0.5f, 0.5f));
  EXPECT_EQ(name->Color(), glm::vec4(0.5f, 0.5f, 0.5f, 0.5f));
  w.score->Modify(1);
  EXPECT_TRUE(cell.Equipable()->IsUnlocked());
  EXPECT_EQ(frame->Color(), glm::vec4(1));
  EXPECT_EQ(picture->Color(), glm::vec4(1));
  EXPECT_EQ(name->Color(), glm::vec4(1));
  // The price shows through the localisation table.
  EXPECT_EQ(w.Find(cell.gameObject(), "Price")->GetComponent<engine::TextLabel>()->Text(), "250 PTS");
}

TEST(InventoryItemCell, ANameColourWithItsOwnAlphaKeepsItWhileOpenAndTakesExactlyAHalfWhenLocked) {
  InventoryWorld w(100, std::vector<Entry>{{"Free", 0}});
  // A cell made from the shipped template with a designer's colour for the name.
  auto& holder = w.CreateObject("Holder", &w.inventory->InventoryPages()[0]->transform());
  // The holder is inactive while the copy is made and coloured, so the name's new colour is in
  // place before the cell becomes active and before Init runs.
  holder.SetActive(false);
  engine::GameObject& copy = w.Instantiate(w.db.LoadTemplate("prefabs/inventory/cell.json"), holder.transform());
  auto* name = w.Find(copy, "Name")->GetComponent<engine::TextLabel>();
  name->SetColor({0.8f, 0.6f, 0.4f, 0.8f});
  holder.SetActive(true);
  InventoryItemCell& cell = *copy.GetComponent<InventoryItemCell>();
  // A price of 150 against a score of 100 makes the cell start out locked.
  cell.Init(std::make_shared<InventoryGun>(*w.MakeGun({"fancy gun 2", 150})), *w.score);
  EXPECT_EQ(name->Text(), "FANCY GUN 2");
  // Red, green and blue are halved, 0.8 to 0.4, 0.6 to 0.3 and 0.4 to 0.2, but the alpha is set to
  // 0.5. Halving it as well would give 0.4.
  EXPECT_EQ(name->Color(), glm::vec4(0.4f, 0.3f, 0.2f, 0.5f));
  // 100 + 50 = 150 unlocks the gun, and the full colour returns with its alpha of 0.8. The cell
  // must therefore remember the original, as it cannot be worked back from the greyed one.
  w.score->Modify(50);
  EXPECT_EQ(name->Color(), glm::vec4(0.8f, 0.6f, 0.4f, 0.8f));
}

TEST(WeaponInventory, ALevelLoadSelectsAndEquipsTheCheapestGunAndATapOnALockedGunChangesNothing) {
  // The free gun is listed second, so selecting the first list entry would not pass for selecting
  // the cheapest. The cells come out as Free, Hundred, Expensive, and the score of 100 opens the
  // first two.
  InventoryWorld w(100, std::vector<Entry>{{"Expensive", 500}, {"Free", 0}, {"Hundred", 100}});
  ASSERT_NE(w.levelManager->Player(), nullptr);
  w.bus->Broadcast(LevelLoadedSignal(0));
  auto cells = w.Cells();
  EXPECT_EQ(w.Equipped(), InventoryWorld::ConfigOf(*cells[0]));
  EXPECT_TRUE(cells[0]->IsSelectionShown());
  // A tap on an open gun selects and equips it at once; a second tap equips it again.
  w.Tap(cells[1]->gameObject());
  EXPECT_EQ(w.inventory->CurrentSelectedEquipable(), cells[1]->Equipable());
  EXPECT_EQ(w.Equipped(), InventoryWorld::ConfigOf(*cells[1]));
  EXPECT_FALSE(cells[0]->IsSelectionShown());
  EXPECT_TRUE(cells[1]->IsSelectionShown());
  // The gun object is remembered because its config cannot show a second equip: after another tap
  // the config is the same, but the gun in hand must be a different object.
  Gun* inHand = w.levelManager->Player()->WeaponSwitcher()->CurrentGun();
  w.Tap(cells[1]->gameObject());
  EXPECT_NE(w.levelManager->Player()->WeaponSwitcher()->CurrentGun(), inHand);
  EXPECT_EQ(w.Equipped(), InventoryWorld::ConfigOf(*cells[1]));
  // A locked gun keeps the selection and the gun in hand, and only shows its popup.
  w.Tap(cells[2]->gameObject());
  EXPECT_EQ(w.inventory->CurrentSelectedEquipable(), cells[1]->Equipable());
  EXPECT_EQ(w.Equipped(), InventoryWorld::ConfigOf(*cells[1]));
  EXPECT_TRUE(cells[1]->IsSelectionShown());
  EXPECT_FALSE(cells[2]->IsSelectionShown());
  EXPECT_TRUE(cells[2]->PopupRunning());
  // The next level load goes back to the cheapest gun.
  w.bus->Broadcast(LevelLoadedSignal(1));
  EXPECT_EQ(w.inventory->CurrentSelectedEquipable(), cells[0]->Equipable());
  EXPECT_EQ(w.Equipped(), InventoryWorld::ConfigOf(*cells[0]));
}

TEST(WeaponInventory, ALevelLoadBeforeTheScoreIsReadIsServedOnceTheCellsExist) {
  // With false as the last argument the world is handed over before the inventory is initialized,
  // so the signal below arrives while there are no cells to select.
  InventoryWorld w(0, std::vector<Entry>{{"Ten", 10}, {"Free", 0}}, false);
  w.bus->Broadcast(LevelLoadedSignal(0));
  EXPECT_FALSE(w.inventory->IsInitialized());
  EXPECT_EQ(w.inventory->CurrentSelectedEquipable(), nullptr);
  // No second level load is sent. The early one has to be remembered and served when the cells
  // have been built during these frames.
  w.Frames(4);
  ASSERT_TRUE(w.inventory->IsInitialized());
  EXPECT_EQ(w.inventory->CurrentSelectedEquipable(), w.Cells()[0]->Equipable());
  EXPECT_EQ(w.Equipped(), InventoryWorld::ConfigOf(*w.Cells()[0]));
  EXPECT_EQ(w.Equipped()->name, "Free");
}

TEST(WeaponInventory, ALockedCheapestGunAtALevelLoadKeepsThePreviousChoiceAndShowsItsPopup) {
  InventoryWorld w(100, std::vector<Entry>{{"Cheap", 50}, {"Dear", 100}});
  w.bus->Broadcast(LevelLoadedSignal(0));
  auto cells = w.Cells();
  w.Tap(cells[1]->gameObject());
  Gun* inHand = w.levelManager->Player()->WeaponSwitcher()->CurrentGun();
  // 100 - 70 = 30 is below both prices, 50 and 100.
  w.score->Modify(-70);  // both locked now; the choice stays
  w.bus->Broadcast(LevelLoadedSignal(0));
  EXPECT_EQ(w.inventory->CurrentSelectedEquipable(), cells[1]->Equipable());
  // The same gun object is still in hand, so the refused selection did not equip the previous
  // choice again either.
  EXPECT_EQ(w.levelManager->Player()->WeaponSwitcher()->CurrentGun(), inHand);
  EXPECT_TRUE(cells[0]->PopupRunning());
}

TEST(InventoryItemCell, ThePopupGrowsPunchesStaysASecondAndShrinksAndASecondTapWaitsForItsEnd) {
  InventoryWorld w(0, std::vector<Entry>{{"Free", 0}, {"Locked", 250}});
  w.bus->Broadcast(LevelLoadedSignal(0));
  InventoryItemCell& cell = *w.Cells()[1];
  engine::RectTransform& popup = *cell.InfoPopup();
  EXPECT_FALSE(popup.gameObject().ActiveSelf());
  w.Tap(cell.gameObject());  // the popup starts on the release
  ASSERT_TRUE(popup.gameObject().ActiveSelf());
  // The popup is active from the tap on but starts at scale 0, so it is not visible until the
  // growth has begun.
  EXPECT_EQ(popup.transform().LocalScale().x, 0);
  w.Frames(2);  // 0.04 s in
  EXPECT_EQ(w.Find(popup.gameObject(), "Text")->GetComponent<engine::TextLabel>()->Text(), "Required Score: 250");
  const float early = popup.transform().LocalScale().x;
  EXPECT_GT(early, 0);
  EXPECT_LT(early, 1);
  w.RunFor(0.2);  // grown, punching
  // The punch moves the scale around its full size, so the check sets a lower bound and does not
  // ask for exactly 1.
  EXPECT_GT(popup.transform().LocalScale().x, 0.85f);
  w.RunFor(0.9);  // 1.14 s in: still shown
  EXPECT_TRUE(popup.gameObject().ActiveSelf());
  EXPECT_FALSE(cell.IsSelectionShown());
  w.RunFor(0.4);  // 1.54 s in: gone
  EXPECT_FALSE(popup.gameObject().ActiveSelf());
  EXPECT_FALSE(cell.PopupRunning());

  // Again, with a second tap half-way: the popup hides at once and stays hidden to the end.
  w.Tap(cell.gameObject());
  w.RunFor(0.5);
  w.Tap(cell.gameObject());
  EXPECT_FALSE(popup.gameObject().ActiveSelf());
  // Hidden is not the same as finished: the sequence keeps running after the second tap, and until
  // it ends a new popup cannot start. At about 1.5 s it is over, and the next tap shows the popup
  // again.
  EXPECT_TRUE(cell.PopupRunning());
  w.RunFor(0.5);
  EXPECT_FALSE(popup.gameObject().ActiveSelf());
  w.RunFor(0.5);
  EXPECT_FALSE(cell.PopupRunning());
  w.Tap(cell.gameObject());
  EXPECT_TRUE(popup.gameObject().ActiveSelf());
}

TEST(InventoryScreen, OpensOnEveryLevelLoadAndClosesOnTheStartWhicheverButtonFiredIt) {
  InventoryWorld w(0, std::vector<Entry>{{"Free", 0}});
  EXPECT_FALSE(w.screen->IsOpened());
  w.bus->Broadcast(LevelLoadedSignal(0));
  EXPECT_TRUE(w.screen->IsOpened());
  int starts = 0;
  // Subscribe takes an object and a member function, so counting the start signals needs a small
  // type with a handler.
  struct Count {
    int* n;
    void On() { ++*n; }
  } count{&starts};
  w.bus->Subscribe<LevelStartSignal>(&count, &Count::On);
  w.TapChild(w.screen->gameObject(), "Play button");
  EXPECT_FALSE(w.screen->IsOpened());
  EXPECT_EQ(starts, 1);
  w.bus->Broadcast(LevelLoadedSignal(0));
  EXPECT_TRUE(w.screen->IsOpened());
  // No button is tapped here, which shows that the screen closes on the signal itself and not on
  // its own button's click.
  w.bus->Broadcast<LevelStartSignal>();  // the other play control
  EXPECT_FALSE(w.screen->IsOpened());
}

TEST(InventoryScreen, TheToggleButtonHidesTheInventoryAndShowsItAgain) {
  InventoryWorld w(0, std::vector<Entry>{{"Free", 0}});
  w.bus->Broadcast(LevelLoadedSignal(0));
  auto* space = w.Find(w.screen->gameObject(), "Inventory space")->GetComponent<engine::Canvas>();
  engine::GameObject& toggle = *w.Find(w.screen->gameObject(), "Inventory toggle");
  ASSERT_TRUE(space->IsShown());
  w.Tap(toggle);
  EXPECT_FALSE(space->IsShown());
  // The toggle hides just the canvas with the inventory; the screen around it stays open, so the
  // button remains there to bring the inventory back.
  EXPECT_TRUE(w.screen->IsOpened());
  w.Tap(toggle);
  EXPECT_TRUE(space->IsShown());
}

TEST(MaskObject, DrawsAfterTheTransparentGeometryOnItsOwnMaterial) {
  InventoryWorld w(0, std::vector<Entry>{{"Free", 0}});
  auto shared = std::make_shared<engine::Material>();
  auto& a = w.CreateObject("Mask");
  auto& ra = a.AddComponent<engine::MeshRenderer>();
  ra.SetSharedMaterial(shared);
  a.AddComponent<MaskObject>();
  // Both renderers start from one material. If the mask wrote its queue into the shared material,
  // this object's draw order would change too, and the last check would see it.
  auto& b = w.CreateObject("Other");
  b.AddComponent<engine::MeshRenderer>().SetSharedMaterial(shared);
  w.Frame();
  EXPECT_EQ(ra.Material().renderQueue, 3002);
  EXPECT_EQ(shared->renderQueue, engine::Material().renderQueue);
}

TEST(ShippedWeaponry, SevenGunsWithTheirOwnPricesPicturesAndFiringPatterns) {
  InventoryWorld w(0);
  ASSERT_GE(w.Cells().size(), 6u);
  std::set<int> prices;
  // A set drops duplicates, so the set sizes match the number of cells below only if no two guns
  // share a price or a whole firing pattern. Sharing a single value of the pattern is allowed.
  std::set<std::tuple<int, float, float, int>> patterns;
  for (auto* cell : w.Cells()) {
    GunConfig* c = InventoryWorld::ConfigOf(*cell);
    ASSERT_NE(c, nullptr);
    prices.insert(c->cost);
    patterns.insert({c->bulletsCount, c->speadAngle, c->inQueueBulletDelay, c->damagePerBullet});
    ASSERT_NE(c->sprite, nullptr) << c->name;
    EXPECT_FALSE(c->sprite->texture.empty());
  }
  EXPECT_EQ(prices.size(), w.Cells().size());
  EXPECT_EQ(patterns.size(), w.Cells().size());
  // The set is sorted, so its first element is the lowest price; 0 is met by a score of 0.
  EXPECT_EQ(*prices.begin(), 0) << "a new player has a gun";
}

}  // namespace
