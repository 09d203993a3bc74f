/*
 * The bus must exist first, because its address is what a NotificationServer is built with. The
 * server's constructor starts a thread, where Run connects, registers the object, claims the name
 * and then turns a GLib loop. Call runs on that thread and adds to the records under a mutex,
 * while the test thread reads copies of them. Start-up failures on either side surface as
 * exceptions from the constructors.
 */
#pragma once
// A private D-Bus session bus for the notification tests, and a notification server of our
// own on it (org.freedesktop.Notifications), which records what it was asked to show and
// close. The bus is one dbus-daemon per test process, started on first use; the address goes
// into DBUS_SESSION_BUS_ADDRESS before anything connects.

#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. It is passed on so that the daemon inherits the
// environment of the test process.
extern char** environ;

namespace testing_support {

class PrivateSessionBus {
 public:
  // The static local is built on the first call and destroyed at process exit, which is what stops
  // the daemon.
  static PrivateSessionBus& Get() {
    static PrivateSessionBus bus;
    return bus;
  }
  const std::string& Address() const { return _address; }

 private:
  PrivateSessionBus() {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/swayshot-bus-XXXXXX";
    if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp");
    _dir = dir;
    const std::string config = _dir + "/session.conf";
    // No service folders: nothing is started on demand, so "no server" means none.
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << _dir
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                             "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n";
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The write end of the pipe becomes the daemon's standard output, the descriptor that
    // --print-address=1 names.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string configArg = "--config-file=" + config;
    // With --nofork the daemon stays the process that was spawned, so _pid is the right one to
    // signal and wait for.
    char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>(configArg.c_str()), const_cast<char*>("--nofork"),
                    const_cast<char*>("--print-address=1"), nullptr};
    if (posix_spawnp(&_pid, "dbus-daemon", &actions, nullptr, argv, environ) != 0)
      throw std::runtime_error("cannot start dbus-daemon");
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the write end. Otherwise a daemon that exits without
    // printing would leave the read below waiting for ever instead of seeing end of file.
    close(out[1]);
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') _address += c;
    close(out[0]);
    if (_address.empty()) throw std::runtime_error("dbus-daemon printed no address");
    // The last argument overwrites any existing value, so clients that look up the session bus
    // from here on reach this one and not the desktop's.
    setenv("DBUS_SESSION_BUS_ADDRESS", _address.c_str(), 1);
  }
  ~PrivateSessionBus() {
    kill(_pid, SIGTERM);
    waitpid(_pid, nullptr, 0);
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(_dir, ec);
  }

  pid_t _pid = 0;
  std::string _dir;
  std::string _address;
};

class NotificationServer {
 public:
  struct Note {
    std::uint32_t id;
    std::uint32_t replaces;
    std::string app, summary, body;
    std::uint8_t urgency;
  };

  explicit NotificationServer(const std::string& address) {
    std::promise<std::string> ready;
    auto started = ready.get_future();
    _thread = std::thread([this, address, &ready] { Run(address, ready); });
    const std::string error = started.get();
    // An empty string means the name is claimed. On failure Run returns by itself, and the thread
    // must be joined before the throw: the destructor of a half-built object does not run, and
    // destroying a joinable std::thread ends the process.
    if (!error.empty()) {
      _thread.join();
      throw std::runtime_error(error);
    }
  }
  ~NotificationServer() {
    // The quit is queued on the server thread's context and runs inside its loop. If Run has not
    // entered the loop yet, the request waits there, whereas a direct quit would be lost.
    g_main_context_invoke(
        _context,
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        _loop);
    _thread.join();
  }

  // Returns a copy, so a test can look through it while the server thread goes on appending.
  std::vector<Note> Shown() const {
    std::lock_guard lock(_mutex);
    return _shown;
  }
  std::vector<std::uint32_t> Closed() const {
    std::lock_guard lock(_mutex);
    return _closed;
  }

 private:
  // GLib checks incoming calls against this description before Call sees them, so the argument
  // types here and the format strings in Call must change together.
  static constexpr const char* kXml =
      "<node><interface name='org.freedesktop.Notifications'>"
      "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
      "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
      "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/><arg type='u' direction='out'/></method>"
      "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
      "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
      "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
      "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
      "<signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>"
      "</interface></node>";

  static void Call(GDBusConnection* connection, const gchar*, const gchar* path, const gchar* iface, const gchar* method,
                   GVariant* params, GDBusMethodInvocation* invocation, gpointer self) {
    auto* s = static_cast<NotificationServer*>(self);
    const std::string m = method;
    if (m == "Notify") {
      const gchar *app, *icon, *summary, *body;
      guint32 replaces;
      gint32 timeout;
      GVariant *actions, *hints;
      // The "&s" strings point into params and are not freed; the two "@" values are new
      // references and are released below. The strings must be copied before the call is answered.
      g_variant_get(params, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints, &timeout);
      // Stays 255 when the hint is absent or not a byte, so a missing urgency shows in the record.
      guchar urgency = 255;
      g_variant_lookup(hints, "urgency", "y", &urgency);
      g_variant_unref(actions);
      g_variant_unref(hints);
      std::uint32_t id;
      {
        std::lock_guard lock(s->_mutex);
        // A non-zero replaces is kept as the id; otherwise the counter moves on. Two new notes get
        // 101 and 102, and replacing 101 returns 101 and leaves the counter at 102. A replacement
        // is appended too, so the list is a history of requests and not what is on screen.
        id = replaces ? replaces : ++s->_next;
        s->_shown.push_back({id, replaces, app, summary, body, urgency});
      }
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
    } else if (m == "CloseNotification") {
      guint32 id;
      g_variant_get(params, "(u)", &id);
      {
        std::lock_guard lock(s->_mutex);
        s->_closed.push_back(id);
      }
      // With no destination the signal goes to every subscriber, and it is sent ahead of the reply
      // to the caller.
      g_dbus_connection_emit_signal(connection, nullptr, path, iface, "NotificationClosed", g_variant_new("(uu)", id, 3u), nullptr);
      g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (m == "GetCapabilities") {
      const gchar* caps[] = {"body", nullptr};
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
    } else {
      // Only GetServerInformation can get here, since the description declares no other method.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "test-server", "swayshot", "1", "1.2"));
    }
  }

  void Run(const std::string& address, std::promise<std::string>& ready) {
    _context = g_main_context_new();
    // GLib dispatches calls on the context that was the thread's default when the object was
    // registered, so this push must come before the connection and registration.
    g_main_context_push_thread_default(_context);
    _loop = g_main_loop_new(_context, FALSE);
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    GDBusNodeInfo* node = connection ? g_dbus_node_info_new_for_xml(kXml, &error) : nullptr;
    static const GDBusInterfaceVTable vtable{&Call, nullptr, nullptr, {}};
    guint object = node ? g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications", node->interfaces[0],
                                                            &vtable, this, nullptr, &error)
                        : 0;
    // The object is registered before the name is requested, so whoever sees the name appear finds
    // something to answer. Each step runs only if the one before it worked.
    GVariant* owned = object ? g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                           "org.freedesktop.DBus", "RequestName",
                                                           g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
                                                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error)
                             : nullptr;
    if (!owned) {
      ready.set_value(error ? error->message : "cannot start the notification server");
    } else {
      g_variant_unref(owned);
      ready.set_value("");
      g_main_loop_run(_loop);
    }
    if (error) g_error_free(error);
    if (object) g_dbus_connection_unregister_object(connection, object);
    if (node) g_dbus_node_info_unref(node);
    if (connection) {
      // The bus frees the name when its connection closes, so the next test's server can claim it.
      g_dbus_connection_close_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
    }
    g_main_loop_unref(_loop);
    g_main_context_pop_thread_default(_context);
    g_main_context_unref(_context);
  }

  // Guards _shown, _closed and _next. _context and _loop need no lock: Run sets them before it
  // fulfils the promise the constructor waits on.
  mutable std::mutex _mutex;
  std::vector<Note> _shown;
  std::vector<std::uint32_t> _closed;
  std::uint32_t _next = 100;
  GMainContext* _context = nullptr;
  GMainLoop* _loop = nullptr;
  std::thread _thread;
};

}  // namespace testing_support
