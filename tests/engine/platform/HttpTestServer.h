#pragma once
// A real HTTP server on 127.0.0.1 at a free port, for tests of the HTTP client and its users.

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace testing_support {

class HttpTestServer {
 public:
  HttpTestServer() {
    _port = server.bind_to_any_port("127.0.0.1");
    _thread = std::thread([this] { server.listen_after_bind(); });
    for (int i = 0; i < 500 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~HttpTestServer() {
    server.stop();
    _thread.join();
  }
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  int Port() const { return _port; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

  httplib::Server server;

 private:
  int _port = 0;
  std::thread _thread;
};

}  // namespace testing_support
