#include "engine/platform/web/WebNotificationService.h"

#include <emscripten.h>

#include <algorithm>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/platform/StoragePaths.h"

namespace engine {

namespace {

// "granted", "denied", "default", or "unsupported" where the browser has no notifications.
std::string Permission() {
  char* text = static_cast<char*>(EM_ASM_PTR({
    var p = typeof Notification === 'undefined' ? 'unsupported' : Notification.permission;
    return stringToNewUTF8(p);
  }));
  std::string p = text ? text : "unsupported";
  free(text);
  return p;
}

// The page's notifications by the caller's id, so that the same id replaces and cancel closes.
bool Show(const LocalNotification& n) {
  return EM_ASM_INT(
             {
               try {
                 var shown = Module['swayshotNotifications'] = Module['swayshotNotifications'] || {};
                 if (shown[$0]) shown[$0].close();
                 shown[$0] = new Notification(UTF8ToString($1), {body : UTF8ToString($2), tag : 'swayshot-' + $0});
                 return 1;
               } catch (e) {
                 console.warn('notifications: ' + e);
                 return 0;
               }
             },
             n.id, n.title.c_str(), n.text.c_str()) != 0;
}

void Close(std::int32_t id) {
  EM_ASM(
      {
        var shown = Module['swayshotNotifications'];
        if (shown && shown[$0]) {
          shown[$0].close();
          delete shown[$0];
        }
      },
      id);
}

}  // namespace

WebNotificationService::WebNotificationService(const std::filesystem::path& dataDir)
    : _schedule(dataDir.empty() ? std::filesystem::path() : dataDir / NotificationSchedule::kFileName) {
  std::vector<std::string> problems;
  _pending = _schedule.Load(problems);
  for (const std::string& p : problems) Log::Warning("notifications: {}; that entry is dropped", p);
  std::stable_sort(_pending.begin(), _pending.end(), [](auto& a, auto& b) { return a.fireTime < b.fireTime; });
  if (!problems.empty()) Persist();
}

void WebNotificationService::RequestPermission() {
  EM_ASM({
    if (typeof Notification !== 'undefined' && Notification.permission === 'default')
      Notification.requestPermission().catch(function(e) { console.warn('notifications: ' + e); });
  });
}

void WebNotificationService::SendNotification(const LocalNotification& notification) {
  std::erase_if(_pending, [&](auto& n) { return n.id == notification.id; });
  const auto at = std::upper_bound(_pending.begin(), _pending.end(), notification.fireTime,
                                   [](auto t, const LocalNotification& n) { return t < n.fireTime; });
  _pending.insert(at, notification);
  Persist();
}

void WebNotificationService::CancelNotification(std::int32_t id) {
  if (std::erase_if(_pending, [&](auto& n) { return n.id == id; })) Persist();
  Close(id);
}

void WebNotificationService::CancelAllNotifications() {
  if (!_pending.empty()) {
    _pending.clear();
    Persist();
  }
  EM_ASM({
    var shown = Module['swayshotNotifications'] || {};
    for (var id in shown) shown[id].close();
    Module['swayshotNotifications'] = {};
  });
}

void WebNotificationService::OnFrameStart(World&) {
  if (_pending.empty() || _pending.front().fireTime > NotificationClock::now()) return;
  if (const std::string permission = Permission(); permission != "granted") {
    // Kept for a later visit, when the player may have allowed them.
    if (!_warned) Log::Warning("{} (permission: {}): notifications are kept but not shown", kNotShownLine, permission);
    _warned = true;
    return;
  }
  const auto now = NotificationClock::now();
  std::size_t kept = 0;
  while (_pending.size() > kept && _pending[kept].fireTime <= now) {
    if (Show(_pending[kept]))
      _pending.erase(_pending.begin() + static_cast<std::ptrdiff_t>(kept));
    else
      ++kept;
  }
  Persist();
}

void WebNotificationService::Persist() {
  try {
    _schedule.Save(_pending);
    StorageWritten();
  } catch (const std::runtime_error& e) {
    Log::Error("notifications: {}; the schedule will not survive a reload", e.what());
  }
}

}  // namespace engine
