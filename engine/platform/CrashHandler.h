#pragma once
// Crash records. Once installed, an uncaught exception, a failed assertion or a fatal signal
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) writes a record into the data folder's crashes/:
// the time, the build's id, what happened, the raw stack (return addresses as module and
// offset), the last log lines and the replay of the play under way. The signal path does only
// what a signal handler may: it writes with write(2) into a file opened at install, from
// buffers filled beforehand. The stack is named at the next start (CrashReports.h), from the
// modules' files.
//
// The backends: desktop/CrashHandler.cpp (all of the above) and web/CrashHandler.cpp (a page
// has no signals: exceptions, assertions and WriteRecord only, the record written whole).
//
// Everything here is process-wide: one install per process.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace engine::crash {

constexpr const char* kFolder = "crashes";
constexpr const char* kPendingPrefix = "pending-";
constexpr const char* kExtension = ".crash";
// Log lines a record keeps, and the characters kept of each.
constexpr int kLogLines = 50;
constexpr int kLogLineChars = 240;

// Opens this process's record file (empty until a crash) and installs the handlers. Throws
// std::runtime_error when the folder cannot be written.
void Install(const std::filesystem::path& dataDir, std::string_view buildId);
// Puts the previous handlers back and removes the empty record file (a run that ended well).
void Uninstall();
bool Installed();

// Reads the process's loaded modules again (after a library was loaded), so that their
// addresses are recorded relative to their files.
void RefreshModules();

// The replay of the play under way: its id and its bytes so far (which must stay where they
// are until the next call). Null bytes: there is none.
void NoteReplay(std::string_view id, const char* bytes, std::size_t size);
// The frame of that play now.
void NoteFrame(std::int64_t frame);

// The same record as a crash would write, of kind `kind` ("signal", "exception", "assert"),
// then nothing more: the caller ends the process. For the testers' forced crash and tests.
void WriteRecord(std::string_view kind, std::string_view type, std::string_view message);

}  // namespace engine::crash
