#pragma once
// Work whose caller does not wait for it. On the desktop each task runs on a thread of its
// own. A browser gives the page no thread for it: there the task runs on the main thread at the
// start of a later frame, when the owner calls Pump (every frame; it does nothing on the desktop).

#include <functional>
#include <memory>

namespace engine {

class BackgroundWork {
 public:
  BackgroundWork();
  // Waits for the tasks that are running; tasks not started yet are dropped.
  ~BackgroundWork();
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  void Start(std::function<void()> task);
  // Runs the tasks started before this call, where no thread runs them.
  void Pump();

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace engine
