// The desktop backend of background work: a thread per task, joined when the owner goes.

#include <thread>
#include <vector>

#include "engine/platform/BackgroundWork.h"

namespace engine {

struct BackgroundWork::Impl {
  std::vector<std::thread> threads;
};

BackgroundWork::BackgroundWork() : _impl(std::make_unique<Impl>()) {}

BackgroundWork::~BackgroundWork() {
  for (auto& t : _impl->threads)
    if (t.joinable()) t.join();
}

void BackgroundWork::Start(std::function<void()> task) { _impl->threads.emplace_back(std::move(task)); }

void BackgroundWork::Pump() {}

}  // namespace engine
