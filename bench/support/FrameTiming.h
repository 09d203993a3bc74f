#pragma once
// Median wall time of a world's frames, for the scenario benchmarks.

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/core/World.h"

namespace bench {

// Median nanoseconds per frame over `frames` frames of `dt` seconds (one physics step at 0.02).
inline double MedianFrameNs(engine::World& world, int frames, double dt = 0.02) {
  std::vector<double> ns;
  ns.reserve(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    world.Step(dt);
    ns.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count());
  }
  std::nth_element(ns.begin(), ns.begin() + frames / 2, ns.end());
  return ns[static_cast<std::size_t>(frames / 2)];
}

}  // namespace bench
