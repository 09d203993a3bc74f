#pragma once
// An OpenTelemetry collector for the analytics tests: takes OTLP/HTTP JSON log exports on
// 127.0.0.1, checks that each request is well formed, and keeps what arrived. Its answers can
// be scripted (status, Retry-After, a delay before answering).

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include <httplib.h>

#include <map>
#include <memory>

namespace testing_support {

class AnalyticsCollector {
 public:
  struct Answer {
    int status = 200;
    std::string retryAfter;
    int delayMs = 0;
  };
  struct Event {
    std::string name;
    std::int64_t seq = -1;    // the "seq" parameter, when there is one
    std::size_t request = 0;  // which request carried it (counting answered ones only)
    nlohmann::json attributes;
    nlohmann::json resource;
    int severityNumber = 0;
    std::string severityText;
  };

  AnalyticsCollector() { Start(); }
  ~AnalyticsCollector() { Stop(); }
  AnalyticsCollector(const AnalyticsCollector&) = delete;
  AnalyticsCollector& operator=(const AnalyticsCollector&) = delete;

  // Listens on 127.0.0.1: on a free port the first time, on the same port after a Stop.
  void Start() {
    _server = std::make_unique<httplib::Server>();
    _server->Post("/v1/logs", [this](const httplib::Request& req, httplib::Response& res) { Take(req, res); });
    // Port 0 means nothing was bound yet. Taking the same port later keeps an address handed out
    // by Url() valid across a Stop and Start.
    if (_port == 0)
      _port = _server->bind_to_any_port("127.0.0.1");
    else if (!_server->bind_to_port("127.0.0.1", _port))
      throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(_port) + " again");
    // The port is bound before the thread starts, so Url() is right at once and a failed rebind
    // throws here, on the caller's thread.
    _thread = std::thread([this] { _server->listen_after_bind(); });
    // Waits at most about a second (500 times 2 ms) for the server to run, so that a client
    // started next is not refused.
    for (int i = 0; i < 500 && !_server->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Connections are refused from now on.
  void Stop() {
    // Lets the destructor follow a Stop made by the test.
    if (!_server) return;
    _server->stop();
    // The thread runs inside `_server`, so it has to end before the server is destroyed.
    _thread.join();
    _server.reset();
  }

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port); }

  // The answer once the script has run out.
  void SetDefault(Answer answer) {
    std::lock_guard lock(_mutex);
    _default = answer;
  }
  void Script(std::vector<Answer> answers) {
    std::lock_guard lock(_mutex);
    // Replaces what was left of an earlier script. Each request takes one answer from the front.
    _script.assign(answers.begin(), answers.end());
  }
  std::vector<Event> Events() const {
    std::lock_guard lock(_mutex);
    return _events;
  }
  std::vector<std::string> Problems() const {
    std::lock_guard lock(_mutex);
    return _problems;
  }
  // One entry for each request that reached Take, failed ones included, stamped before any
  // scripted delay.
  std::vector<std::chrono::steady_clock::time_point> Attempts() const {
    std::lock_guard lock(_mutex);
    return _attempts;
  }
  // Values come in order of arrival over all requests, refused ones too. The name must match the
  // case the client sent, as the map compares plain strings.
  std::vector<std::string> HeaderValues(const std::string& name) const {
    std::lock_guard lock(_mutex);
    auto it = _headers.find(name);
    return it == _headers.end() ? std::vector<std::string>{} : it->second;
  }
  // Polls until `n` events arrived or `seconds` passed.
  bool WaitForEvents(std::size_t n, double seconds = 5) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (Events().size() >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A last look, for events that came during the final sleep.
    return Events().size() >= n;
  }

 private:
  // OTLP's JSON form carries 64-bit integers as strings, so "200" and "-5" pass while the bare
  // number 200 does not.
  static bool IsDecimal(const nlohmann::json& v) {
    if (!v.is_string()) return false;
    const std::string s = v.get<std::string>();
    if (s.empty()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
      if (!(std::isdigit(static_cast<unsigned char>(s[i])) || (i == 0 && s[i] == '-'))) return false;
    return true;
  }
  // What is wrong with one attribute list ("" when nothing).
  static std::string CheckAttributes(const nlohmann::json& attrs) {
    if (!attrs.is_array()) return "attributes is not a list";
    for (const auto& a : attrs) {
      // `contains` is asked first because operator[] on a const json must not be given a missing
      // key. The size check allows exactly one kind per value, as in {"intValue": "4"}.
      if (!a.contains("key") || !a["key"].is_string() || !a.contains("value") || !a["value"].is_object() || a["value"].size() != 1)
        return "an attribute is not {key, value}";
      const auto first = a["value"].begin();
      const std::string kind = first.key();
      const nlohmann::json& v = first.value();
      if (kind == "stringValue" && v.is_string()) continue;
      if (kind == "intValue" && IsDecimal(v)) continue;
      // A string is accepted here too, since JSON has no number for NaN or the infinities.
      if (kind == "doubleValue" && (v.is_number() || v.is_string())) continue;
      if (kind == "boolValue" && v.is_boolean()) continue;
      return "attribute " + a["key"].dump() + " has a bad value " + a["value"].dump();
    }
    return "";
  }

  void Take(const httplib::Request& req, httplib::Response& res) {
    Answer answer;
    {
      std::lock_guard lock(_mutex);
      answer = _default;
      _attempts.push_back(std::chrono::steady_clock::now());
      if (!_script.empty()) {
        answer = _script.front();
        _script.pop_front();
      }
      for (const auto& [k, v] : req.headers) _headers[k].push_back(v);
    }
    if (answer.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMs));
    if (answer.status != 200) {
      if (!answer.retryAfter.empty()) res.set_header("Retry-After", answer.retryAfter);
      res.status = answer.status;
      return;
    }
    std::vector<Event> got;
    std::string problem;
    try {
      if (req.get_header_value("Content-Type") != "application/json") problem = "Content-Type is not application/json";
      const auto body = nlohmann::json::parse(req.body);
      for (const auto& rl : body.at("resourceLogs")) {
        if (auto p = CheckAttributes(rl.at("resource").at("attributes")); !p.empty()) problem = p;
        for (const auto& sl : rl.at("scopeLogs")) {
          if (!sl.at("scope").at("name").is_string()) problem = "scope without a name";
          for (const auto& r : sl.at("logRecords")) {
            if (!IsDecimal(r.at("timeUnixNano"))) problem = "timeUnixNano is not a decimal string";
            // OpenTelemetry's pairs of number and text: INFO for events, ERROR and FATAL for
            // exceptions and crashes.
            static const std::map<int, std::string> kSeverities = {{9, "INFO"}, {17, "ERROR"}, {21, "FATAL"}};
            const auto severity = kSeverities.find(r.at("severityNumber").get<int>());
            if (severity == kSeverities.end() || r.at("severityText") != severity->second)
              problem = "severity is not INFO, ERROR or FATAL with its number";
            if (auto p = CheckAttributes(r.at("attributes")); !p.empty()) problem = p;
            const auto& attrs = r.at("attributes");
            if (attrs.empty() || attrs[0]["key"] != "event.name") problem = "the first attribute is not event.name";
            Event e;
            e.name = r.at("body").at("stringValue").get<std::string>();
            if (attrs[0]["value"]["stringValue"] != e.name) problem = "event.name differs from the body";
            for (const auto& a : attrs)
              if (a["key"] == "seq") e.seq = std::stoll(a["value"]["intValue"].get<std::string>());
            e.attributes = attrs;
            e.severityNumber = r.value("severityNumber", 0);
            e.severityText = r.value("severityText", "");
            e.resource = rl["resource"]["attributes"];
            got.push_back(std::move(e));
          }
        }
      }
    } catch (const std::exception& ex) {
      problem = std::string("not OTLP JSON: ") + ex.what();
    }
    std::lock_guard lock(_mutex);
    if (!problem.empty()) {
      _problems.push_back(problem);
      res.status = 400;
      return;
    }
    ++_requests;
    for (auto& e : got) {
      e.request = _requests;
      _events.push_back(std::move(e));
    }
    res.set_content(R"({"partialSuccess":{}})", "application/json");
  }

  // Guards the script, the default answer and everything recorded; mutable so that the const
  // getters can lock it. The port, server and thread are not covered, so Start and Stop must not
  // overlap.
  mutable std::mutex _mutex;
  std::deque<Answer> _script;
  Answer _default;
  std::vector<Event> _events;
  std::vector<std::string> _problems;
  std::vector<std::chrono::steady_clock::time_point> _attempts;
  std::map<std::string, std::vector<std::string>> _headers;
  std::size_t _requests = 0;
  int _port = 0;
  std::unique_ptr<httplib::Server> _server;
  std::thread _thread;
};

}  // namespace testing_support
