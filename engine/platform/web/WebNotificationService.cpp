/*
 * Keeps a list of pending notifications sorted by fire time, mirrors it to disk and shows the due
 * ones through the page's script. The constructor loads the saved list, sending and cancelling
 * change it, and OnFrameStart takes from its front whatever has come due. Every step relies on the
 * soonest-first order. Once shown, a notification leaves the list and lives on only in a table on
 * the page's Module object, which is why cancelling has to deal with both places.
 */
#include "engine/platform/web/WebNotificationService.h"

#include <emscripten.h>

#include <algorithm>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/platform/StoragePaths.h"

// The page's notifications by the caller's id, so that the same id replaces and cancel closes.
EM_JS(int, swayshot_js_notification_permission, (), {
  if (typeof Notification == = 'undefined') return 0;
  return {'default' : 1, 'granted' : 2, 'denied' : 3}[Notification.permission] || 0;
});
EM_JS(void, swayshot_js_request_notifications, (), {
  if (typeof Notification != = 'undefined' && Notification.permission == = 'default')
    Notification.requestPermission().catch(function(e) { console.warn('notifications: ' + e); });
});
// Gives 1 when shown and 0 when the browser throws, so that the caller can keep the entry. The
// table on Module is shared with the closing function below.
EM_JS(int, swayshot_js_show_notification, (int id, const char* title, const char* body), {
  try {
    var shown = Module['swayshotNotifications'] = Module['swayshotNotifications'] || {};
    if (shown[id]) shown[id].close();
    shown[id] = new Notification(UTF8ToString(title), {body : UTF8ToString(body), tag : 'swayshot-' + id});
    return 1;
  } catch (e) {
    console.warn('notifications: ' + e);
    return 0;
  }
});
EM_JS(void, swayshot_js_close_notification, (int id), {
  var shown = Module['swayshotNotifications'] || {};
  for (var key in shown) {
    // A negative id matches every entry. The loose == is needed because the table's keys are
    // strings: "7" == 7 holds.
    if (id < 0 || key == id) {
      shown[key].close();
      delete shown[key];
    }
  }
});

namespace engine {

namespace {

const char* PermissionName(int p) {
  switch (p) {
    case 1:
      return "not asked yet";
    case 2:
      return "granted";
    case 3:
      return "denied";
    default:
      return "no notifications in this browser";
  }
}

}  // namespace

WebNotificationService::WebNotificationService(const std::filesystem::path& dataDir)
    : _schedule(dataDir.empty() ? std::filesystem::path() : dataDir / NotificationSchedule::kFileName) {
  std::vector<std::string> problems;
  _pending = _schedule.Load(problems);
  for (const std::string& p : problems) Log::Warning("notifications: {}; that entry is dropped", p);
  std::stable_sort(_pending.begin(), _pending.end(), [](auto& a, auto& b) { return a.fireTime < b.fireTime; });
  // Saves the list without the dropped entries, so the next visit does not warn about them again.
  if (!problems.empty()) Persist();
}

void WebNotificationService::RequestPermission() { swayshot_js_request_notifications(); }

void WebNotificationService::SendNotification(const LocalNotification& notification) {
  std::erase_if(_pending, [&](auto& n) { return n.id == notification.id; });
  // The erase above keeps ids unique. upper_bound puts equal times in order of arrival: a new 20
  // goes behind both entries of 10, 20, 20.
  const auto at = std::upper_bound(_pending.begin(), _pending.end(), notification.fireTime,
                                   [](auto t, const LocalNotification& n) { return t < n.fireTime; });
  _pending.insert(at, notification);
  Persist();
}

void WebNotificationService::CancelNotification(std::int32_t id) {
  if (std::erase_if(_pending, [&](auto& n) { return n.id == id; })) Persist();
  // Runs even when nothing was pending, since a notification already shown has left the list.
  swayshot_js_close_notification(id);
}

void WebNotificationService::CancelAllNotifications() {
  if (!_pending.empty()) {
    _pending.clear();
    Persist();
  }
  swayshot_js_close_notification(-1);
}

void WebNotificationService::OnFrameStart(World&) {
  if (_pending.empty() || _pending.front().fireTime > NotificationClock::now()) return;
  if (const int permission = swayshot_js_notification_permission(); permission != 2) {
    // Kept for a later visit, when the player may have allowed them.
    if (!_warned)
      Log::Warning("{} (permission: {}): notifications are kept but not shown", kNotShownLine, PermissionName(permission));
    _warned = true;
    return;
  }
  const auto now = NotificationClock::now();
  // Counts due entries the browser failed to show; they stay at the front and are stepped over.
  // With A, B and C due and B failing, A is erased, kept becomes 1, C is erased at index 1, and B
  // remains for the next frame.
  std::size_t kept = 0;
  while (_pending.size() > kept && _pending[kept].fireTime <= now) {
    if (swayshot_js_show_notification(_pending[kept].id, _pending[kept].title.c_str(), _pending[kept].text.c_str()))
      _pending.erase(_pending.begin() + static_cast<std::ptrdiff_t>(kept));
    else
      ++kept;
  }
  Persist();
}

// A failed save is logged and not passed on, so the list in memory keeps working for this visit.
void WebNotificationService::Persist() {
  try {
    _schedule.Save(_pending);
    StorageWritten();
  } catch (const std::runtime_error& e) {
    Log::Error("notifications: {}; the schedule will not survive a reload", e.what());
  }
}

}  // namespace engine
