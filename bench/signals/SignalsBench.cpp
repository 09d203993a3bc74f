// Signal delivery cost: the bus (broadcast and plain fire), the multicast event, and sigc++
// doing the same work, with 1 and 10 handlers on objects that carry a lifetime.
//
//   BENCH signal-bus ns_per_delivery=... event_ns_per_delivery=... sigcpp_ns_per_delivery=...
//     (10 handlers, broadcast: nanoseconds per handler called)
//   BENCH signal-bus-per-fire ...: nanoseconds per fire for every variant

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <sigc++/sigc++.h>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/di/SignalBus.h"

namespace {

struct IMarker {
  using SignalInterfaces = engine::di::InterfaceList<IMarker>;
  virtual ~IMarker() = default;
};
struct Hit : IMarker {
  std::int32_t amount = 1;
};

std::uint64_t gSink = 0;

// A handler object with a lifetime, like a component; sigc++ tracks its own kind.
struct Handler : engine::Object, sigc::trackable {
  std::uint64_t count = 0;
  void OnHit(const Hit& h) { count += static_cast<std::uint64_t>(h.amount); }
};

template <class F>
double NsPerCall(F&& f) {
  using clock = std::chrono::steady_clock;
  constexpr int kCalls = 200000;
  double best = 1e30;
  for (int round = 0; round < 7; ++round) {
    const auto t0 = clock::now();
    for (int i = 0; i < kCalls; ++i) f();
    const double ns = std::chrono::duration<double, std::nano>(clock::now() - t0).count() / kCalls;
    best = std::min(best, ns);
  }
  return best;
}

struct Figures {
  double broadcast, fire, event, sigcpp;
};

Figures Measure(int handlers) {
  std::vector<std::unique_ptr<Handler>> hs;
  for (int i = 0; i < handlers; ++i) hs.push_back(std::make_unique<Handler>());

  engine::di::SignalBus bus;
  bus.DeclareSignalWithInterfaces<Hit>();
  engine::Event<const Hit&> event;
  sigc::signal<void(const Hit&)> sig;
  for (auto& h : hs) {
    bus.Subscribe<Hit>(h.get(), &Handler::OnHit);
    event.Subscribe(h.get(), &Handler::OnHit);
    sig.connect(sigc::mem_fun(*h, &Handler::OnHit));
  }
  const Hit hit;
  const IMarker& asBase = hit;
  Figures f{};
  f.broadcast = NsPerCall([&] { bus.Broadcast(hit); });
  f.fire = NsPerCall([&] { bus.Fire(asBase); });  // dispatched on the run-time type
  f.event = NsPerCall([&] { event.Invoke(hit); });
  f.sigcpp = NsPerCall([&] { sig.emit(hit); });
  for (auto& h : hs) gSink += h->count;
  return f;
}

}  // namespace

int main() {
  const Figures one = Measure(1);
  const Figures ten = Measure(10);
  std::printf("BENCH signal-bus ns_per_delivery=%.2f event_ns_per_delivery=%.2f sigcpp_ns_per_delivery=%.2f\n", ten.broadcast / 10,
              ten.event / 10, ten.sigcpp / 10);
  std::printf(
      "BENCH signal-bus-per-fire broadcast1_ns_per_call=%.2f broadcast10_ns_per_call=%.2f fire1_ns_per_call=%.2f "
      "fire10_ns_per_call=%.2f event1_ns_per_call=%.2f event10_ns_per_call=%.2f sigcpp1_ns_per_call=%.2f "
      "sigcpp10_ns_per_call=%.2f\n",
      one.broadcast, ten.broadcast, one.fire, ten.fire, one.event, ten.event, one.sigcpp, ten.sigcpp);
  return gSink == 0 ? 1 : 0;
}
