// The web backend of background work: the page has no thread for it, so each task runs on the
// main thread at the start of a later frame.

#include <vector>

#include "engine/platform/BackgroundWork.h"

namespace engine {

struct BackgroundWork::Impl {
  std::vector<std::function<void()>> queued;
};

BackgroundWork::BackgroundWork() : _impl(std::make_unique<Impl>()) {}

BackgroundWork::~BackgroundWork() = default;

void BackgroundWork::Start(std::function<void()> task) { _impl->queued.push_back(std::move(task)); }

void BackgroundWork::Pump() {
  // Tasks a task starts wait for the next frame.
  std::vector<std::function<void()>> due;
  due.swap(_impl->queued);
  for (auto& task : due) task();
}

}  // namespace engine
