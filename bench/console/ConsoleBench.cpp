// What a log line costs with the debug console: an information line with nobody listening
// (the reference), an error line that captures and names its stack trace, and a line the
// console mirrors at its limit of 50 (a line object made, the oldest destroyed, the layout
// measured to follow the bottom).
// Prints: BENCH console-log info_ns_per_call=... first_error_with_trace_ns=...
//         error_with_trace_ns_per_call=... trace_frames=... console_line_ns=... lines_kept=...

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/StackTrace.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiSystem.h"
#include "framework/debug/DebugConsole.h"

namespace {

template <class F>
double NsPerCall(int calls, F&& f) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) f(i);
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  return took.count() / calls;
}

engine::RectTransform& Rect(engine::GameObject& o) { return o.AddComponent<engine::RectTransform>(); }

}  // namespace

int main() {
  engine::Log::SetConsoleEnabled(false);
  engine::RegisterUiComponents();

  const double infoNs = NsPerCall(200000, [](int i) { engine::Log::Info("line {}", i); });

  engine::InstallStackTraces();
  // The first one reads the process's modules and symbol tables; later ones mostly find their
  // call sites named already.
  const double firstErrorNs = NsPerCall(1, [](int) { engine::Log::Error("the first error"); });
  const std::size_t frames = engine::StackTrace::Capture().Frames().size();
  const double errorNs = NsPerCall(2000, [](int i) { engine::Log::Error("error {}", i); });

  engine::World world;
  engine::InstallUi(world);
  auto& root = world.CreateObject("Console");
  Rect(root).Stretch();
  root.AddComponent<engine::Canvas>();
  auto& view = world.CreateObject("Messages", &root.transform());
  Rect(view).Stretch();
  auto& scroll = view.AddComponent<engine::ScrollRect>();
  auto& lines = world.CreateObject("Lines", &view.transform());
  auto& content = Rect(lines);
  content.anchorMin = {0, 1};
  content.anchorMax = {1, 1};
  content.pivot = {0.5f, 1};
  auto& group = lines.AddComponent<engine::VerticalLayoutGroup>();
  lines.AddComponent<engine::ContentSizeFitter>();
  scroll.SetContent(&content);
  auto& example = world.CreateObject("Line template", &lines.transform());
  Rect(example);
  auto& label = example.AddComponent<engine::TextLabel>();
  example.AddComponent<engine::Button>();
  example.SetActive(false);
  auto& console = root.AddComponent<Tavrin::Debug::DebugConsole>();
  console.consoleScrollRect = &scroll;
  console.consoleLayoutGroup = &group;
  console.consoleTextExampleMessage = &label;
  console.Init();
  engine::Log::SetStackTraceSource(nullptr);  // the console's own cost, without the trace's
  for (int i = 0; i < 60; ++i) engine::Log::Info("filling {}", i);
  world.Step(0.02);
  constexpr int kLines = 3000;
  const double lineNs = NsPerCall(kLines, [&](int i) {
    engine::Log::Info("mirrored {}", i);
    if (i % 50 == 49) world.Step(0.02);  // destroyed lines go at the frame's end
  });

  std::printf(
      "BENCH console-log info_ns_per_call=%.0f first_error_with_trace_ns=%.0f error_with_trace_ns_per_call=%.0f trace_frames=%zu "
      "console_line_ns=%.0f lines_kept=%zu\n",
      infoNs, firstErrorNs, errorNs, frames, lineNs, console.Messages().size());
  return console.Messages().size() == 50 ? 0 : 1;
}
