#pragma once
// Starts one of our programs as a test would from a shell, without one: posix_spawn with the
// arguments as given, standard output and error to files (or /dev/null), and waits for it.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

// The exit code, or -1 when the program could not start or ended by a signal.
inline int RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& outFile = "/dev/null",
                      const std::string& errFile = "/dev/null") {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int exit = -1;
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) exit = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&files);
  return exit;
}

}  // namespace testing_support
