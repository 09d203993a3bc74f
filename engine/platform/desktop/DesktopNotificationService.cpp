/*
 * Keeps a list of notifications sorted by fire time and shows the due ones through libnotify at
 * the start of a frame. Sending and cancelling edit _pending and save it; OnFrameStart works from
 * its front, and Show keeps a handle in _shown for later replacing or closing. The server is
 * looked for when a channel is registered or an entry falls due, and once _server is Missing it
 * stays so for the life of the object. The list must stay sorted, because OnFrameStart stops at
 * the first entry not yet due.
 */
#include "engine/platform/desktop/DesktopNotificationService.h"

#include <libnotify/notify.h>

#include <algorithm>
#include <stdexcept>

#include "engine/core/Log.h"

namespace engine {

namespace {

NotifyNotification* AsNotification(void* p) { return static_cast<NotifyNotification*>(p); }

// No importance maps to critical urgency; the return after the switch covers a value outside the
// enumerators.
NotifyUrgency UrgencyOf(NotificationImportance importance) {
  switch (importance) {
    case NotificationImportance::None:
    case NotificationImportance::Low:
      return NOTIFY_URGENCY_LOW;
    case NotificationImportance::Default:
    case NotificationImportance::High:
      return NOTIFY_URGENCY_NORMAL;
  }
  return NOTIFY_URGENCY_NORMAL;
}

// Takes over the GError: its text is copied before it is freed, and the caller's pointer is nulled
// so that it cannot be freed twice.
std::string TakeError(GError*& error) {
  std::string text = error && error->message ? error->message : "unknown error";
  if (error) g_error_free(error);
  error = nullptr;
  return text;
}

}  // namespace

// An empty data directory gives an empty path, since joining it with the file name would give a
// path relative to the working directory.
DesktopNotificationService::DesktopNotificationService(const std::filesystem::path& dataDir)
    : _schedule(dataDir.empty() ? std::filesystem::path() : dataDir / NotificationSchedule::kFileName),
      _clock([] { return NotificationClock::now(); }) {
  std::vector<std::string> problems;
  _pending = _schedule.Load(problems);
  for (const std::string& p : problems) Log::Warning("notifications: {}; that entry is dropped", p);
  std::stable_sort(_pending.begin(), _pending.end(), [](auto& a, auto& b) { return a.fireTime < b.fireTime; });
  // Saves the list without the dropped entries.
  if (!problems.empty()) Persist();
}

DesktopNotificationService::~DesktopNotificationService() {
  // What is on screen stays there, as the system's notifications do.
  for (auto& [id, n] : _shown) g_object_unref(AsNotification(n));
}

bool DesktopNotificationService::Connect() {
  if (_server == Server::Present) return true;
  if (_server == Server::Missing) return false;
  if (!notify_is_initted() && !notify_init(kAppName)) {
    _server = Server::Missing;
    WarnOnce("libnotify could not start");
    return false;
  }
  // Pending bus signals first: a server that restarted has a new owner on the bus.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  // This call is the probe for a server. Its strings belong to the caller, so they are freed
  // although nothing reads them.
  char *name = nullptr, *vendor = nullptr, *version = nullptr, *specVersion = nullptr;
  if (!notify_get_server_info(&name, &vendor, &version, &specVersion)) {
    _server = Server::Missing;
    WarnOnce("nothing answers org.freedesktop.Notifications");
    return false;
  }
  g_free(name);
  g_free(vendor);
  g_free(version);
  g_free(specVersion);
  _server = Server::Present;
  return true;
}

void DesktopNotificationService::WarnOnce(const std::string& why) {
  if (_warned) return;
  _warned = true;
  Log::Warning("{} ({}): notifications are kept but not shown", kNoServerLine, why);
}

void DesktopNotificationService::RegisterChannel(const NotificationChannel& channel) {
  // The desktop has no channels: their importance sets the urgency of what they carry.
  _channels[channel.id] = channel;
  Connect();
}

const NotificationChannel* DesktopNotificationService::Channel(const std::string& id) const {
  auto it = _channels.find(id);
  return it == _channels.end() ? nullptr : &it->second;
}

void DesktopNotificationService::SendNotification(const LocalNotification& notification) {
  _pending.erase(std::remove_if(_pending.begin(), _pending.end(), [&](auto& n) { return n.id == notification.id; }),
                 _pending.end());
  // Goes after entries with the same time: with 10, 20, 20, 30 pending, a new 20 lands at index 3,
  // so equal times show in the order they were sent.
  const auto at = std::upper_bound(_pending.begin(), _pending.end(), notification.fireTime,
                                   [](auto t, const LocalNotification& n) { return t < n.fireTime; });
  _pending.insert(at, notification);
  Persist();
}

void DesktopNotificationService::CancelNotification(std::int32_t id) {
  // The size tells whether something was removed, which spares a write when the id was not
  // pending. Close runs either way, as the notification may already be on screen.
  const auto before = _pending.size();
  _pending.erase(std::remove_if(_pending.begin(), _pending.end(), [&](auto& n) { return n.id == id; }), _pending.end());
  if (_pending.size() != before) Persist();
  Close(id);
}

void DesktopNotificationService::CancelAllNotifications() {
  if (!_pending.empty()) {
    _pending.clear();
    Persist();
  }
  // Close erases from _shown, so the ids are copied first; calling it inside the loop over the map
  // would invalidate the iterator.
  std::vector<std::int32_t> ids;
  for (auto& [id, n] : _shown) ids.push_back(id);
  for (std::int32_t id : ids) Close(id);
}

void DesktopNotificationService::Close(std::int32_t id) {
  auto it = _shown.find(id);
  if (it == _shown.end()) return;
  // The map's reference passes to n before the entry goes, and is released at the end.
  NotifyNotification* n = AsNotification(it->second);
  _shown.erase(it);
  GError* error = nullptr;
  // Closing one the user already dismissed is no fault.
  if (_server == Server::Present && !notify_notification_close(n, &error)) TakeError(error);
  g_object_unref(n);
}

std::uint32_t DesktopNotificationService::ServerId(std::int32_t id) const {
  auto it = _shown.find(id);
  if (it == _shown.end()) return 0;
  gint serverId = 0;
  g_object_get(G_OBJECT(AsNotification(it->second)), "id", &serverId, nullptr);
  return static_cast<std::uint32_t>(serverId);
}

bool DesktopNotificationService::Show(const LocalNotification& data) {
  if (!Connect()) return false;
  NotifyNotification* n = nullptr;
  if (auto it = _shown.find(data.id); it != _shown.end()) {
    // The same identifier again: the server replaces what it shows under its id.
    n = AsNotification(it->second);
    notify_notification_update(n, data.title.c_str(), data.text.c_str(), nullptr);
  } else {
    n = notify_notification_new(data.title.c_str(), data.text.c_str(), nullptr);
    _shown[data.id] = n;
  }
  notify_notification_set_app_name(n, kAppName);
  const NotificationChannel* channel = Channel(data.channelId);
  // An unregistered channel counts as Default importance, so its notifications get normal urgency.
  notify_notification_set_urgency(n, UrgencyOf(channel ? channel->importance : NotificationImportance::Default));
  notify_notification_set_timeout(n, NOTIFY_EXPIRES_DEFAULT);
  GError* error = nullptr;
  if (!notify_notification_show(n, &error)) {
    // TakeError runs before WarnOnce checks its flag, so the error is freed even when nothing is
    // logged.
    WarnOnce(TakeError(error));
    _server = Server::Missing;
    g_object_unref(n);
    _shown.erase(data.id);
    return false;
  }
  return true;
}

void DesktopNotificationService::OnFrameStart(World&) {
  // Signals from the server (a notification closed by the user) wait in GLib's queue.
  if (_server == Server::Present) g_main_context_iteration(nullptr, FALSE);
  if (_pending.empty() || _server == Server::Missing) return;
  const auto now = _clock();
  // The front entry is the soonest, so if it is not due, none is.
  if (_pending.front().fireTime > now || !Connect()) return;
  // Shown ones leave the schedule; one the server did not take stays for the next start.
  std::size_t kept = 0;
  // The index kept steps over entries that failed. With times 1, 2, 9 at time 5, if 1 is shown and
  // 2 fails, 1 is erased, kept becomes 1, and the loop ends at 9, leaving 2 and 9.
  while (_pending.size() > kept && _pending[kept].fireTime <= now) {
    if (Show(_pending[kept]))
      _pending.erase(_pending.begin() + static_cast<std::ptrdiff_t>(kept));
    else
      ++kept;
  }
  // A failed Show leaves _server Missing, so later frames return early and do not write the file
  // again.
  Persist();
}

void DesktopNotificationService::Persist() {
  try {
    // A failed save is only logged; the list in memory stays in use for this run.
    _schedule.Save(_pending);
  } catch (const std::runtime_error& e) {
    Log::Error("notifications: {}; the schedule will not survive a restart", e.what());
  }
}

}  // namespace engine
