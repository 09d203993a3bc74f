// The buttons' places the page's tests tap at: a tap at the middle of a listed rectangle
// (top-left origin, as the page's touches arrive) presses that button.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include <fmt/format.h>

#include "app/PageHooks.h"
#include "tests/app/GameDriver.h"

namespace {

struct Listed {
  bool found = false;
  float x = 0, y = 0, w = 0, h = 0;
  std::string text;
};

// The entry of that button in the JSON text (a plain scan: the format is ours).
Listed Find(const std::string& json, const std::string& screen, const std::string& name) {
  const std::regex entry(
      R"re(\{"screen":"([^"]*)","name":"([^"]*)","text":"([^"]*)","x":([-0-9.e+]+),"y":([-0-9.e+]+),"w":([-0-9.e+]+),"h":([-0-9.e+]+)\})re");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), entry); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    if (m[1] == screen && m[2] == name) return {true, std::stof(m[4]), std::stof(m[5]), std::stof(m[6]), std::stof(m[7]), m[3]};
  }
  return {};
}

TEST(PageButtons, ListTheOpenScreensButtonsWhereATapFromTheTopLeftPressesThem) {
  testing_support::TestWorld world;
  testing_support::GameDriver game{world, std::make_shared<testing_support::MemoryStore>()};
  world.Frames(3);
  ASSERT_TRUE(game.Open("Consent screen"));
  const std::string json = app::VisibleButtonsJson(world);
  const glm::vec2 screen = engine::InstallUi(world).ScreenSize();
  EXPECT_NE(json.find("\"width\":" + fmt::format("{}", screen.x)), std::string::npos) << json;

  // The consent lies over the inventory: listed after it. No duel, and the first level is up.
  const auto inventory = json.find(R"("Inventory screen")"), consent = json.find(R"("Consent screen")");
  EXPECT_NE(json.find(R"("screens":[)"), std::string::npos) << json;
  EXPECT_LT(inventory, consent) << json;
  EXPECT_NE(json.find(R"("duel":false,"level":0)"), std::string::npos) << json;

  const Listed agree = Find(json, "Consent screen", "Agree button");
  ASSERT_TRUE(agree.found) << json;
  EXPECT_EQ(agree.text, "I AGREE");
  EXPECT_GT(agree.w, 0);
  // A closed screen's buttons are not listed.
  EXPECT_FALSE(Find(json, "Pause screen", "Continue button").found) << json;

  // The page's touch lands at the middle, counted from the top.
  const glm::vec2 fromTop{agree.x + agree.w / 2, agree.y + agree.h / 2};
  world.input().PointerDown(fromTop);
  world.input().PointerUp(fromTop);
  world.Frames(2);
  EXPECT_FALSE(game.Open("Consent screen"));
  EXPECT_FALSE(Find(app::VisibleButtonsJson(world), "Consent screen", "Agree button").found);
}

}  // namespace
