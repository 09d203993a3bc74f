// The debug screen from its shipped template: the log mirrored line by line with its colours
// and limit, the severity filters, following the newest line only from the bottom, the
// detail view with the stack trace and the clipboard, and the command line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/ui/InputField.h"
#include "signals/CommonSignals.h"
#include "tests/framework/debug/ConsoleFixture.h"

namespace {

using engine::Log;
using engine::LogType;
using Tavrin::Debug::DebugConsole;
using testing_support::ConsoleWorld;

void LogLines(int count, const std::string& prefix = "line ") {
  for (int i = 1; i <= count; ++i) Log::Info(prefix + std::to_string(i));
}

// A console made after lines were logged (the game's start) shows them first, the newest up to
// its limit, with their types and stack traces, and then goes on with the new ones.
TEST(DebugConsole, ShowsTheLinesLoggedBeforeItExistedUpToItsLimit) {
  ConsoleWorld w;
  Log::Write(LogType::Error, "early error", "early trace");
  Log::Info("early line");
  auto& first = *w.Add("prefabs/debug/console.json").GetComponent<DebugConsole>();
  w.Frame();
  ASSERT_EQ(first.Messages().size(), 2u);
  EXPECT_EQ(first.Messages()[0].type, LogType::Error);
  EXPECT_EQ(first.Messages()[0].line->Text(), "early error");
  EXPECT_EQ(first.Messages()[0].line->Color(), glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(first.Messages()[1].line->Text(), "early line");

  // With the two lines above, 62 lines precede the next console. The newest 50 are "early 11" to
  // "early 60"; "after" then pushes out "early 11", which leaves "early 12" in front.
  LogLines(60, "early ");
  auto& later = *w.Add("prefabs/debug/console.json").GetComponent<DebugConsole>();
  w.Frame();
  Log::Info("after");
  const auto& m = later.Messages();
  ASSERT_EQ(m.size(), 50u);
  EXPECT_EQ(m.front().line->Text(), "early 12");
  EXPECT_EQ(m[m.size() - 2].line->Text(), "early 60");
  EXPECT_EQ(m.back().line->Text(), "after");
}

TEST(DebugConsole, KeepsTheNewestLinesUpToItsLimitAndNoneAtLimitZero) {
  struct Case {
    std::int32_t limit;
    int logged;
    std::vector<std::string> first;  // the oldest lines left
    std::size_t kept;
  };
  const Case cases[] = {
      {50, 50, {"line 1", "line 2"}, 50},
      {50, 51, {"line 2", "line 3"}, 50},  // the 51st removes the first
      {3, 7, {"line 5", "line 6"}, 3},
      {0, 5, {}, 0},
      {-4, 5, {}, 0},  // below 0 counts as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.limit) + ", " + std::to_string(c.logged) + " lines");
    ConsoleWorld w;
    // The limit is set before anything is logged, and the count is asserted before a frame runs:
    // old lines are dropped as new ones arrive, not at the next update.
    w.console->maxMessagesCount = c.limit;
    LogLines(c.logged);
    ASSERT_EQ(w.console->Messages().size(), c.kept);
    const auto lines = w.ShownLines();
    for (std::size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(lines[i], c.first[i]);
    // At limit 0 nothing is left, and back() on an empty vector is undefined.
    if (c.kept) {
      EXPECT_EQ(lines.back(), "line " + std::to_string(c.logged));
    }
    w.Frame();  // the removed lines' objects are gone, not only hidden
    EXPECT_EQ(w.console->consoleLayoutGroup->transform().Children().size(), c.kept + 1);  // and the template
  }
}

TEST(DebugConsole, ColoursLinesByTypeAndFiltersAssertsWithErrors) {
  ConsoleWorld w;
  Log::Info("info");
  Log::Warning("warning");
  Log::Error("error");
  Log::Assert("assert");
  Log::Exception(std::runtime_error("exception"));
  const auto& m = w.console->Messages();
  ASSERT_EQ(m.size(), 5u);
  // An assert has the warning colour here, yet the Error toggle hides it in the cases below: a
  // line's colour and its filter are chosen separately.
  const glm::vec4 colours[] = {DebugConsole::kLogColor, DebugConsole::kWarningColor, DebugConsole::kErrorColor,
                               DebugConsole::kWarningColor, DebugConsole::kErrorColor};
  for (std::size_t i = 0; i < m.size(); ++i) EXPECT_EQ(m[i].line->Color(), colours[i]) << i;
  EXPECT_EQ(DebugConsole::kWarningColor, glm::vec4(1, 0.92156863f, 0.015686275f, 1));

  struct Case {
    const char* toggle;
    std::vector<std::string> shown;
  };
  const std::string ex = m[4].line->Text();
  EXPECT_EQ(ex, "std::runtime_error: exception");
  const Case cases[] = {
      {"Error toggle", {"info", "warning"}},
      {"Warning toggle", {"info", "error", "assert", ex}},
      {"Log toggle", {"warning", "error", "assert", ex}},
  };
  // Looks at the first five entries only, because each case below adds a "while filtered" line.
  // Three of those bring the list to 8, far under the limit of 50, so the indexes 0 to 4 keep
  // meaning the same lines.
  const auto shownOfTheFive = [&] {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < 5; ++i)
      if (m[i].line->gameObject().ActiveSelf()) out.push_back(m[i].line->Text());
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toggle);
    auto* toggle = w.Child(c.toggle).GetComponent<engine::Toggle>();
    toggle->SetIsOn(false);
    EXPECT_EQ(shownOfTheFive(), c.shown);
    Log::Info("while filtered");  // new lines follow the filters too
    // An info line is hidden only while the Log toggle is off; then the last shown text is the
    // exception's, and both sides are false.
    EXPECT_EQ(w.ShownLines().back() == "while filtered", std::string(c.toggle) != "Log toggle");
    toggle->SetIsOn(true);
    // Filtered lines are hidden, not dropped: switching the toggle back on shows them again, those
    // logged meanwhile included.
    EXPECT_EQ(w.ShownLines().size(), w.console->Messages().size());
  }
}

TEST(DebugConsole, FollowsNewLinesOnlyWhileTheViewIsAtItsBottom) {
  ConsoleWorld w;
  w.screen->Open();
  LogLines(45);  // far more than the view shows
  w.Frame();
  // Position 0 is the bottom of the content and 1 its top; a position below kBottomThreshold
  // counts as being at the bottom.
  EXPECT_LT(w.ScrollPosition(), DebugConsole::kBottomThreshold);

  w.console->consoleScrollRect->SetVerticalNormalizedPosition(1);
  LogLines(10, "later ");  // the oldest lines go as well
  w.Frame();
  EXPECT_GT(w.ScrollPosition(), 0.9f) << "a message moved the view the tester scrolled up";

  w.console->consoleScrollRect->SetVerticalNormalizedPosition(0.5f);
  // The position is read at once, with no frame between. The tolerance leaves room for the content
  // moving a little, as the list is full and the new line takes the place of the oldest.
  Log::Info("one more");
  EXPECT_NEAR(w.ScrollPosition(), 0.5f, 0.1f);

  w.Tap(w.Child("Bottom button"));
  EXPECT_LT(w.ScrollPosition(), DebugConsole::kBottomThreshold);
  LogLines(5, "at the bottom ");
  w.Frame();
  EXPECT_LT(w.ScrollPosition(), DebugConsole::kBottomThreshold);
  EXPECT_EQ(w.console->Messages().size(), 50u);
}

TEST(DebugConsole, TappingALineShowsItsTextAndStackTraceAndTheButtonsCopyThem) {
  ConsoleWorld w;
  w.screen->Open();
  EXPECT_FALSE(w.DetailShown());
  Log::Error("the gun jammed");
  Log::Info("after it");
  w.Frame();
  const auto& lines = w.console->Messages();
  ASSERT_EQ(lines.size(), 2u);
  w.Tap(lines[0].line->gameObject());
  ASSERT_TRUE(w.DetailShown());
  auto& view = w.DetailView();
  EXPECT_EQ(view.errorMessageText->Text(), "the gun jammed");
  const std::string trace = view.stackTraceText->Text();
  // An error is logged with its call stack, and the test's name is part of its body's function
  // name, so finding it proves that the trace reaches the caller of Log::Error.
  EXPECT_NE(trace.find("TappingALineShowsItsTextAndStackTrace"), std::string::npos) << trace;
  EXPECT_EQ(lines[0].line->Text(), "the gun jammed");  // the line itself shows no trace

  w.Tap(w.Child("Copy message button"));
  EXPECT_EQ(engine::Application::Clipboard(), "the gun jammed");
  w.Tap(w.Child("Copy stack trace button"));
  EXPECT_EQ(engine::Application::Clipboard(), trace);

  // The screen's header has a Close button too, so the search is confined to the detail view.
  w.TapChild(w.DetailView().gameObject(), "Close button");
  EXPECT_FALSE(w.DetailShown());
  w.Tap(lines[1].line->gameObject());
  EXPECT_EQ(view.errorMessageText->Text(), "after it");
  // An info line carries no trace here. The empty text also shows that the error's trace does not
  // stay behind when another line is tapped.
  EXPECT_EQ(view.stackTraceText->Text(), "");
}

TEST(DebugConsole, LinesWaitWhileTheLineContainerIsMissingAndShowInOrderOnceItIsBack) {
  ConsoleWorld w;
  const auto container = w.console->consoleLayoutGroup;
  w.console->consoleLayoutGroup = nullptr;
  LogLines(3);
  EXPECT_TRUE(w.console->Messages().empty());
  EXPECT_EQ(w.console->QueuedCount(), 3u);
  w.Frame();
  EXPECT_EQ(w.console->QueuedCount(), 3u);
  w.console->consoleLayoutGroup = container;
  // No line is logged after the container returns, so it is the frame that must empty the queue,
  // oldest line first.
  w.Frame();
  EXPECT_EQ(w.console->QueuedCount(), 0u);
  EXPECT_EQ(w.ShownLines(), (std::vector<std::string>{"line 1", "line 2", "line 3"}));
}

TEST(DebugScreen, StartsClosedSendsTypedCommandsAndKeepsTheToggleKeyOutOfTheField) {
  ConsoleWorld w;
  EXPECT_FALSE(w.screen->IsOpened());
  EXPECT_FALSE(w.screen->Canvas()->Enabled());
  w.screen->Open();
  auto* field = w.screen->commandInputField.Get();
  ASSERT_TRUE(field->IsFocused());  // typing goes to the command line at once

  // The back-quote is the key that opens and closes the screen, so it is dropped from typed text:
  // "sig`nal" arrives as "signal".
  w.input().Type("sig`nal pause");
  w.Frame();
  EXPECT_EQ(field->Text(), "signal pause");
  int pauses = 0;
  w.bus->Subscribe<TavrinDemo::Signals::Common::PauseSignal>(
      std::function<void(const TavrinDemo::Signals::Common::PauseSignal&)>([&](const auto&) { ++pauses; }), w.root);
  // Return sends the text, which reaches the bus as a PauseSignal, then the field is emptied and
  // stays focused for the next command.
  w.input().TapKey(engine::Key::Return);
  w.Frame();
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(field->Text(), "");
  EXPECT_TRUE(field->IsFocused());
  EXPECT_EQ(w.ShownLines().back(), "signal pause");  // the command as typed

  field->SetTextWithoutNotify("signal win");
  w.Tap(w.Child("Send button"));
  EXPECT_EQ(w.ShownLines().back(), "signal win");
  EXPECT_EQ(field->Text(), "");

  w.TapChild(w.Child("Header"), "Close button");
  EXPECT_FALSE(w.screen->IsOpened());
  // Closing has to release the focus, or later keys would still go to the hidden command line.
  EXPECT_FALSE(field->IsFocused());
}

}  // namespace
