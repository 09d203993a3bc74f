// Parse throughput on a generated localisation-like table, next to Python's csv module
// reading the same file in the same run.
//   BENCH csv-5000x10 mb_per_s=... python_csv_mb_per_s=...

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>

#include "framework/localization/CsvParser.h"

using Tavrin::Services::Localization::Utils::CsvParser;
using Tavrin::Services::Localization::Utils::StreamReader;

namespace {

// The header adds one row and the key column one field per row, so the table has 5001 x 11 = 55011
// fields.
constexpr int kKeys = 5000;
constexpr int kLanguages = 10;

// Every 50th cell is quoted and holds a comma and a doubled quote.
std::string MakeTable() {
  static const char* names[kLanguages] = {"English", "German", "French",  "Spanish",  "Italian",
                                          "Russian", "Polish", "Turkish", "Japanese", "Korean"};
  std::string t = "key";
  for (auto* n : names) t += std::string(",") + n;
  t += "\n";
  int cell = 0;
  for (int k = 0; k < kKeys; ++k) {
    t += "ui_text_" + std::to_string(k);
    for (int l = 0; l < kLanguages; ++l) {
      t += ',';
      // The count runs on across rows; with ten languages every 50th cell is the Korean one of
      // each fifth row, first at k = 4: "Text 4, in ""Korean"" for the screen".
      if (++cell % 50 == 0)
        t += "\"Text " + std::to_string(k) + ", in \"\"" + names[l] + "\"\" for the screen\"";
      else
        t += "Text " + std::to_string(k) + " in " + names[l] + " for the screen";
    }
    t += "\n";
  }
  return t;
}

// Keeps the fastest of 15 passes, which leaves out passes slowed by other work. Opening the reader
// is inside the timed span, and a megabyte is 1e6 bytes.
double OurMbPerSecond(const std::string& path, std::size_t bytes, std::size_t& fields) {
  double best = 1e30;
  for (int pass = 0; pass < 15; ++pass) {
    const auto start = std::chrono::steady_clock::now();
    StreamReader reader(path);
    std::size_t n = 0;
    for (auto& record : CsvParser::Parse(reader, ',', '"')) n += record.size();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, s);
    fields = n;
  }
  return static_cast<double>(bytes) / best / 1e6;
}

// Runs the Python reference without a shell; gives its MB/s, or a negative value.
double PythonMbPerSecond(const std::string& path, std::size_t& fields) {
  const std::string script = std::string(SWAYSHOT_SOURCE_DIR) + "/bench/csv/python_csv.py";
  int out[2];
  if (pipe(out) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // The script's standard output becomes the pipe; both original descriptors can then go.
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execlp("python3", "python3", script.c_str(), path.c_str(), "10", static_cast<char*>(nullptr));
    // Reached only when execlp fails. The parent takes the 127 as a failed run, and _exit leaves
    // the stdio buffers copied from the parent unflushed.
    _exit(127);
  }
  // While the parent holds a write end, read would never report the end of the output.
  close(out[1]);
  std::string text;
  char buf[256];
  // Drained before waitpid, so a child blocked on a full pipe cannot hang both processes.
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  double mbs = -1;
  unsigned long long f = 0;
  if (std::sscanf(text.c_str(), "%lf %llu", &mbs, &f) != 2) return -1;
  fields = f;
  return mbs;
}

}  // namespace

int main() {
  const auto path = std::filesystem::temp_directory_path() / ("swayshot_bench_csv_" + std::to_string(getpid()) + ".csv");
  const std::string table = MakeTable();
  // The temporary stream closes at the end of this statement, so the whole table is written before
  // either parser opens it.
  std::ofstream(path, std::ios::binary) << table;

  std::size_t ours = 0, theirs = 0;
  const double mbs = OurMbPerSecond(path.string(), table.size(), ours);
  const double py = PythonMbPerSecond(path.string(), theirs);
  // Removed before the checks, so the error returns leave no file behind either.
  std::filesystem::remove(path);
  if (py < 0) {
    std::cerr << "bench_csv: the Python reference did not run\n";
    return 1;
  }
  // The speeds compare only if both parsers split the table into the same number of fields.
  if (ours != theirs) {
    std::cerr << "bench_csv: the parsers disagree: " << ours << " fields against " << theirs << "\n";
    return 1;
  }
  std::printf("BENCH csv-5000x10 mb_per_s=%.1f python_csv_mb_per_s=%.1f\n", mbs, py);
  return 0;
}
