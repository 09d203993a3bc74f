#pragma once
// One local notification as the game asks for it.

#include <chrono>
#include <cstdint>
#include <string>

namespace Tavrin::Services::Notifications {

struct NotificationData {
  std::int32_t ID = 0;  // the caller's identifier; cancelling uses it
  std::string Header;
  std::string Message;
  std::chrono::system_clock::time_point FireTime{};
};

}  // namespace Tavrin::Services::Notifications
